#include "widgets/BoxTextColor.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QWidget>

void setBoxTextColor(QWidget *box, const QColor &color)
{
    if (!box)
        return;
    // The box's own sheet, as it was before the first colour.
    static const char *const kOwnSheet = "pcOwnSheet";
    if (!box->property(kOwnSheet).isValid())
        box->setProperty(kOwnSheet, box->styleSheet());
    QString sheet = box->property(kOwnSheet).toString();
    if (color != QColor(0, 0, 0)) {
        // A sheet of bare declarations becomes a rule of the box beside it.
        QString own = sheet.trimmed();
        if (!own.isEmpty() && !own.contains(QLatin1Char('{')))
            own = QStringLiteral("* { %1 }").arg(own);
        const QString rule =
            QStringLiteral("%1 { color: %2; }").arg(QLatin1String(box->metaObject()->className()), color.name());
        sheet = own.isEmpty() ? rule : own + QLatin1Char('\n') + rule;
    }
    if (box->styleSheet() != sheet)
        box->setStyleSheet(sheet);
    // After the sheet: a sheet taken off puts back the palette the box had
    // when it was set.
    QPalette pal = box->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        pal.setColor(QPalette::ColorGroup(g), QPalette::Text, color);
    box->setPalette(pal);
}
