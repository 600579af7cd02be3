/*
 * Moves the LTPI settings between the module's record and the form: loadValues fills the widgets
 * when the dialog is built, and SettingOK writes them back in the same encoding, so a change to
 * one needs its mirror in the other. SettingDefault resets the widgets and leaves the storing to
 * SettingOK, apart from one fixed field. The four probe rows are kept a permutation of the four
 * signals by OnChannelSwap, which m_filling silences while code sets the boxes. The pattern check
 * and the storing share one parser, ltpiParsePatternText.
 */
#include "pa/modules/ltpi/ui/LTPISetDlg.h"

#include "pa/modules/ltpi/LTPIModule.h"
#include "platform/Desktop.h"
#include "widgets/GuiHelpers.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_LTPISetDlg.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>

namespace pa::modules::ltpi {

namespace F = LTPIField;

namespace {

// The position in this table is the index in cbBaud, both when loading and when storing, so the
// order here and in the form must agree.
const int kBauds[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

} // namespace

// The caller provides room for 16 bytes. "3C, 0x4D zz" stores 3C and 4D, returns 2 and puts "zz"
// in bad.
int ltpiParsePatternText(const QString &text, quint8 *bytes, QString *bad)
{
    int n = 0;
    static const QRegularExpression byte(QStringLiteral("^(0[xX])?[0-9A-Fa-f]{1,2}$"));
    for (const QString &part : text.simplified().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        if (!byte.match(part).hasMatch()) {
            if (bad && bad->isEmpty())
                *bad = part;
            continue;
        }
        // Stops at the seventeenth readable part, which keeps the write inside the caller's array;
        // whatever follows is not examined.
        if (n >= 16)
            break;
        const bool prefixed = part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && part.size() > 2;
        bytes[n++] = quint8(part.mid(prefixed ? 2 : 0).toUInt(nullptr, 16));
    }
    return n;
}

// The base's complaint comes first and ends the check, so the pattern box is marked here only once
// the base has nothing to report.
QString LTPISetDlg::invalidField()
{
    QString why = cCommonSetDlg::invalidField();
    if (!why.isEmpty())
        return why;
    why = patternProblem();
    markField(ui->lePattern, !why.isEmpty(), true);
    return why;
}

// The text holds bytes 1 to 15 only, because byte 0 comes from cbPatternByte0. The parser takes up
// to 16, so one byte too many shows up as n == 16 instead of being cut off unnoticed.
QString LTPISetDlg::patternProblem() const
{
    quint8 bytes[16];
    QString bad;
    const QString text = ui->lePattern->text();
    const int n = ltpiParsePatternText(text, bytes, &bad);
    if (!bad.isEmpty())
        return tr("Byte 1-15 (hex): \"%1\" is not a hexadecimal byte (00 to FF)").arg(bad);
    if (n > 15)
        return tr("Byte 1-15 (hex): \"%1\" holds more than 15 bytes").arg(text.simplified());
    return QString();
}

// The signals are connected before loadValues runs, so loading also updates what depends on them,
// such as the polarity button texts. The channel boxes are the exception, held off by m_filling.
LTPISetDlg::LTPISetDlg(cLTPIParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowTitle(tr("LTPI Settings"));
    m_channelPanel->setup(ProtocolChannelGroup(PAGetLE<qint32>(m_param->Blob(), PAParam::ProtocolId)), 4, 0,
                          m_thresholdPanel, false, false);
    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(m_param->Blob(), PAParam::ProbeThreshold));
    // Though hidden, the panel still carries the threshold: it is loaded above and SettingOK
    // writes it back.
    m_thresholdPanel->hide();
    ui->gbProbe->hide();
    const QString file = tr("File: %1").arg(QDir::toNativeSeparators(ltpiVendorFilePath()));
    ui->pbVendorOpen->setToolTip(file);
    ui->pbVendorReload->setToolTip(file);
    QPushButton *polarity[4] = {ui->pbPolarity0, ui->pbPolarity1, ui->pbPolarity2, ui->pbPolarity3};
    QComboBox *signal[4] = {ui->cbSignal0, ui->cbSignal1, ui->cbSignal2, ui->cbSignal3};
    for (int r = 0; r < 4; ++r) {
        connect(polarity[r], &QPushButton::toggled, this, &LTPISetDlg::OnPolarityToggle);
        connect(signal[r], QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LTPISetDlg::OnChannelSwap);
    }
    connect(ui->cbLatchMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LTPISetDlg::OnLatchModeChanged);
    connect(ui->pbVendorOpen, &QPushButton::clicked, this, &LTPISetDlg::OnVendorOpen);
    connect(ui->pbVendorReload, &QPushButton::clicked, this, &LTPISetDlg::OnVendorReload);
    // While it is typed in, the pattern is red whenever it cannot be read.
    connect(ui->lePattern, &QLineEdit::textChanged, this, [this] { markField(ui->lePattern, !patternProblem().isEmpty()); });
    loadValues();
    WatchChildWidgets(this);
}

void LTPISetDlg::loadValues()
{
    const cLTPIParam &p = *m_param;
    QPushButton *polarity[4] = {ui->pbPolarity0, ui->pbPolarity1, ui->pbPolarity2, ui->pbPolarity3};
    QComboBox *signal[4] = {ui->cbSignal0, ui->cbSignal1, ui->cbSignal2, ui->cbSignal3};
    m_filling = true;
    // Row r shows the signal wired to channel 32 + r when the four channels are a permutation.
    int signalOfRow[4] = {0, 1, 2, 3};
    // Four values within 32 to 35 without a repeat must be a permutation; seen holds one bit for
    // each channel met. If the test fails, signalOfRow keeps the identity order, so the rows still
    // show four different signals.
    bool permutation = true;
    int seen = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = p.ProbeChannel(k);
        if (c < 32 || c > 35 || (seen & (1 << (c - 32))))
            permutation = false;
        else
            seen |= 1 << (c - 32);
    }
    // Inverts the stored table, which gives a channel for each signal, into a signal for each row.
    // Channels 33, 32, 34, 35 for signals 0 to 3 give rows 1, 0, 2, 3.
    if (permutation)
        for (int k = 0; k < 4; ++k)
            signalOfRow[p.ProbeChannel(k) - 32] = k;
    for (int r = 0; r < 4; ++r) {
        signal[r]->setCurrentIndex(signalOfRow[r]);
        // Polarity bits are numbered by signal, not by row, so the row's signal picks the bit.
        polarity[r]->setChecked((p.Field(F::ProbePolarity) >> signalOfRow[r]) & 1);
    }
    m_filling = false;
    ui->ckOemParsing->setChecked(p.Field(F::OemParsing) != 0);
    ui->ckOemAdvanced->setChecked(p.Field(F::OemAdvanced) != 0);
    // A stored rate that is not in the table shows as index 0, 9600.
    int baud = 0;
    for (int i = 0; i < 8; ++i)
        if (kBauds[i] == p.Field(F::UartBaud))
            baud = i;
    ui->cbBaud->setCurrentIndex(baud);
    // The record holds the number of bits and the box counts from 5, so 8 data bits become index
    // 3.
    ui->cbDataBits->setCurrentIndex(qBound(0, p.Field(F::UartDataBits) - 5, 4));
    ui->cbParity->setCurrentIndex(qBound(0, p.Field(F::UartParity), 4));
    ui->cbStopBits->setCurrentIndex(qBound(0, p.Field(F::UartStopBits) - 1, 1));
    ui->cbIdle->setCurrentIndex(p.Field(F::UartIdleHigh) ? 1 : 0);
    ui->cbDisplayMode->setCurrentIndex(p.Field(F::TunnelMode) == 2 ? 1 : 0);
    ui->ckMerge->setChecked((p.Field(F::FrameRowMode) & 2) != 0);
    ui->cbLatchMode->setCurrentIndex(qBound(0, p.Field(F::LatchMode), 2));
    ui->cbGlitch->setCurrentIndex(qBound(0, p.Field(F::GlitchFilter), 3));
    m_param->SetField(F::Word76, 224);
    ui->sbShiftTx->setValue(p.Field(F::FwTuning + 8) & 15);
    ui->sbShiftRx->setValue(p.Field(F::FwTuning + 12) & 15);
    QSpinBox *duty[4] = {ui->sbDuty0, ui->sbDuty1, ui->sbDuty2, ui->sbDuty3};
    // A set bit k in the word at +16 means -1; otherwise the value 0 to 3 sits in two bits of the
    // word at +20. With 2 at +16 and 0x30 at +20, the boxes show 0, -1, 3, 0.
    for (int k = 0; k < 4; ++k)
        duty[k]->setValue(((p.Field(F::FwTuning + 16) >> k) & 1) ? -1 : (p.Field(F::FwTuning + 20) >> (2 * k)) & 3);
    // The single conditions are shown ticked only when the trigger as a whole is enabled.
    const bool enabled = p.Field(F::TriggerEnabled) != 0;
    const quint8 word = p.Blob()[F::TriggerWord];
    ui->ckTrigCrc->setChecked(enabled && (word & 0x80));
    ui->ckTrigSymbol->setChecked(enabled && (word & 0x40));
    ui->ckTrigDisparity->setChecked(enabled && (word & 0x20));
    ui->ckTrigData->setChecked(enabled && p.Field(F::TriggerPattern));
    const quint8 *pattern = p.Blob() + F::PatternHeader;
    ui->cbPatternLane->setCurrentIndex((pattern[3] & 0x20) ? 0 : 1);
    // The pattern block is 4 header bytes, 16 data bytes from offset 4 and 16 mask bytes from
    // offset 20. The count has only four bits, so 16 is stored as 0; the mask of the last byte, at
    // offset 35, tells a full pattern from an empty one.
    int count = pattern[3] & 15;
    if (count == 0 && pattern[4 + 16 + 15] == 0xFF)
        count = 16;
    // An empty pattern, or a first byte other than DC or FC, selects entry 0.
    const quint8 first = count > 0 ? pattern[4] : 0xBC;
    ui->cbPatternByte0->setCurrentIndex(first == 0xDC ? 1 : first == 0xFC ? 2 : 0);
    QStringList rest;
    for (int i = 1; i < count; ++i)
        rest << QStringLiteral("%1").arg(pattern[4 + i], 2, 16, QLatin1Char('0')).toUpper();
    ui->lePattern->setText(rest.join(QLatin1Char(' ')));
    // Called directly because setCurrentIndex emits no signal when the index does not change, and
    // the note and the phase controls would then not be set up.
    OnLatchModeChanged(ui->cbLatchMode->currentIndex());
}

