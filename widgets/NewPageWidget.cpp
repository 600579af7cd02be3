/*
 * Builds a compact row of icon buttons and turns clicks on the two visible ones into the widget's
 * own signals. The constructor does all the setup through makeButton(); afterwards callers listen
 * to those signals and can switch both visible buttons on or off together.
 */
#include "widgets/NewPageWidget.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton *makeButton(QWidget *parent, const char *name, const char *icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

wynNewPageWidget::wynNewPageWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wynNewPageWidget"));
    setWindowTitle(tr("Form"));
    resize(57, 28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    // Keeps the widget at exactly the layout's size hint, so this rather than the resize() above
    // decides the final size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_addJX = makeButton(this, "bnAddJX", ":/image/res/Dararidad/JX_32x32.png", QString());
    m_addPA = makeButton(this, "bnAddPA", ":/icon/res/NewPA.png", tr("New Protocol Analyzer page"));
    m_addLA = makeButton(this, "bnAddLA", ":/icon/res/NewLA.png", tr("New Logic Analyzer page"));
    layout->addWidget(m_addJX);
    layout->addWidget(m_addPA);
    layout->addWidget(m_addLA);
    // A hidden child takes no room in the layout, so the strip is two buttons wide.
    m_addJX->hide();
    connect(m_addPA, &QToolButton::clicked, this, &wynNewPageWidget::sig_AddPAClicked);
    connect(m_addLA, &QToolButton::clicked, this, &wynNewPageWidget::sig_AddLAClicked);
    adjustSize();
    updateGeometry();
}

void wynNewPageWidget::setButtonsEnabled(bool enabled)
{
    m_addLA->setEnabled(enabled);
    m_addPA->setEnabled(enabled);
}
