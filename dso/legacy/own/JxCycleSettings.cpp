/*
 * Sends a capture setup to the oscilloscope as text commands, reads the settings back and arms it
 * for a capture. apply() runs the whole sequence: applyExplicitSettings() sends the commands and
 * stops at the first one refused, then verifySettings() queries the instrument and fills the
 * device's readback record. A difference found there is noted as a flag and a message but does not
 * fail the cycle. The unit parsers bring replies to picoseconds, hertz and microvolts, so that
 * they can be compared with what was asked for as whole numbers.
 */
#include "dso/legacy/own/JxCycleSettings.h"

#include "dso/DsoNumbers.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace DsoStackV2 {

namespace {

// One accepted unit and the factor that brings it to the table's base unit. A null suffix ends a
// table.
struct UnitRow {
    const char *suffix;
    double factor;
};

// Rows in the order they are tried: the first suffix that ends the reply wins.
const UnitRow kResolution[] = {{"bits", 1}, {"bit", 1}, {nullptr, 0}};
// The bare "s" has to come last: it also ends "ps" and "ns", and tried first it would leave "5 n"
// of "5 ns", which is no number. "Hz" and "V" stand last in their tables for the same reason.
const UnitRow kTime[] = {{"ps", 1}, {"ns", 1e3}, {"us", 1e6}, {"ms", 1e9}, {"s", 1e12}, {nullptr, 0}};
const UnitRow kFrequency[] = {{"GHz", 1e9}, {"MHz", 1e6}, {"KHz", 1e3}, {"Hz", 1}, {nullptr, 0}};
const UnitRow kVoltage[] = {{"uV", 1}, {"mV", 1e3}, {"kV", 1e9}, {"V", 1e6}, {nullptr, 0}};

const UnitRow *unitRows(TavikUnitTable table)
{
    switch (table) {
    case TavikUnitResolution: return kResolution;
    case TavikUnitTime: return kTime;
    case TavikUnitFrequency: return kFrequency;
    case TavikUnitVoltage: return kVoltage;
    }
    return kResolution;
}

bool readNumber(const QByteArray &text, double &value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A positive read-back value as the record stores it: rounded to a whole
// number, or false when that is not a number of 1 or more (a value below
// half a unit is as unreadable as one that fits no integer).
bool rounded(double v, qint64 &out)
{
    qint64 r = 0;
    // 0.5 rounds to 1 and is taken, 0.4 rounds to 0 and is refused.
    if (!dsoToInteger(std::round(v), r) || r < 1)
        return false;
    out = r;
    return true;
}

bool differsBeyond(qint64 value, qint64 expected)
{
    // A tenth of a percent, but at least 1: for an expected 100000 a reading of 100100 still
    // agrees and 100101 does not; for an expected 200 the margin is 1.
    const double tolerance = std::max(1.0, 0.001 * double(expected));
    return std::fabs(double(value) - double(expected)) > tolerance;
}

QString replyText(const QByteArray &reply)
{
    return QString::fromLatin1(reply);
}

// ceil(length x 10^12 / (rate x 10)) picoseconds per division (10 divisions
// on the screen), at least 1.
qint64 horizontalScaleFor(qint64 length, qint64 rate)
{
    using u128 = unsigned __int128;
    // 128 bits are needed because a length of 10,000,000 times 10^12 no longer fits 64. The rate
    // must be 1 or more, or the division has no divisor; the caller tests that. 10000 points at
    // 1,000,000,000 per second give 1,000,000 ps, and at 3,000,000,000 they give 333333.3, rounded
    // up to 333334.
    const u128 num = u128(quint64(length)) * u128(1000000000000ULL);
    const u128 den = u128(quint64(rate)) * 10u;
    u128 ps = (num + den - 1) / den;
    if (ps < 1)
        ps = 1;
    if (ps > u128(std::numeric_limits<qint64>::max()))
        ps = u128(std::numeric_limits<qint64>::max());
    return qint64(ps);
}

// A position outside 0 to 100, or one that is not a number, raises no error: the position command
// is not sent and not verified.
bool triggerPositionInRange(const DsoCaptureSetup &setup)
{
    return setup.triggerPosition >= 0.0 && setup.triggerPosition <= 100.0;
}

bool horizontalSet(const DsoCaptureSetup &setup)
{
    return setup.recordLength > 0 || setup.dsoSampleRate > 0;
}

} // namespace

// A reply without a known suffix counts as already in the base unit: "2.5 GHz" gives 2500000000
// and a bare "400" in the time table 400 ps. Letter case is ignored. Once a suffix matches, a bad
// number before it fails the whole parse and no later row is tried.
bool parseUnitReply(const QByteArray &reply, TavikUnitTable table, double &value)
{
    const QByteArray text = reply.simplified();
    for (const UnitRow *row = unitRows(table); row->suffix; ++row) {
        const QByteArray suffix(row->suffix);
        if (text.size() >= suffix.size() && text.right(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0) {
            double v = 0;
            if (!readNumber(text.left(text.size() - suffix.size()).trimmed(), v))
                return false;
            value = v * row->factor;
            return std::isfinite(value);
        }
    }
    return readNumber(text, value);
}

// Any other text returns false and leaves the flag as the caller set it.
bool parseOnOffReply(const QByteArray &reply, bool &on)
{
    const QByteArray text = reply.simplified().toUpper();
    if (text == "ON" || text == "1") {
        on = true;
        return true;
    }
    if (text == "OFF" || text == "0") {
        on = false;
        return true;
    }
    return false;
}

bool parsePercentReply(const QByteArray &reply, double &value)
{
    QByteArray text = reply.simplified();
    if (text.endsWith('%'))
        text.chop(1);
    return readNumber(text.trimmed(), value);
}

QString twoDecimals(double x)
{
    return QString::number(x, 'f', 2);
}

// The offset in millivolts is expressed in divisions with its sign turned: 250 mV at 100 mV per
// division gives "-2.50". Sending and checking both use this text, so they compare the same
// rounded number.
QString positionText(const DsoCaptureSetup &setup, int channel)
{
    const double vpd = setup.voltsPerDiv[channel];
    // (+ 0.0: no "-0.00" for an offset of 0)
    return twoDecimals(vpd == 0 ? 0.0 : -double(setup.offsetMv[channel]) / vpd + 0.0);
}

QString setMismatchMessage(const QString &query, const QString &set, const QString &reply)
{
    // The three texts go in with one arg() call, which replaces all markers at once. With chained
    // calls, a reply holding a percent sign and a digit could be taken for a marker.
    return QStringLiteral("%1 set %2, DSO reports \"%3\"").arg(query, set, reply);
}

QString readFailMessage(const QString &query, const QString &reply)
{
    return QStringLiteral("%1 read back failed (reply \"%2\")").arg(query, reply);
}

JxCycleSettings::JxCycleSettings(TavikDsoDevice &device, const DsoCaptureSetup &setup) : m_device(device), m_setup(setup) {}

bool JxCycleSettings::apply(QString &errorText)
{
    m_device.m_state = StateConfigured;
    // Only this failure sets m_failed; its text comes from m_messageOverride, which the failing
    // step filled in. A failed arming below reports through m_errorCode instead.
    if (!applyExplicitSettings(m_device, m_setup)) {
        m_failed = true;
        errorText = m_device.m_messageOverride;
        return false;
    }
    // The setup is remembered only after all of its commands were accepted.
    m_device.m_lastExplicitSetup = m_setup;
    m_device.m_explicitApplied = true;
    StackTriggerRequest request;
    request.sampleRate = m_setup.sampleRate;
    request.triggerPositionPercent = m_setup.triggerPosition;
    request.mode = 1;
    if (m_device.m_kv->armForStack(&request))
        return true;
    m_device.m_errorCode = m_device.m_kv->lastError();
    errorText = QStringLiteral("Tavik DSO SetTrigForStack() failed (KvDso error code %1)").arg(m_device.m_errorCode);
    return false;
}

bool JxCycleSettings::sendChecked(TavikDsoDevice &device, const QString &command)
{
    if (device.sendText(command))
        return true;
    device.m_messageOverride = QStringLiteral("Tavik DSO rejected the command: %1").arg(command);
    return false;
}

// Zero in a field means leave that setting alone. Length, rate, resolution and channel mask are
// tested before the first command goes out, but a V/div value is tested only when its channel's
// turn comes. Commands sent before a failure stay in effect.
bool JxCycleSettings::applyExplicitSettings(TavikDsoDevice &device, const DsoCaptureSetup &setup)
{
    QString &message = device.m_messageOverride;
    if (setup.recordLength > 2147483647LL) {
        message = QStringLiteral("Invalid DSO record length: %1").arg(setup.recordLength);
        return false;
    }
    if (setup.dsoSampleRate < 0) {
        message = QStringLiteral("Invalid DSO sample rate: %1").arg(setup.dsoSampleRate);
        return false;
    }
    if (setup.resolutionBits < 0) {
        message = QStringLiteral("Invalid DSO resolution: %1 bits").arg(quint32(setup.resolutionBits));
        return false;
    }

    const int n = device.channelCountLocked();
    if (setup.channelMask != 0) {
        const quint32 mask = quint32(setup.channelMask);
        // With 4 channels a mask of 0x13 leaves 1 after the shift and is refused. The test for n <
        // 32 is needed because shifting a 32-bit value by 32 is undefined.
        if (n < 1 || (n < 32 && (mask >> n) != 0)) {
            message = QStringLiteral("Invalid DSO channel mask 0x%1 for %2 channel(s)").arg(mask, 0, 16).arg(n);
            return false;
        }
        const int last = std::min(n, 32);
        // The first pass switches on, the second switches off, so the wanted channels are on
        // before another one goes off. A mask of 0x5 on 4 channels sends CH1 ON, CH3 ON, CH2 OFF,
        // CH4 OFF.
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 1; c <= last; ++c) {
                const bool on = mask & (1u << (c - 1));
                if (on != (pass == 0))
                    continue;
                if (!sendChecked(device, QStringLiteral("CH%1:ON %2").arg(c).arg(on ? QStringLiteral("ON") : QStringLiteral("OFF"))))
                    return false;
            }
    }
    if (setup.resolutionBits > 0 && !sendChecked(device, QStringLiteral("ACQUIRE:RESOLUTION %1").arg(setup.resolutionBits)))
        return false;
    if (setup.recordLength > 0 && !sendChecked(device, QStringLiteral("Horizontal:RecordLength %1").arg(setup.recordLength)))
        return false;

    qint64 scalePs = 0;
    // The rate is set through the time per division, which also depends on the record length.
    // Without a length in the setup the instrument's present one is asked for. If no rate is
    // wanted, scalePs stays 0, which tells verifySettings() to compare nothing.
    if (setup.dsoSampleRate >= 1) {
        qint64 length = setup.recordLength;
        if (length <= 0) {
            QByteArray reply;
            if (!device.queryText(QStringLiteral("Horizontal:RecordLength?"), reply, 64)) {
                message = QStringLiteral("Failed to query the Tavik DSO record length.");
                return false;
            }
            bool ok = false;
            length = reply.trimmed().toLongLong(&ok, 10);
            if (!ok || length <= 0) {
                message = QStringLiteral("Unknown Tavik DSO record length; cannot set the sample rate.");
                return false;
            }
        }
        scalePs = horizontalScaleFor(length, setup.dsoSampleRate);
        if (!sendChecked(device, QStringLiteral("Horizontal:Scale %1").arg(scalePs)))
            return false;
    }
    if (horizontalSet(setup) && triggerPositionInRange(setup)
        && !sendChecked(device, QStringLiteral("Horizontal:TRIGGER:POSITION %1%").arg(twoDecimals(setup.triggerPosition))))
        return false;

    const int vertical = std::min(n, kDsoMaxChannels);
    // Runs over all entries of the setup, not just the channels present, so that a value for a
    // channel the instrument lacks is an error and not silently dropped.
    for (int c = 1; c <= kDsoMaxChannels; ++c) {
        const qint32 vpd = setup.voltsPerDiv[c - 1];
        if (vpd == 0)
            continue;
        if (vpd < 0 || c > vertical) {
            message = QStringLiteral("Invalid V/div setting for DSO CH%1: %2 mV/div").arg(c).arg(quint32(vpd));
            return false;
        }
        // The offset itself is set to 0 and the wanted shift goes out as a position. That position
        // is in divisions, so the volts per division are sent first.
        if (!sendChecked(device, QStringLiteral("CH%1:VOLTS %2mV").arg(c).arg(vpd))
            || !sendChecked(device, QStringLiteral("CH%1:OFFSET 0").arg(c))
            || !sendChecked(device, QStringLiteral("CH%1:POSition %2").arg(c).arg(positionText(setup, c - 1))))
            return false;
    }
    verifySettings(device, setup, scalePs);
    return true;
}

// Flag bits mean the same in readFailFlags and mismatchFlags: 0x01 record length, 0x02 time scale,
// 0x04 sample rate, 0x08 V/div, 0x10 position, 0x20 channel states, 0x40 resolution, 0x80 trigger
// position. The record is emptied first and marked valid even if every query then fails.
void JxCycleSettings::verifySettings(TavikDsoDevice &device, const DsoCaptureSetup &setup, qint64 expectedScalePs)
{
    DsoSetupReadback &rb = device.m_readbackRecord;
    rb = DsoSetupReadback();
    rb.valid = true;
    const int n = device.channelCountLocked();

    if (setup.channelMask != 0) {
        const quint32 mask = quint32(setup.channelMask);
        qint64 onMask = 0;
        bool allRead = true;
        const int last = std::min(n, 32);
        for (int c = 1; c <= last; ++c) {
            const QString q = QStringLiteral("CH%1:ON?").arg(c);
            QByteArray reply;
            device.queryText(q, reply);
            bool on = false;
            if (!parseOnOffReply(reply, on)) {
                rb.readFailFlags |= 0x20;
                rb.messages << readFailMessage(q, replyText(reply));
                allRead = false;
                continue;
            }
            const bool want = mask & (1u << (c - 1));
            if (on != want) {
                rb.mismatchFlags |= 0x20;
                rb.messages << setMismatchMessage(q, want ? QStringLiteral("ON") : QStringLiteral("OFF"), replyText(reply));
            }
            if (on)
                onMask |= qint64(1) << (c - 1);
        }
        // One unread channel keeps the whole mask out of the record, since its missing bit would
        // look like a channel that is off.
        if (allRead && last >= 1)
            rb.channelsOnMask = onMask;
    }

    if (setup.resolutionBits > 0) {
        const QString q = QStringLiteral("ACQUIRE:RESOLUTION?");
        QByteArray reply;
        double v = 0;
        qint64 bits = 0;
        if (device.queryText(q, reply) && parseUnitReply(reply, TavikUnitResolution, v) && v > 0 && rounded(v, bits)
            && bits <= std::numeric_limits<qint32>::max()) {
            rb.resolutionBits = qint32(bits);
            if (rb.resolutionBits != setup.resolutionBits) {
                rb.mismatchFlags |= 0x40;
                rb.messages << setMismatchMessage(q, QString::number(setup.resolutionBits), replyText(reply));
            }
        } else {
            rb.readFailFlags |= 0x40;
            rb.messages << readFailMessage(q, replyText(reply));
        }
    }

    if (horizontalSet(setup)) {
        {
            const QString q = QStringLiteral("Horizontal:RecordLength?");
            QByteArray reply;
            bool ok = false;
            // A failed query leaves ok false and so ends in the read failure branch. The length
            // has to match exactly, with no tolerance.
            const qint64 length = device.queryText(q, reply) ? reply.trimmed().toLongLong(&ok, 10) : 0;
            if (ok && length > 0) {
                rb.recordLength = length;
                if (setup.recordLength > 0 && length != setup.recordLength) {
                    rb.mismatchFlags |= 0x01;
                    rb.messages << setMismatchMessage(q, QString::number(setup.recordLength), replyText(reply));
                }
            } else {
                rb.readFailFlags |= 0x01;
                rb.messages << readFailMessage(q, replyText(reply));
            }
        }
        {
            const QString q = QStringLiteral("Horizontal:Scale?");
            QByteArray reply;
            double v = 0;
            qint64 ps = 0;
            if (device.queryText(q, reply) && parseUnitReply(reply, TavikUnitTime, v) && v > 0 && rounded(v, ps)) {
                rb.horizontalScalePs = ps;
                if (expectedScalePs > 0 && differsBeyond(ps, expectedScalePs)) {
                    rb.mismatchFlags |= 0x02;
                    rb.messages << setMismatchMessage(q, QStringLiteral("%1 ps").arg(expectedScalePs), replyText(reply));
                }
            } else {
                rb.readFailFlags |= 0x02;
                rb.messages << readFailMessage(q, replyText(reply));
            }
        }
        {
            const QString q = QStringLiteral("Horizontal:SampleRate?");
            QByteArray reply;
            double v = 0;
            qint64 rate = 0;
            // The rate is recorded but not compared with the request; the scale that was sent to
            // reach it is what gets checked.
            if (device.queryText(q, reply) && parseUnitReply(reply, TavikUnitFrequency, v) && v > 0 && rounded(v, rate)) {
                rb.sampleRate = rate;
            } else {
                rb.readFailFlags |= 0x04;
                rb.messages << readFailMessage(q, replyText(reply));
            }
        }
        if (triggerPositionInRange(setup))
            verifyTriggerPosition(device, setup, false);
    }

    const int vertical = std::min(n, kDsoMaxChannels);
    for (int c = 1; c <= vertical; ++c) {
        const qint32 vpd = setup.voltsPerDiv[c - 1];
        if (vpd <= 0)
            continue;
        const quint32 bit = 1u << (c - 1);
        {
            const QString q = QStringLiteral("CH%1:VOLTS?").arg(c);
            QByteArray reply;
            double v = 0;
            qint64 uv = 0;
            if (device.queryText(q, reply) && parseUnitReply(reply, TavikUnitVoltage, v) && v > 0 && rounded(v, uv)) {
                rb.voltsPerDivUv[c - 1] = uv;
                // Millivolts are widened before the multiplication and become microvolts: 100 mV
                // is compared as 100000, with a margin of 100.
                if (differsBeyond(uv, qint64(vpd) * 1000)) {
                    rb.mismatchFlags |= 0x08;
                    rb.channelMismatchMask |= qint32(bit);
                    rb.messages << setMismatchMessage(q, QStringLiteral("%1 mV").arg(vpd), replyText(reply));
                }
            } else {
                rb.readFailFlags |= 0x08;
                rb.channelReadFailMask |= qint32(bit);
                rb.messages << readFailMessage(q, replyText(reply));
            }
        }
        {
            const QString q = QStringLiteral("CH%1:POSition?").arg(c);
            QByteArray reply;
            double pos = 0;
            const bool answered = device.queryText(q, reply);
            if (answered && readNumber(reply.simplified(), pos)) {
                rb.position[c - 1] = pos;
                // The flag is needed because 0 is a valid position and can't stand for an unread
                // one.
                rb.positionValid[c - 1] = true;
                const QString expected = positionText(setup, c - 1);
                // Half of the last digit sent is allowed; 1e-9 covers the binary rounding of the
                // difference. For "-2.50" a reading of -2.505 passes and -2.51 does not.
                if (std::fabs(pos - expected.toDouble()) > 0.005 + 1e-9) {
                    rb.mismatchFlags |= 0x10;
                    rb.channelMismatchMask |= qint32(bit);
                    rb.messages << setMismatchMessage(q, expected + QStringLiteral(" div"), replyText(reply));
                }
            } else {
                rb.readFailFlags |= 0x10;
                rb.channelReadFailMask |= qint32(bit);
                rb.messages << readFailMessage(q, replyText(reply));
            }
        }
    }
}

// Can run a second time on the same record, with resent set. It therefore also clears the 0x80
// bits: the read failure once a number arrives, the mismatch once the number agrees. Messages are
// only added, so those of the first run remain.
void JxCycleSettings::verifyTriggerPosition(TavikDsoDevice &device, const DsoCaptureSetup &setup, bool resent)
{
    DsoSetupReadback &rb = device.m_readbackRecord;
    const QString expected = twoDecimals(setup.triggerPosition) + QLatin1Char('%');
    const QString suffix = resent ? QStringLiteral(" (re-sent after TRIGGER:A:MODE SINGLE)") : QString();
    const QString q = QStringLiteral("Horizontal:TRIGGER:POSITION?");
    QByteArray reply;
    double v = 0;
    if (device.queryText(q, reply) && parsePercentReply(reply, v)) {
        rb.triggerPosition = v;
        rb.readFailFlags &= ~0x80;
        // The wanted value is rounded to the two decimals that were sent: 33.333 is checked as
        // 33.33, and a reading of 33.38 still agrees.
        const double wanted = std::round(setup.triggerPosition * 100.0) / 100.0;
        if (std::fabs(v - wanted) <= 0.05 + 1e-9) {
            rb.mismatchFlags &= ~0x80;
            if (resent)
                rb.messages << QStringLiteral("%1 %2 accepted after TRIGGER:A:MODE SINGLE").arg(q, expected);
        } else {
            rb.mismatchFlags |= 0x80;
            rb.messages << setMismatchMessage(q, expected, replyText(reply)) + suffix;
        }
    } else {
        rb.readFailFlags |= 0x80;
        rb.messages << readFailMessage(q, replyText(reply)) + suffix;
    }
}

} // namespace DsoStackV2