void LTPISetDlg::OnLatchModeChanged(int iMode)
{
    ui->lbLatchNote->setText(iMode == 2   ? tr("Auto latch mode: manual phase correction is available.")
                             : iMode == 1 ? tr("DDR latch mode: phase is adjusted automatically.")
                                          : tr("SDR latch mode: phase is adjusted automatically."));
    // Hiding the phase boxes keeps their values, so switching away and back loses nothing until
    // SettingOK, which stores zeros for the other modes.
    const bool manual = iMode == 2;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lbShift, ui->lbShiftTx, ui->lbShiftRx, ui->sbShiftTx, ui->sbShiftRx,
                                                       ui->lbDuty, ui->lbDuty0, ui->lbDuty1, ui->lbDuty2, ui->lbDuty3,
                                                       ui->sbDuty0, ui->sbDuty1, ui->sbDuty2, ui->sbDuty3})
        w->setVisible(manual);
    ui->gbPhase->updateGeometry();
}

void LTPISetDlg::OnPolarityToggle(bool on)
{
    // Acts on whichever button sent the signal; a direct call finds no sender and does nothing.
    if (auto *b = qobject_cast<QPushButton *>(sender()))
        b->setText(on ? QStringLiteral("-\n+") : QStringLiteral("+\n-"));
}

