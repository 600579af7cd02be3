/*
 * Answers one style hint itself and passes the others to the base style.
 */
#include "widgets/myStyle.h"

// Stops the build if Qt's headers number this hint differently.
static_assert(QStyle::SH_ComboBox_Popup == 25, "the combo-box pop-up hint is style hint 25");

myStyle::myStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

int myStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                       QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
