/*
 * Lets the user pick channels and a width limit with a unit, and writes the choice back to the
 * public fields. The caller fills fChEnable, iType and dValue first, then calls setSettings, which
 * builds the view from them. Nothing goes from the widgets to the fields until OK, which compares
 * while it stores and closes by whether anything differed.
 */
#include "la/config/ui/SWGlitchFilter.h"

#include "ui_SWGlitchFilter.h"

#include <QGridLayout>
#include <QTabWidget>

#include <cmath>

SWGlitchFilter::SWGlitchFilter(QWidget *parent) : QDialog(parent), ui(new Ui::SWGlitchFilter)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // All 256 boxes are made once and stay hidden, so channelBox works before setSettings has
    // placed them.
    for (QCheckBox *&b : pChBox) {
        b = new QCheckBox(this);
        b->hide();
    }
    ui->lbFilterTimeLimit->hide();
    applyUnitRange(0);
}

SWGlitchFilter::~SWGlitchFilter() = default;

void SWGlitchFilter::setSettings(int channelCount, qint64 sampleRate)
{
    Q_UNUSED(sampleRate);
    const QFont font(QStringLiteral("Arial"), 9);
    iChCount = qBound(0, channelCount, 256);
    auto place = [&](int i, QGridLayout *grid, QWidget *parent) {
        QCheckBox *b = pChBox[i];
        b->setParent(parent);
        b->setText(QStringLiteral("Ch %1").arg(i));
        b->setFont(font);
        b->setChecked(fChEnable[i] != 0);
        // Eight boxes to a row and 128 to a page: channel 130 goes to row 0, column 2 of the page
        // "Device #2".
        grid->addWidget(b, (i % 128) / 8, i % 8);
        b->show();
    };
    if (iChCount <= 128) {
        for (int i = 0; i < iChCount; ++i)
            place(i, ui->glChSet, this);
    } else {
        pTabDevice = new QTabWidget(this);
        ui->verticalLayout_2->insertWidget(0, pTabDevice);
        QGridLayout *grid = nullptr;
        QWidget *page = nullptr;
        for (int i = 0; i < iChCount; ++i) {
            if (i % 128 == 0) {
                page = new QWidget(pTabDevice);
                grid = new QGridLayout(page);
                pTabDevice->addTab(page, QStringLiteral("Device #%1").arg(i / 128 + 1));
            }
            place(i, grid, page);
        }
    }
    ui->cbType->setCurrentIndex(iType);
    // Called directly because setCurrentIndex emits nothing when the index stays the same. The
    // range must be in force before setValue, which clamps to it.
    applyUnitRange(iType);
    ui->spValue->setValue(dValue);
}

void SWGlitchFilter::applyUnitRange(int index)
{
    struct Range {
        double lo, hi;
        int decimals;
    };
    static const Range ranges[] = {{2, 1000000, 0}, {0.000000001, 1, 9}, {0.000001, 1000, 6}, {0.001, 1000000, 3}};
    // An index outside the table, such as -1 for no selection, gets whole numbers from 0 to
    // 1000000.
    const Range r = index >= 0 && index < 4 ? ranges[index] : Range{0, 1000000, 0};
    // Decimals go first because the box rounds its bounds to them: 0.000000001 needs nine places
    // or it becomes 0.
    ui->spValue->setDecimals(r.decimals);
    ui->spValue->setRange(r.lo, r.hi);
    ui->lbFilterTimeLimit->setVisible(index != 0);
}

void SWGlitchFilter::on_cbType_currentIndexChanged(int index)
{
    applyUnitRange(index);
}

void SWGlitchFilter::on_pbClaer_clicked()
{
    for (int i = 0; i < iChCount; ++i)
        pChBox[i]->setChecked(false);
}

void SWGlitchFilter::on_pbSetAll_clicked()
{
    for (int i = 0; i < iChCount; ++i)
        pChBox[i]->setChecked(true);
}

void SWGlitchFilter::on_pbOk_clicked()
{
    bool changed = false;
    for (int i = 0; i < iChCount; ++i) {
        const bool on = pChBox[i]->isChecked();
        if (on != (fChEnable[i] != 0))
            changed = true;
        fChEnable[i] = on ? 1 : 0;
    }
    const double v = ui->spValue->value();
    // The box may have clamped the value: a stored 0 with type 0 shows as 2, so OK alone counts as
    // a change.
    if (!(v == dValue))
        changed = true;
    dValue = v;
    if (ui->cbType->currentIndex() != iType)
        changed = true;
    iType = ui->cbType->currentIndex();
    if (changed)
        accept();
    else
        reject();
}

void SWGlitchFilter::on_pbCancel_clicked()
{
    reject();
}
