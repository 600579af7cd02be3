#pragma once
// The LIN filter panel: an identifier, a protected identifier and a data
// byte (two hexadecimal digits each) whose rows are hidden, written into the
// module's 56-byte filter blob.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QString>

namespace Ui { class LINFilterWidget; }

namespace pa::modules::lin {

class cLINFilter;

class LINFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::LINFilterWidget>
{
    Q_OBJECT
public:
    explicit LINFilterWidget(cLINFilter *filter, QWidget *parent = nullptr);

    // The value of a typed text's first two characters as hexadecimal digits
    // (either case; what follows them is ignored), -1 when they are not two digits.
    static int TypedByte(const QString &text);

public slots:
    void FilterApply() override;
    void FilterUpdate2UI() override;

private:
    cLINFilter *m_linFilter;
};

} // namespace pa::modules::lin
