#pragma once
// myStyle: the application style, a proxy of the "Fusion" style in which
// combo boxes drop down a plain list instead of a pop-up menu (style hint
// SH_ComboBox_Popup answered with 0); every other question goes to "Fusion".

#include <QProxyStyle>

class myStyle : public QProxyStyle
{
    Q_OBJECT
public:
    myStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
