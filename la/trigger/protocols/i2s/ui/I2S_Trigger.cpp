/*
 * Shows an I2S trigger record as a form and turns the form back into a record. The dialog edits
 * m_copy, a private copy of the caller's record: loadFromRecord fills the widgets from it, and
 * formSettings with SaveRecord goes the other way. A change of method, unit, comparison or word
 * size runs updateControls, which shows the boxes needed and renews the pattern checks. OK checks
 * the texts, tries the buffer on a second copy and only then writes m_copy and the caller's
 * record. buildFwBuffer and storeSettings work from m_copy, so edits still in the form do not
 * count there.
 */
#include "la/trigger/protocols/i2s/ui/I2S_Trigger.h"

#include "la/trigger/protocols/common/TrigKit.h"
#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_I2S_Trigger.h"

#include <QRegularExpression>

#include <cstring>
#include <memory>

using namespace I2STrig;

namespace {

// The leading floating-point number of a text (0 when it does not start with one).
double leadingNumber(const QString& text)
{
    // An exponent counts only with digits after it, and whatever follows the number is ignored:
    // "-3.5 dB" gives -3.5, "2e" gives 2, "FFh" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// Unlike leadingNumber this takes the whole text or nothing: "160 ns" and an empty box both give
// 0. As 0 is a legal limit, only the box checks can tell such a text from an entered 0.
int toInt(const QString& text) { return text.trimmed().toInt(); }

} // namespace

I2S_Trigger::I2S_Trigger(TRIG_RECORD* record, int, int channelCount, QWidget* parent)
    : VirtualSimpleTrig_UI(parent), ui(new Ui::I2S_Trigger), m_copy(new TRIG_RECORD), m_record(record),
      m_fieldCheck(new TrigFieldCheck(this))
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    // Without a record the copy is all zero, its Stored byte too, so the dialog opens on the
    // defaults.
    if (record)
        std::memcpy(static_cast<void*>(m_copy.get()), record, sizeof(TRIG_RECORD));
    else
        std::memset(static_cast<void*>(m_copy.get()), 0, sizeof(TRIG_RECORD));
    ui->label->setText(QStringLiteral("SCK"));
    ui->label_2->setText(QStringLiteral("WS"));
    ui->label_3->setText(QStringLiteral("SD"));
    ui->lbPtnEqual->setText(QStringLiteral("="));
    // The items follow the order of the Comparison enum, and those of cbMethod the Method enum,
    // because the index itself is stored. The data bits are read by their text instead.
    ui->cbCompare->addItems({QStringLiteral("="), QStringLiteral("!="), QStringLiteral(">="), QStringLiteral("<="),
                             tr("In Range"), tr("Not In Range")});
    ui->cbDataBit->addItems({QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")});
    ui->cbMethod->addItems({tr("Data Match"), tr("Rising Edge"), tr("Falling Edge"), tr("Glitch"), tr("Mute"),
                            tr("Clip"), tr("Timing Violation")});
    ui->spPassCount->setRange(0, 16777215);
    for (QSpinBox* s : {ui->spSCK, ui->spWS, ui->spSD})
        s->setRange(0, TrigKit::lastSignalChannel(channelCount));
    m_fieldCheck->addWhole(ui->edFSVoltage, 0, 4294967295LL, tr("Full Scale Voltage"), true);
    // The buffer holds the duration less one in 16 bits, hence this range: 65536 is sent as 65535.
    m_fieldCheck->addWhole(ui->edDuration, 1, 65536, tr("Duration (# of frames)"));
    const struct {
        QLineEdit* box;
        const char* name;
    } limits[] = {{ui->edPeriodMin, "SCK Period Min."}, {ui->edPeriodMax, "SCK Period Max."},
                  {ui->edDutyMin, "SCK High Duty Min."}, {ui->edDutyMax, "SCK Low Duty Min."},
                  {ui->edSetupTime, "Setup Time"},       {ui->edHoldTime, "Hold Time"}};
    // 1275 ns is the last limit with a code of its own: ceil(1275 / 5) - 1 = 254, while 255 stands
    // for 0 ns.
    for (const auto& l : limits)
        m_fieldCheck->addWhole(l.box, 0, kMaxTimingNs, tr(l.name));
    ui->lbPassCount->hide();
    ui->spPassCount->hide();
    m_resizeTimer.setSingleShot(true);
    // setupUi connects the slots whose names start with on_ by itself; onResizeTimer does not
    // follow that pattern and needs this line.
    connect(&m_resizeTimer, &QTimer::timeout, this, &I2S_Trigger::onResizeTimer);
    loadFromRecord();
    if (m_copy->bytes()[Rec::Stored] == 0)
        on_pbDefault_clicked();
}

// Defined here because the header only declares Ui::I2S_Trigger, and unique_ptr needs the complete
// type to delete it.
I2S_Trigger::~I2S_Trigger() = default;

QString I2S_Trigger::message() const { return ui->lbMessage->text(); }

int I2S_Trigger::fwBufferLength() { return kBufferLength; }

// On failure the result is null and m_fwBufferError holds the reason; on success the buffer is
// released to the caller.
quint8* I2S_Trigger::buildFwBuffer()
{
    FwTrigBuffer buffer;
    m_fwBufferError.clear();
    if (!BuildFwBuffer(*m_copy, &buffer, &m_usedChannels, &m_fwBufferError))
        return nullptr;
    return buffer.release();
}

bool I2S_Trigger::storeSettings(TRIG_RECORD* record)
{
    if (!record)
        return false;
    // The target keeps its own bytes 0 to 111, sample rate included. OK, in contrast, writes the
    // whole copy back.
    const int from = Rec::FullScale;
    std::memcpy(record->bytes() + from, m_copy->bytes() + from, size_t(kTrigRecordSize - from));
    return true;
}

void I2S_Trigger::setDefaultRecordForChannels(TRIG_RECORD* record, const quint16* channels)
{
    if (record && channels)
        SetDefaultRecordForChannels(*record, channels);
}

void I2S_Trigger::showTiming(const Timing& t)
{
    ui->edPeriodMin->setText(QString::number(t.ns[PeriodMin]));
    ui->edPeriodMax->setText(QString::number(t.ns[PeriodMax]));
    // edDutyMax shows the low-duty minimum and edDutyMin the high-duty minimum, as their labels
    // say. formSettings reads them back crossed in the same way, so change both places together.
    ui->edDutyMax->setText(QString::number(t.ns[LowDutyMin]));
    ui->edDutyMin->setText(QString::number(t.ns[HighDutyMin]));
    ui->edSetupTime->setText(QString::number(t.ns[SetupTime]));
    ui->edHoldTime->setText(QString::number(t.ns[HoldTime]));
}

void I2S_Trigger::loadFromRecord()
{
    const Settings s = LoadRecord(*m_copy);
    ui->spSCK->setValue(s.sck);
    ui->spWS->setValue(s.ws);
    ui->spSD->setValue(s.sd);
    // A width that is not among the items, such as 12, gives -1 and leaves the box as it is.
    const int item = ui->cbDataBit->findText(QString::number(s.bits));
    if (item >= 0)
        ui->cbDataBit->setCurrentIndex(item);
    ui->cbMethod->setCurrentIndex(s.method);
    ui->cbCompare->setCurrentIndex(s.comparison);
    ui->raChLeft->setChecked(s.channelSelect == Left);
    ui->raChBoth->setChecked(s.channelSelect == Both);
    ui->raChRight->setChecked(s.channelSelect == Right);
    ui->edFSVoltage->setText(QString::number(s.fullScale));
    if (s.unit == Voltage || s.unit == Decibel) {
        ui->raPUdB->setChecked(s.unit == Decibel);
        ui->raPUVoltage->setChecked(s.unit == Voltage);
        ui->edPatternA->setText(QString::number(s.numberA, 'g', 6));
        ui->edPatternB->setText(QString::number(s.numberB, 'g', 6));
    } else {
        ui->edPatternA->setText(TrigValueText::fromWord(s.valueA, s.careA, s.bits));
        ui->edPatternB->setText(TrigValueText::fromWord(s.valueB, s.careB, s.bits));
        ui->raPUValue->setChecked(true);
    }
    ui->edDuration->setText(QString::number(s.duration));
    ui->raMaster->setChecked(s.preset == Master);
    ui->raSlave->setChecked(s.preset == Slave);
    ui->raCustom->setChecked(s.preset == Custom);
    // The limits in ns: the entered ones for Custom, the preset's otherwise.
    showTiming(s.custom);
    // setChecked emits no clicked signal, so the radio buttons set above have not updated the
    // form. This call does, once all widgets hold their values.
    updateControls();
}

// Reads the widgets without judging them: an unreadable whole number comes out as 0.
// on_pbOK_clicked therefore uses the result only after the box checks found no problem.
Settings I2S_Trigger::formSettings() const
{
    Settings s;
    s.sck = ui->spSCK->value();
    s.ws = ui->spWS->value();
    s.sd = ui->spSD->value();
    s.bits = qBound(1, ui->cbDataBit->currentText().toInt(), 32);
    s.method = qMax(0, ui->cbMethod->currentIndex());
    s.comparison = qMax(0, ui->cbCompare->currentIndex());
    s.channelSelect = ui->raChLeft->isChecked() ? Left : ui->raChBoth->isChecked() ? Both : Right;
    const QString fs = ui->edFSVoltage->text().trimmed();
    // Only an empty box becomes 2000; an entered 0 stays 0 here.
    s.fullScale = fs.isEmpty() ? 2000 : fs.toLongLong();
    s.unit = ui->raPUdB->isChecked() ? Decibel : ui->raPUVoltage->isChecked() ? Voltage : Value;
    const QString a = QString::fromLatin1(ui->edPatternA->text().toLatin1());
    const QString b = QString::fromLatin1(ui->edPatternB->text().toLatin1());
    s.numberA = leadingNumber(a);
    s.numberB = leadingNumber(b);
    // In mV or dB the value and compare bits keep the 0 that Settings starts with.
    if (s.unit == Value) {
        TrigValueText::toWord(a, s.bits, &s.valueA, &s.careA);
        TrigValueText::toWord(b, s.bits, &s.valueB, &s.careB);
    }
    s.duration = ui->edDuration->text().trimmed().toLongLong();
    s.preset = ui->raMaster->isChecked() ? Master : ui->raSlave->isChecked() ? Slave : Custom;
    s.custom.ns[PeriodMin] = toInt(ui->edPeriodMin->text());
    s.custom.ns[PeriodMax] = toInt(ui->edPeriodMax->text());
    s.custom.ns[LowDutyMin] = toInt(ui->edDutyMax->text());
    s.custom.ns[HighDutyMin] = toInt(ui->edDutyMin->text());
    s.custom.ns[SetupTime] = toInt(ui->edSetupTime->text());
    s.custom.ns[HoldTime] = toInt(ui->edHoldTime->text());
    return s;
}

void I2S_Trigger::saveToRecord() { SaveRecord(*m_copy, formSettings()); }

void I2S_Trigger::checkPatternsAs(int unit, int bits)
{
    // Unit and width are fixed when a box is added, so a change of either needs a new checker. On
    // the first call the pointer is null and the delete does nothing.
    delete m_patternFields;
    m_patternFields = new TrigFieldCheck(this);
    for (QLineEdit* box : {ui->edPatternA, ui->edPatternB}) {
        const QString name = box == ui->edPatternA ? tr("Pattern") : tr("Pattern B");
        if (unit == Value)
            m_patternFields->addValue(box, bits, name);
        else
            m_patternFields->addNumber(box, -1e300, 1e300, name);
    }
}

// The indices are the enum values: methods 0 data match, 4 mute, 5 clip, 6 timing violation;
// comparisons 4 and 5 are the two ranges. Mute in dB, for example, shows "Noise Floor", "=", one
// box with the unit dB, and the duration.
void I2S_Trigger::updateControls()
{
    const int m = ui->cbMethod->currentIndex();
    const int c = ui->cbCompare->currentIndex();
    checkPatternsAs(ui->raPUdB->isChecked() ? Decibel : ui->raPUVoltage->isChecked() ? Voltage : Value,
                    qBound(1, ui->cbDataBit->currentText().toInt(), 32));
    ui->lbValueTitle->setText(m == 0 || m == 6 ? tr("Pattern") : m <= 3 ? tr("Delta Threshold") : m == 4 ? tr("Noise Floor") : tr("Clip Level"));
    QString u;
    // The dB button is disabled for a data match and a timing violation but may still be checked
    // from another method; the unit label is then empty.
    if (ui->raPUdB->isChecked() && m != 0 && m != 6)
        u = QStringLiteral("dB");
    else if (ui->raPUVoltage->isChecked())
        u = QStringLiteral("mV");
    ui->cbCompare->setEnabled(m == 0);
    ui->cbCompare->setVisible(m == 0);
    ui->lbPtnEqual->setVisible(m != 0);
    ui->lbDuration->setVisible(m == 0 || m == 4 || m == 5);
    ui->edDuration->setVisible(m == 0 || m == 4 || m == 5);
    ui->raPUdB->setEnabled(m != 0 && m != 6);
    ui->gbDataTrigger->setVisible(m != 6);
    ui->gbTimeViolation->setVisible(m == 6);
    ui->lbPtnAUnit->setText(u);
    ui->lbPtnAUnit->setVisible(!u.isEmpty());
    // The comparison keeps its index while another method is chosen, so the method has to be
    // tested as well.
    const bool two = m == 0 && (c == 4 || c == 5);
    ui->edPatternB->setVisible(two);
    ui->lbPtnBUnit->setText(u);
    ui->lbPtnBUnit->setVisible(!u.isEmpty() && two);
    QString la, lb;
    if (m == 0 && c == 4) {
        lb = QStringLiteral(" < Value < ");
    } else if (m == 0 && c == 5) {
        la = QStringLiteral(" Value > ");
        lb = QStringLiteral(" OR Value < ");
    }
    ui->lbPatternA->setText(la);
    ui->lbPatternB->setText(lb);
    ui->lbPatternA->setVisible(!la.isEmpty());
    ui->lbPatternB->setVisible(!lb.isEmpty());
    const bool volt = ui->raPUVoltage->isChecked();
    ui->lbFSVoltage->setVisible(volt);
    ui->edFSVoltage->setVisible(volt);
    ui->lbFSVoltUnit->setVisible(volt);
    // Under another method the Custom limits cannot be edited, but they keep their numbers and OK
    // still checks them.
    const bool custom = ui->raCustom->isChecked() && m == 6;
    for (QLineEdit* e : {ui->edPeriodMin, ui->edPeriodMax, ui->edDutyMin, ui->edDutyMax, ui->edSetupTime, ui->edHoldTime})
        e->setEnabled(custom);
    // The size hint may lag behind the boxes just shown or hidden until the layout is worked out
    // again, so the timer looks once more from the event loop.
    resize(sizeHint());
    m_resizeTimer.start(1);
}

void I2S_Trigger::onResizeTimer()
{
    m_resizeTimer.stop();
    // The timer is single-shot: it is started again only while the size differs from the hint, and
    // the loop ends when they agree.
    if (size() != sizeHint()) {
        resize(sizeHint());
        m_resizeTimer.start(1);
    }
}

void I2S_Trigger::on_cbMethod_currentIndexChanged(int) { updateControls(); }
void I2S_Trigger::on_raPUValue_clicked() { updateControls(); }
void I2S_Trigger::on_raPUVoltage_clicked() { updateControls(); }
void I2S_Trigger::on_raPUdB_clicked() { updateControls(); }
void I2S_Trigger::on_cbCompare_currentIndexChanged(int) { updateControls(); }
// The pattern boxes are read at the word size.
void I2S_Trigger::on_cbDataBit_currentIndexChanged(int) { updateControls(); }
// The boxes keep the numbers on display, so Custom chosen after Slave starts from the Slave
// limits.
void I2S_Trigger::on_raCustom_clicked() { updateControls(); }

// The checks run in order and the first problem found is the one shown. Until all have passed,
// neither m_copy nor the caller's record changes.
void I2S_Trigger::on_pbOK_clicked()
{
    QString problem = m_fieldCheck->problem(this);
    // A unit button set with setChecked does not run updateControls, so the pattern checks are
    // renewed for the unit and width that formSettings is about to read.
    checkPatternsAs(ui->raPUdB->isChecked() ? Decibel : ui->raPUVoltage->isChecked() ? Voltage : Value,
                    qBound(1, ui->cbDataBit->currentText().toInt(), 32));
    if (problem.isEmpty() && m_patternFields)
        problem = m_patternFields->problem(this);
    const Settings s = formSettings();
    // The limits of Custom reach the instrument whatever the method.
    if (problem.isEmpty() && s.preset == Custom)
        problem = TimingProblem(s.custom);
    if (problem.isEmpty()) {
        // The settings as OK would store them, tried on a copy.
        const auto trial = std::make_unique<TRIG_RECORD>(*m_copy);
        // BuildFwBuffer reads a record, so the settings must be saved into one before they can be
        // tried.
        SaveRecord(*trial, s);
        FwTrigBuffer buffer;
        QList<int> used;
        // The build writes its reason into problem; the second test runs after it and supplies a
        // general text if there is none.
        if (!BuildFwBuffer(*trial, &buffer, &used, &problem) && problem.isEmpty())
            problem = tr("The trigger cannot be sent to the instrument as it stands.");
    }
    ui->lbMessage->setText(problem);
    ui->lbMessage->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return;
    SaveRecord(*m_copy, s);
    if (m_record)
        std::memcpy(static_cast<void*>(m_record), m_copy.get(), sizeof(TRIG_RECORD));
    accept();
}

void I2S_Trigger::on_pbCancel_clicked() { reject(); }

// Changes the form only: the defaults reach the record through OK, and Cancel drops them. The
// limits are shown explicitly because checking raMaster from code does not run its clicked slot.
void I2S_Trigger::on_pbDefault_clicked()
{
    ui->cbCompare->setCurrentIndex(0);
    ui->cbDataBit->setCurrentIndex(0);
    ui->cbMethod->setCurrentIndex(0);
    ui->edDuration->setText(QStringLiteral("1"));
    ui->edFSVoltage->setText(QStringLiteral("2000"));
    ui->edPatternA->setText(QStringLiteral("00h"));
    ui->edPatternB->setText(QStringLiteral("00h"));
    showTiming(PresetTiming(Master));
    ui->raChBoth->setChecked(true);
    ui->raPUValue->setChecked(true);
    ui->raMaster->setChecked(true);
    ui->spPassCount->setValue(0);
    ui->spSCK->setValue(0);
    ui->spWS->setValue(1);
    ui->spSD->setValue(2);
    updateControls();
}

void I2S_Trigger::on_raMaster_clicked()
{
    // This overwrites limits entered under Custom; choosing Custom again does not bring them back.
    showTiming(PresetTiming(Master));
    updateControls();
}

void I2S_Trigger::on_raSlave_clicked()
{
    showTiming(PresetTiming(Slave));
    updateControls();
}