// Gives the signal that has just disappeared to the row that now shows a duplicate. From 0, 1, 2,
// 3, setting row 0 to 2 leaves 0 missing, so row 2 receives it and the rows read 2, 1, 0, 3.
void LTPISetDlg::OnChannelSwap(int index)
{
    if (m_filling)
        return;
    QComboBox *signal[4] = {ui->cbSignal0, ui->cbSignal1, ui->cbSignal2, ui->cbSignal3};
    auto *source = qobject_cast<QComboBox *>(sender());
    if (!source)
        return;
    int shown = 0;
    for (QComboBox *c : signal)
        shown |= 1 << c->currentIndex();
    int missing = 0;
    while (missing < 4 && (shown & (1 << missing)))
        ++missing;
    // Setting the other box emits the same signal again; the flag makes that nested call return at
    // once.
    m_filling = true;
    for (QComboBox *c : signal)
        if (c != source && c->currentIndex() == index && missing < 4)
            c->setCurrentIndex(missing);
    m_filling = false;
}

void LTPISetDlg::SettingDefault()
{
    QPushButton *polarity[4] = {ui->pbPolarity0, ui->pbPolarity1, ui->pbPolarity2, ui->pbPolarity3};
    QComboBox *signal[4] = {ui->cbSignal0, ui->cbSignal1, ui->cbSignal2, ui->cbSignal3};
    // While the rows are reset one by one, two may briefly show the same signal; the flag keeps
    // OnChannelSwap from rearranging them.
    m_filling = true;
    for (int r = 0; r < 4; ++r) {
        signal[r]->setCurrentIndex(r);
        polarity[r]->setChecked(false);
    }
    m_filling = false;
    ui->ckOemParsing->setChecked(false);
    ui->ckOemAdvanced->setChecked(false);
    ui->cbBaud->setCurrentIndex(0);
    ui->cbDataBits->setCurrentIndex(3);
    ui->cbParity->setCurrentIndex(0);
    ui->cbStopBits->setCurrentIndex(0);
    ui->cbIdle->setCurrentIndex(1);
    ui->cbDisplayMode->setCurrentIndex(0);
    ui->ckMerge->setChecked(false);
    ui->cbLatchMode->setCurrentIndex(2);
    ui->cbGlitch->setCurrentIndex(0);
    // Goes into the record at once, as in loadValues, while the other defaults stay in the widgets
    // until SettingOK.
    m_param->SetField(F::Word76, 224);
    ui->sbShiftTx->setValue(0);
    ui->sbShiftRx->setValue(0);
    for (QSpinBox *s : {ui->sbDuty0, ui->sbDuty1, ui->sbDuty2, ui->sbDuty3})
        s->setValue(0);
    for (QCheckBox *c : {ui->ckTrigCrc, ui->ckTrigSymbol, ui->ckTrigDisparity, ui->ckTrigData})
        c->setChecked(false);
    ui->cbPatternLane->setCurrentIndex(0);
    ui->cbPatternByte0->setCurrentIndex(0);
    ui->lePattern->clear();
    m_thresholdPanel->setThreshold(1600);
}

void LTPISetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::PortFlag] = 2;
    QPushButton *polarity[4] = {ui->pbPolarity0, ui->pbPolarity1, ui->pbPolarity2, ui->pbPolarity3};
    QComboBox *signal[4] = {ui->cbSignal0, ui->cbSignal1, ui->cbSignal2, ui->cbSignal3};
    int polarityBits = 0;
    quint16 mask = 0;
    // The reverse of loadValues: row r stands for channel 32 + r, stored in the slot of the signal
    // it shows. Row 0 showing signal 2 puts 32 at ProbeChannel + 8, and its polarity in bit 2.
    for (int r = 0; r < 4; ++r) {
        const int s = qBound(0, signal[r]->currentIndex(), 3);
        m_param->SetField(F::ProbeChannel + 4 * s, 32 + r);
        if (polarity[r]->isChecked())
            polarityBits |= 1 << s;
    }
    // Reads back the channels stored just above, so it has to follow that loop. Channels 32 to 35
    // map to bits 0 to 3, giving 0x000F when all four are in use.
    for (int k = 0; k < 4; ++k)
        mask |= quint16(1u << (m_param->ProbeChannel(k) % 32));
    m_param->SetField(F::ProbePolarity, polarityBits & 15);
    PASetLE<quint16>(b, PAParam::ChannelMask, mask);
    m_param->SetField(F::FwByte0, 16);
    const int latch = qBound(0, ui->cbLatchMode->currentIndex(), 2);
    m_param->SetField(F::LatchMode, latch);
    m_param->SetField(F::Word76, 224);
    m_param->SetField(F::GlitchFilter, qBound(0, ui->cbGlitch->currentIndex(), 3));
    int t2 = 0, t3 = 0, t4 = 0, t5 = 0;
    if (latch == 2) {
        t2 = ui->sbShiftTx->value() & 15;
        t3 = ui->sbShiftRx->value() & 15;
        QSpinBox *duty[4] = {ui->sbDuty0, ui->sbDuty1, ui->sbDuty2, ui->sbDuty3};
        for (int k = 0; k < 4; ++k) {
            const int v = duty[k]->value();
            // Duty values 0, -1, 3, 0 give t4 = 2 and t5 = 0x30; a 0 sets no bit in either.
            if (v == -1)
                t4 |= 1 << k;
            else if (v >= 1 && v <= 3)
                t5 |= v << (2 * k);
        }
    }
    m_param->SetField(F::FwTuning + 8, t2);
    m_param->SetField(F::FwTuning + 12, t3);
    m_param->SetField(F::FwTuning + 16, t4);
    m_param->SetField(F::FwTuning + 20, t5);
    m_param->SetField(F::OemParsing, ui->ckOemParsing->isChecked() ? 1 : 0);
    m_param->SetField(F::OemAdvanced, ui->ckOemAdvanced->isChecked() ? 1 : 0);
    const int baudIndex = ui->cbBaud->currentIndex();
    m_param->SetField(F::UartBaud, baudIndex >= 0 && baudIndex < 8 ? kBauds[baudIndex] : 9600);
    m_param->SetField(F::UartDataBits, ui->cbDataBits->currentIndex() + 5);
    m_param->SetField(F::UartParity, ui->cbParity->currentIndex());
    m_param->SetField(F::UartStopBits, ui->cbStopBits->currentIndex() + 1);
    m_param->SetField(F::UartIdleHigh, ui->cbIdle->currentIndex());
    m_param->SetField(F::TunnelMode, ui->cbDisplayMode->currentIndex() == 1 ? 2 : 1);
    // Only bit 1 belongs to this dialog; the other bits are kept, so 5 becomes 7 with merging on.
    m_param->SetField(F::FrameRowMode, (m_param->Field(F::FrameRowMode) & ~2) | (ui->ckMerge->isChecked() ? 2 : 0));
    m_param->SetField(F::LayoutVersion, 3);
    const bool enabled = ui->ckTrigCrc->isChecked() || ui->ckTrigSymbol->isChecked() ||
                         ui->ckTrigDisparity->isChecked() || ui->ckTrigData->isChecked();
    m_param->SetField(F::TriggerEnabled, enabled ? 1 : 0);
    // Cleared first so that no condition of an earlier setting survives a disabled trigger. The
    // data condition has no bit here; it is stored in TriggerPattern.
    b[F::TriggerWord] = b[F::TriggerWord + 1] = b[F::TriggerByte] = 0;
    if (enabled)
        b[F::TriggerWord] = quint8((ui->ckTrigCrc->isChecked() ? 0x80 : 0) | (ui->ckTrigSymbol->isChecked() ? 0x40 : 0) |
                                   (ui->ckTrigDisparity->isChecked() ? 0x20 : 0));
    m_param->SetField(F::TriggerPattern, ui->ckTrigData->isChecked() ? 1 : 0);
    quint8 *pattern = b + F::PatternHeader;
    // Clears header, data and masks together, 4 + 16 + 16 bytes, so a shorter pattern leaves no
    // tail of a longer one.
    std::memset(pattern, 0, 36);
    if (ui->cbPatternLane->currentIndex() == 0)
        pattern[3] |= 0x20;
    static const char *const firsts[3] = {"BC", "DC", "FC"};
    QString text = QLatin1String(firsts[qBound(0, ui->cbPatternByte0->currentIndex(), 2)]);
    if (!ui->lePattern->text().trimmed().isEmpty())
        text += QLatin1Char(' ') + ui->lePattern->text().trimmed();
    quint8 bytes[16];
    // Byte 0 leads the text, so n is at least 1. Unreadable parts are passed over without a
    // message here; invalidField is what reports them.
    const int n = ltpiParsePatternText(text, bytes);
    // Sixteen bytes leave 0 in the low four bits, which loadValues resolves through the last mask
    // byte.
    pattern[3] |= quint8(n & 15);
    for (int i = 0; i < n; ++i) {
        // BC followed by "3C 4D" fills offsets 4 to 6 and sets the masks at 20 to 22 to FF; unused
        // positions keep mask 0.
        pattern[4 + i] = bytes[i];
        pattern[20 + i] = 0xFF;
    }
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    clearEdited();
}

void LTPISetDlg::OnVendorReload()
{
    const int n = ltpiReloadVendorTable();
    ui->lbVendorNote->setText(tr("%n definition(s) read.", nullptr, n));
}

void LTPISetDlg::OnVendorOpen()
{
    // Reloading comes first because it sets the note label; a failure to open then replaces that
    // text.
    OnVendorReload();
    const QString path = ltpiVendorFilePath();
    if (!platform::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        ui->lbVendorNote->setText(tr("No program is set up to open %1.").arg(QDir::toNativeSeparators(path)));
}

} // namespace pa::modules::ltpi
