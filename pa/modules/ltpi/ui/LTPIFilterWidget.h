#pragma once
// The LTPI filter panel of either table: the frame types (Frame Report) or
// tunnel channels (Tunnel Report) ticked, the direction of the frames, and
// whether the ticked ones are shown alone or hidden, written into the
// table's 60-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QList>

class QCheckBox;

namespace Ui { class LTPIFilterWidget; }

namespace pa::modules::ltpi {

class cLTPIFilter;

class LTPIFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::LTPIFilterWidget>
{
    Q_OBJECT
public:
    explicit LTPIFilterWidget(cLTPIFilter *filter, QWidget *parent = nullptr);
    const QList<QCheckBox *> &boxes() const { return m_boxes; }

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;

private:
    cLTPIFilter *m_ltpi;
    bool m_tunnel;
    QList<QCheckBox *> m_boxes;
};

} // namespace pa::modules::ltpi
