#include "pa/framework/ui/KvGraphicSettingDlg.h"

#include "widgets/GuiHelpers.h"

#include "ui_KvGraphicSettingDlg.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <limits>

namespace {

const char *const kUnits[] = {"ns", "us", "ms", "s"};

qint64 unitPs(int u)
{
    qint64 f = 1;
    for (int i = 0; i < u; ++i)
        f *= 1000;
    return f;
}

QPixmap swatch(const QColor &c)
{
    QPixmap p(80, 20);
    p.fill(c);
    return p;
}

} // namespace

QIcon KvGraphicLegendIcon(const QColor &colour)
{
    QPixmap p(20, 20);
    p.fill(Qt::black);
    QPainter painter(&p);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(2, 10, 18, 10);
    painter.end();
    return QIcon(p);
}

KvGraphicSettingDlg::KvGraphicSettingDlg(const QVector<KvGraphicStyle> &styles, const QStringList &names,
                                         const QString &valueUnit, const KvGraphicViewSettings &settings,
                                         QWidget *parent)
    : QDialog(parent), ui(new Ui::KvGraphicSettingDlg), m_styles(styles), m_names(names), m_settings(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The period unit: the largest of ns, us, ms and s that shows the length whole.
    qint64 p = qMax<qint64>(1, m_settings.lastPeriod / 1000);
    m_unit = 1;
    while (p != 0 && p % 1000 == 0) {
        ++m_unit;
        p /= 1000;
    }
    m_unit = qMin(m_unit, 4);
    ui->bnXRangeUnit->setText(QString::fromLatin1(kUnits[m_unit - 1]));

    ui->spYMax->setRange(-1000, 1000);
    ui->spYMin->setRange(-1000, 1000);
    ui->cbViewRange->addItems({QStringLiteral("View All"), QStringLiteral("View Last Point(s)"),
                               QStringLiteral("View Last Period"), QStringLiteral("View Selected Range")});
    ui->cbYRange->addItems({QStringLiteral("Auto Scale"), QStringLiteral("User Defined")});
    ui->lbYMax_Unit->setText(valueUnit);
    ui->lbYMin_Unit->setText(valueUnit);

    for (int i = 0; i < m_styles.size(); ++i)
        ui->cbModelSel->addItem(KvGraphicLegendIcon(m_styles[i].colour), i < m_names.size() ? m_names[i] : QString());

    m_colourMenu = new QMenu(ui->bnColorSel);
    m_colourMenu->setStyleSheet(QStringLiteral("icon-size: 80px 20px;height: %1px; width: %2px;").arg(405).arg(84));
    for (int i = 0; i < KvGraphicPaletteSize; ++i)
        m_colourMenu->addAction(QIcon(swatch(KvGraphicPaletteColour(i))), QString());
    ui->bnColorSel->setMenu(m_colourMenu);
    connect(m_colourMenu, &QMenu::triggered, this, &KvGraphicSettingDlg::onbnColorMenu_clicked);

    if (m_settings.userRange) {
        ui->spYMax->setValue(m_settings.userMaximum);
        ui->spYMin->setValue(m_settings.userMinimum);
    } else {
        ui->spYMax->setValue(10);
        ui->spYMin->setValue(-10);
    }
    ui->cbViewRange->setCurrentIndex(qBound(0, int(m_settings.mode), 3));
    ui->cbYRange->setCurrentIndex(m_settings.userRange ? 1 : 0);
    on_XAxisRangeSelChanged(ui->cbViewRange->currentIndex());
    on_YAxisRangeSelChanged(ui->cbYRange->currentIndex());

    ui->label->hide();
    ui->spLineWidth->hide();
    ui->cbModelSel->setCurrentIndex(m_styles.isEmpty() ? -1 : 0);

    connect(ui->cbModelSel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KvGraphicSettingDlg::on_cbModelChanged);
    connect(ui->cbViewRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KvGraphicSettingDlg::on_XAxisRangeSelChanged);
    connect(ui->cbYRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KvGraphicSettingDlg::on_YAxisRangeSelChanged);

    if (!m_styles.isEmpty()) {
        showSwatch(0);
        m_edited = 0;
    }
}

KvGraphicSettingDlg::~KvGraphicSettingDlg() { delete ui; }

