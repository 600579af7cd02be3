#pragma once
// The 10BASE-T1S filter panel: destination, source, EtherType and first data
// bytes, each with its "Not", and a display-filter expression, written into
// the module's 384-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QString>

namespace Ui { class XBaseT1SFilterWidget; }

namespace pa::modules::t1s {

class cXBaseT1SFilter;

class XBaseT1SFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::XBaseT1SFilterWidget>
{
    Q_OBJECT
public:
    explicit XBaseT1SFilterWidget(cXBaseT1SFilter *filter, QWidget *parent = nullptr);

    // Data text to byte values: blank-separated tokens of one or two
    // hexadecimal digits, at most eight; answers the number of values.
    static int QStr2QUI32Buf(const QString &text, qint32 *values);
    // The values as upper-case hexadecimal digits, each followed by a blank.
    static QString QUI32Buf2QStr(const qint32 *values, int count);

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;

private:
    cXBaseT1SFilter *t1sFilter() const;
};

} // namespace pa::modules::t1s
