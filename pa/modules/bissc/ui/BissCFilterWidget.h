#pragma once
// The BiSS-C filter panel: a list of register addresses (with "Not"),
// register reads, writes and non-implemented accesses, addressed and
// broadcast commands, written into the module's 104-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QString>

namespace Ui { class BissCFilterWidget; }

namespace pa::modules::bissc {

class cBissCFilter;

class BissCFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::BissCFilterWidget>
{
    Q_OBJECT
public:
    explicit BissCFilterWidget(cBissCFilter *filter, QWidget *parent = nullptr);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;
    // The address list of a text: tokens of up to two hexadecimal digits
    // separated by blanks; a token that grows to a third digit is dropped, a
    // single character at the end is ignored, at most 8 values are kept.
    void UIUpdate2Param(QString text, quint32 *values, quint32 *count, int type);
    // The list as text, each value "%02X ".
    QString ParamUpdate2UI(quint32 *values, quint32 *count);
};

} // namespace pa::modules::bissc