KvGraphicStyle KvGraphicSettingDlg::GetSeriesStyle(int i) const
{
    if (i >= 0 && i < m_styles.size())
        return m_styles[i];
    return m_styles.isEmpty() ? KvGraphicStyle() : m_styles[0];
}

void KvGraphicSettingDlg::showSwatch(int series)
{
    ui->bnColorSel->setIcon(QIcon(swatch(m_styles[series].colour)));
    ui->spLineWidth->setValue(m_styles[series].width);
}

void KvGraphicSettingDlg::on_XAxisRangeSelChanged(int index)
{
    switch (index) {
    case 1:
        ui->edXRange->setText(QString::number(m_settings.lastPoints));
        ui->edXRange->show();
        ui->lbXRangeUnit->show();
        ui->bnXRangeUnit->hide();
        break;
    case 2:
        ui->edXRange->setText(m_settings.lastPeriod < 1000
                                  ? QStringLiteral("100")
                                  : QString::number(double(m_settings.lastPeriod) / double(unitPs(m_unit)), 'g', 6));
        ui->edXRange->show();
        ui->bnXRangeUnit->show();
        ui->lbXRangeUnit->hide();
        break;
    default:
        ui->edXRange->hide();
        ui->lbXRangeUnit->hide();
        ui->bnXRangeUnit->hide();
        break;
    }
}

void KvGraphicSettingDlg::on_YAxisRangeSelChanged(int index)
{
    const bool on = index != 0;
    for (QWidget *w : {static_cast<QWidget *>(ui->spYMax), static_cast<QWidget *>(ui->spYMin),
                       static_cast<QWidget *>(ui->lbYMax), static_cast<QWidget *>(ui->lbYMax_Unit),
                       static_cast<QWidget *>(ui->lbYMin), static_cast<QWidget *>(ui->lbYMin_Unit)})
        w->setVisible(on);
}

void KvGraphicSettingDlg::on_bnXRangeUnit_clicked()
{
    m_unit = m_unit % 4 + 1;
    ui->bnXRangeUnit->setText(QString::fromLatin1(kUnits[m_unit - 1]));
}

void KvGraphicSettingDlg::on_cbModelChanged(int index)
{
    if (m_edited >= 0 && m_edited < m_styles.size())
        m_styles[m_edited].width = ui->spLineWidth->value();
    if (index < 0 || index >= m_styles.size()) {
        m_edited = -1;
        return;
    }
    showSwatch(index);
    m_edited = index;
}

void KvGraphicSettingDlg::onbnColorMenu_clicked(QAction *entry)
{
    const int i = m_colourMenu->actions().indexOf(entry);
    const int series = ui->cbModelSel->currentIndex();
    if (i < 0 || series < 0 || series >= m_styles.size())
        return;
    m_styles[series].colour = KvGraphicPaletteColour(i);
    ui->bnColorSel->setIcon(entry->icon());
    ui->bnColorSel->setText(entry->text() + QStringLiteral("  "));
    ui->cbModelSel->setItemIcon(series, KvGraphicLegendIcon(m_styles[series].colour));
}

void KvGraphicSettingDlg::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    execMessageBox(&box);
}

void KvGraphicSettingDlg::on_pbOK_clicked()
{
    if (m_edited >= 0 && m_edited < m_styles.size())
        m_styles[m_edited].width = ui->spLineWidth->value();
    bool parsed = false;
    const qint64 number = ui->edXRange->text().toLongLong(&parsed, 10);
    const int mode = ui->cbViewRange->currentIndex();
    if (parsed && mode == 1 && number < 1) {
        warn(QStringLiteral("The number of points must be at least 1."));
        return;
    }
    const qint64 factor = unitPs(m_unit);
    if (parsed && mode == 2 && (number < 1 || number > std::numeric_limits<qint64>::max() / factor)) {
        warn(QStringLiteral("The period must be above 0 and below 9223372 s."));
        return;
    }
    m_settings.mode = mode;
    if (parsed && mode == 1)
        m_settings.lastPoints = number;
    if (parsed && mode == 2)
        m_settings.lastPeriod = number * factor;
    m_settings.userRange = ui->cbYRange->currentIndex();
    if (m_settings.userRange == 1) {
        m_settings.userMaximum = ui->spYMax->value();
        m_settings.userMinimum = ui->spYMin->value();
    }
    accept();
}
