/*
 * Sets up an empty filter form: the constructor hands the filter to the common base and fixes
 * name, title, size and flags.
 */
#include "pa/modules/pwm/ui/PWMFilterWidget.h"

#include "pa/modules/pwm/PWMModule.h"

namespace pa::modules::pwm {

PWMFilterWidget::PWMFilterWidget(cPWMFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    setObjectName(QStringLiteral("PWMFilterWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(285, 381);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

} // namespace pa::modules::pwm
