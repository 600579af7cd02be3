// The instrument programming sequences and the trigger dispatch of LaCapture.

#include "la/capture/LaCapture.h"

#include "core/base/PageTables.h"
#include "core/device/DrvLib.h"
#include "core/logging/cSystemLog.h"
#include "la/capture/LaSettingsAccess.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/json/JsonTrigger.h"
#include "la/trigger/protocols/i3c/I3CClause.h"

#include <QDateTime>
#include <QObject>

#include <cstring>

namespace {

// The low byte goes first, so 0x0102 is stored as 02 01 whatever the byte order of the host.
// Writing single bytes also lets the offset be odd or unaligned. The caller must leave room for
// two bytes at the offset.
void putU16(quint8 *form, int offset, quint16 v)
{
    form[offset] = quint8(v);
    form[offset + 1] = quint8(v >> 8);
}

// This sets which channels a work mode can record. programCommonSteps ANDs it with the user's
// channel mask, so in mode 201 a user mask of 0xFF comes down to 0xF. A mode not named here keeps
// the full 64 bits.
quint64 modeMask(quint32 mode)
{
    if (mode == 200 || mode == kLaModePlain || mode == 100)
        return 0xFFFF;
    if (mode == 201)
        return 0xF;
    return ~quint64(0);
}

QStringList channelNames(const QList<int> &channels)
{
    QStringList out;
    for (int c : channels)
        out << QString::number(c);
    return out;
}

} // namespace

// ---- forms of the basic trigger buffer --------------------------------------------

void LaCapture::fillManualForm(quint8 *form)
{
    std::memset(form, 0, kTrigBasicFormSize);
    quint64 w;
    // The 64-bit word sits at offset 4, which need not be aligned for a quint64, so it is copied
    // out, changed and copied back. Bits 61 to 63 are treated as one field: it is cleared first
    // and then gets the value 4 (bit 63 alone).
    std::memcpy(&w, form + 4, 8);
    w &= ~(quint64(7) << 61);
    w |= quint64(1) << 63;
    std::memcpy(form + 4, &w, 8);
    std::memset(form + 0x34, 0xFF, 64);
    putU16(form, 0x76, 1);
    putU16(form, 0x7A, 0);
    // Sixteen words from 0x14 to 0x33 get one bit each, word i holding bit i. For i = 3 the word
    // at 0x1A becomes 0x0008.
    for (int i = 0; i < 16; ++i)
        putU16(form, 0x14 + 2 * i, quint16(1u << i));
}

void LaCapture::fillFreeRunForm(quint8 *form)
{
    laInitFreeRunTrigBuffer(form);
}

// ---- setters that program at once -------------------------------------------------

void LaCapture::sendThresholds()
{
    if (!hasDevice())
        return;
    DrvLib::paSetLAThreshold(dev(), int(ui32Threshold[0]));
    if (!fPortMapping)
        DrvLib::paEnableExtPin(dev(), false);
    DrvLib::paSetI2CThreshold(dev(), int(ui32Threshold[1]));
    if (!fPortMapping)
        DrvLib::paEnableExtPin(dev(), false);
}

// Selecting the protocol is followed by sending the thresholds and the sample rate again, from the
// stored values. The new mode is stored even without a device.
void LaCapture::setLaMode(quint32 mode)
{
    if (hasDevice())
        DrvLib::paSelectProtocolOC(dev(), mode, i64SampleRate, false, false);
    const quint32 previous = iUniqueID;
    iUniqueID = mode;
    sendThresholds();
    setSampleRate(i64SampleRate);
    // A trigger buffer belongs to the work mode it was built for, so a real change of mode drops
    // it. Callers must therefore install a new buffer after this call, and must first copy out
    // whatever they still need from the old one.
    if (mode != previous)
        m_trigBuf.reset();
}

// The rate is kept both in i64SampleRate and in the trigger record, and both must change together
// because the trigger builders read it from the record.
void LaCapture::setSampleRate(qint64 rate)
{
    if (hasDevice())
        DrvLib::paSetSampleRate(dev(), rate);
    i64SampleRate = rate;
    m_trigRecord.u64SampleRate = quint64(rate);
}

// Pod 1 uses the I2C threshold, and any other pod number falls to pod 0. The value is stored
// unsigned and cast back to int when sent, so -500 is held as 4294966796 and goes out as -500
// again.
void LaCapture::setThreshold(int mv, int pod)
{
    if (hasDevice()) {
        if (pod == 1)
            DrvLib::paSetI2CThreshold(dev(), mv);
        else
            DrvLib::paSetLAThreshold(dev(), mv);
        if (!fPortMapping)
            DrvLib::paEnableExtPin(dev(), false);
    }
    ui32Threshold[pod == 1 ? 1 : 0] = quint32(mv);
}

// i32ChWidth keeps the width that was asked for, while the device gets a width fitted to the
// present trigger type and sample rate. With 32 asked and a maximum of 16, 16 is sent and 32 is
// remembered.
void LaCapture::setChannelMode(int channels)
{
    i32ChWidth = channels;
    if (!hasDevice())
        return;
    int maxCh = 0, minWidth = 0;
    pSubWindow->sampleClockDivider(m_trigRecord.i32TrigType, i64SampleRate, &maxCh, &minWidth);
    int width = channels;
    // A maximum of 0 means no upper limit is applied. The upper limit takes precedence: a width
    // cut down to maxCh is not compared with minWidth afterwards.
    if (maxCh > 0 && width > maxCh)
        width = maxCh;
    else if (width < minWidth)
        width = minWidth;
    DrvLib::paSetChWidth(dev(), width);
}

void LaCapture::applyThresholds()
{
    static quint32 lastSentPod0 = 0xFFFFFFFFu;   // shared by all pages, as the instrument is
    // Returning before lastSentPod0 is updated matters when there is no device: the value still
    // counts as unsent and goes out on the first call that finds one.
    if (ui32Threshold[0] == lastSentPod0 || !hasDevice())
        return;
    DrvLib::paSetLAThreshold(dev(), int(ui32Threshold[0]));
    DrvLib::paSetI2CThreshold(dev(), int(ui32Threshold[1]));
    DrvLib::paEnableExtPin(dev(), false);
    lastSentPod0 = ui32Threshold[0];
}

// An empty buffer is built from the trigger record first. The second emptiness test is needed
// because buildTrigger can fail for a protocol type and leave no buffer behind.
void LaCapture::resendTrigger()
{
    if (m_trigBuf.isEmpty())
        buildTrigger();
    if (hasDevice() && !m_trigBuf.isEmpty())
        DrvLib::paSendCmd(dev(), 1, m_trigBuf.data(), int(m_trigBuf.size()));
}

// ---- start sequences ----------------------------------------------------------

namespace {

// The clock mode picks a row whose two numbers are passed on as they stand, so mode 2 sends 1 and
// 10. A mode outside 0 to 5 sends nothing, which leaves the instrument's state mode as it was.
void sendStateMode(uint32_t device, int clockMode)
{
    static const int table[6][2] = {{0, 2}, {1, 6}, {1, 10}, {1, 2}, {1, 1}, {1, 3}};
    if (clockMode >= 0 && clockMode < 6)
        DrvLib::paSetStateMode(device, table[clockMode][0], table[clockMode][1]);
}

} // namespace

// The trigger is prepared first because the later steps read its type, position and pass count
// from the record. An existing buffer is refreshed without being sent; with no buffer the capture
// falls back to type 0, free run. The buffer goes out in step 14, after the mode, thresholds,
// masks and rate are set, and reading starts right after it.
void LaCapture::startStreamDevice()
{
    // 1. Trigger buffer.
    if (!m_trigBuf.isEmpty())
        rebuildTrigger();
    else {
        m_trigRecord.i32TrigType = 0;
        buildTrigger();
    }
    if (hasDevice()) {
        sendStateMode(dev(), i32ClockMode);                                     // 2
        DrvLib::paSelectProtocolOC(dev(), iUniqueID, i64SampleRate, false, false); // 3
        DrvLib::paSetWatchDog(dev(), false);                                   // 4
        DrvLib::paSetDDRParam(dev(), 6, 0);                                    // 5
    }
    programCommonSteps();                                                      // 6..13
    if (!m_trigBuf.isEmpty()) {                                                // 14
        if (hasDevice())
            DrvLib::paSendCmd(dev(), 1, m_trigBuf.data(), int(m_trigBuf.size()));
        i64StartTime = QDateTime::currentMSecsSinceEpoch();
        if (hasDevice()) {
            const bool freeRun = m_trigRecord.i32TrigType == 0;
            // The read size is limited to the bytes really allocated, since i64BufSize is a
            // setting and can be larger than the buffer. Free run has no trigger point, so its
            // position is passed as 0.
            DrvLib::paReadThread(dev(), pCaptureBuf.get(), qMin(i64BufSize, m_captureBufBytes), freeRun,
                                 freeRun ? 0 : int(m_trigRecord.u64TrigPos));
        }
    }
    fRunning = true;                                                           // 15
    tmCheckData.start(150);
    emit sig_UpdateCaptureTime(i64StartTime);
}

// Live capture differs from the stream start in three ways: it uses a small block buffer, it sets
// the DDR parameters before the trigger is prepared, and it starts the instrument with laRun
// instead of a read thread.
void LaCapture::startLiveDevice()
{
    // 1. A block buffer in place of the capture buffer; i64BufSize keeps the PC-buffer size.
    pCaptureBuf.reset(new (std::nothrow) uchar[kLaLiveBlockSize]);
    // The nothrow allocation yields a null pointer on failure, and the recorded size must then be
    // 0 so that it matches what is really there.
    m_captureBufBytes = pCaptureBuf ? kLaLiveBlockSize : 0;
    if (hasDevice()) {
        DrvLib::paSetDDRParam(dev(), 0, 1);                                    // 2
        DrvLib::paSetDDRParam(dev(), 6, 1);
    }
    if (!m_trigBuf.isEmpty())                                                  // 3
        rebuildTrigger();
    else {
        m_trigRecord.i32TrigType = 0;
        buildTrigger();
    }
    if (hasDevice()) {                                                         // 4
        sendStateMode(dev(), i32ClockMode);
        DrvLib::paSelectProtocolOC(dev(), iUniqueID, i64SampleRate, false, false);
        DrvLib::paSetWatchDog(dev(), false);
    }
    programCommonSteps();                                                      // 5
    if (hasDevice())                                                           // 6
        DrvLib::paSendCmd(dev(), 1, m_trigBuf.data(), int(m_trigBuf.size()));
    i64StartTime = QDateTime::currentMSecsSinceEpoch();                         // 7
    if (hasDevice())
        DrvLib::laRun(dev());
    fRunning = true;                                                           // 8
    tmCheckData.start(150);
    emit sig_UpdateCaptureTime(i64StartTime);
}

// Both start sequences share these steps. They expect the trigger type, pass count and work mode
// to be settled already, because the pin routing, glitch mask and channel mask are derived from
// them.
void LaCapture::programCommonSteps()
{
    m_recordedChannels = modeMask(iUniqueID) & quint64(i64ChMask);
    if (hasDevice()) {
        sendThresholds();                                                      // 6
        const int type = m_trigRecord.i32TrigType;                             // 7
        // A basic trigger (type below 8) with no port chosen, shown by -1, turns the external pin
        // off. In every other case the pin follows fPortMapping, and basic triggers also select
        // the I2C port, with 1 for port 0 and 0 for the rest.
        if (type < 8 && iPortMapping == -1) {
            DrvLib::paEnableExtPin(dev(), false);
            DrvLib::paSelectExtPin(dev(), 0);
        } else {
            DrvLib::paEnableExtPin(dev(), fPortMapping);
            DrvLib::paSelectExtPin(dev(), iPortMapping);
            if (type < 8)
                DrvLib::paSetSelI2CPort(dev(), iPortMapping == 0 ? 1 : 0);
        }
        DrvLib::paSetChMask(dev(), qint64(m_recordedChannels));   // 8
    }
    // This stands outside the device checks because it also brings the trigger record's rate up to
    // date.
    setSampleRate(i64SampleRate);                                              // 9
    if (hasDevice()) {
        DrvLib::paSetTimeOutValue(dev(), 20000);                               // 10
        DrvLib::paSetPassCnt(dev(), m_trigRecord.i32PassCount);                // 11
        // The filter bits are changed in a copy, so the user's own selection in m_glitchBlock
        // survives and applies again once the port is no longer mapped.
        std::memcpy(m_glitchSend, m_glitchBlock, 16);                          // 12
        const LaTrigFamily *family = laTrigFamily(m_trigRecord.i32TrigType);
        if (fPortMapping && family) {
            // Channels fed by the mapped port are taken out of the glitch filter. Channel 10 is
            // bit 2 of byte 1, so that byte is ANDed with 0xFB. The channel numbers must stay
            // below 128 to fit the 16 bytes.
            for (int c : family->portChannels)
                m_glitchSend[c / 8] &= quint8(~(1u << (c % 8)));
        }
        DrvLib::paSetGlitchFilter(dev(), m_glitchSend, 16, quint8(m_glitchValue & 0xFF));
    }
    m_trigRecord.u64SampleRate = quint64(i64SampleRate);                        // 13
}

// The poll timer and the running flag are cleared even when no device is present, as a start
// without a device sets them too.
void LaCapture::stopDevice()
{
    if (hasDevice()) {
        DrvLib::paStop(dev());
        DrvLib::laStop(dev());
    }
    tmCheckData.stop();
    fRunning = false;
}

// ---- trigger dispatch --------------------------------------------------------

bool LaCapture::ask(const QString &title, const QString &text, bool defaultYes)
{
    // With no question handler installed the default counts as the answer. Discarding imported
    // JSON then counts as refused, while the move to a 99% manual position counts as accepted.
    return m_question ? m_question(title, text, defaultYes) : defaultYes;
}

// True means the caller may go on, not that the JSON was removed. Without interaction, or while
// JSON is being applied, the import is kept and no question is asked.
bool LaCapture::confirmDiscardJson(bool interactive)
{
    if (m_importedTrigJson.isEmpty() || fJsonApplying || !interactive)
        return true;
    if (!ask(tr("Trigger JSON"),
             tr("Imported trigger JSON is active. Apply trigger UI settings and discard the imported JSON?"), false))
        return false;
    m_importedTrigJson.clear();
    return true;
}

// The buffer gets exactly kTrigBasicFormSize bytes. loadBasicSession and buildTrigger later
// compare the size with that constant to tell whether the buffer holds a basic form.
void LaCapture::setBasicBuffer(const quint8 *form)
{
    m_trigBuf = FwTrigBuffer(kTrigBasicFormSize);
    std::memcpy(m_trigBuf.data(), form, kTrigBasicFormSize);
}

// The pass count goes out ahead of the buffer. Protocol triggers are sent with a count of 0, basic
// ones with the count from the record.
void LaCapture::sendTriggerBuffer(int passCount)
{
    if (!hasDevice())
        return;
    DrvLib::paSetPassCnt(dev(), passCount);
    if (!m_trigBuf.isEmpty())
        DrvLib::paSendCmd(dev(), 1, m_trigBuf.data(), int(m_trigBuf.size()));
}

void LaCapture::emitMappingPort()
{
    QStringList names;
    int first = 15;
    if (fPortMapping)
        laPortMappingSignals(iPortMapping, &names, &first);
    emit sig_UpdateMappingPort(fPortMapping, names, first);
}

// A false result has two meanings: with the error text empty there was nothing to apply, and with
// a text the parse failed. reapplyI3CTrigger relies on this to decide whether to log.
bool LaCapture::applyImportedI3CJson(QString *error)
{
    if (m_trigRecord.i32TrigType != LaTrigI3C || m_importedTrigJson.isEmpty())
        return false;
    quint8 program[kJsonProgramSize];
    // The parser works on a copy of the record and on a local program buffer. A failed parse thus
    // leaves m_trigRecord untouched, and a good one passes back just the program and the layout
    // words.
    alignas(8) TRIG_RECORD layout = m_trigRecord;
    const quint64 rate = i64SampleRate > 0 ? quint64(i64SampleRate) : kTrigDefaultSampleRate;
    if (!JsonParser::parseProtocol(m_importedTrigJson.constData(), rate, QStringLiteral("MIPI I3C"), program, error,
                                   m_importedTrigJson.size(), &layout))
        return false;
    std::memcpy(m_trigRecord.bytes() + kJsonProgramOffset, program, kJsonProgramSize);
    std::memcpy(m_trigRecord.au32Layout, layout.au32Layout, sizeof m_trigRecord.au32Layout);
    return true;
}

bool LaCapture::reapplyI3CTrigger()
{
    if (m_trigRecord.i32TrigType != LaTrigI3C)
        return false;
    QString error;
    if (!applyImportedI3CJson(&error)) {
        if (!error.isEmpty()) {
            m_lastTriggerError = error;
            writeSystemLog(1, QStringLiteral("Trigger JSON: ") + error);
        }
        return false;
    }
    // Building into a local buffer keeps the trigger in m_trigBuf usable if the build fails.
    FwTrigBuffer buf;
    QList<int> used;
    if (!buildI3CFwBuffer(m_trigRecord, &buf, &used))
        return false;
    m_trigBuf = std::move(buf);
    m_usedChannels = channelNames(used);
    if (hasDevice()) {
        DrvLib::paEnablePureLAMode(dev(), true);
        DrvLib::paEnableLAMode(dev(), true);
    }
    sendTriggerBuffer(0);
    return true;
}

void LaCapture::loadBasicSession(LaBasicTrigSession &s, int type)
{
    s.type = type;
    // The session points at the live record instead of a copy, so an editor can change
    // m_trigRecord directly. That is why on_TriggerSetting has to restore the record when the
    // editor is cancelled.
    s.record = &m_trigRecord;
    s.sampleRate = quint64(i64SampleRate);
    s.passCount = m_trigRecord.i32PassCount;
    s.haveForm = m_trigBuf.size() == kTrigBasicFormSize;
    if (s.haveForm)
        std::memcpy(s.form, m_trigBuf.data(), kTrigBasicFormSize);
}

bool LaCapture::buildProtocolBuffer(int type, QString *error)
{
    FwTrigBuffer buf;
    QList<int> used;
    // The type is set before anything is built because applyImportedI3CJson refuses a record of
    // another type. It stays set when the build fails, while m_trigBuf and the channel list are
    // replaced on success alone.
    m_trigRecord.i32TrigType = type;
    if (type == LaTrigI3C && !m_importedTrigJson.isEmpty()) {
        // The imported program stands in for the I3C editor's.
        if (!applyImportedI3CJson(error) || !buildI3CFwBuffer(m_trigRecord, &buf, &used))
            return false;
        m_trigBuf = std::move(buf);
        m_usedChannels = channelNames(used);
        return true;
    }
    if (!buildClauseFwBuffer(m_trigRecord, &buf, &used, error))
        return false;
    m_trigBuf = std::move(buf);
    m_usedChannels = channelNames(used);
    return true;
}

// The change runs in two phases. Protocol triggers are first edited and built in scratch
// variables, and any refusal up to there leaves the current trigger alone. After that the record,
// the work mode and the instrument are changed, and the result is stored in m_trigInfo for the
// next time this type is chosen.
bool LaCapture::on_TriggerSetting(int type)
{
    // The m_senderInteractive flag serves a single call: it is read here and cleared at once, so a
    // later silent call is not taken for a user's action.
    const bool interactive = m_senderInteractive || sender() != nullptr;
    m_senderInteractive = false;
    m_lastTriggerError.clear();
    if (type < 0 || type >= kLaTrigTypeCount)
        return false;
    const int previousType = m_trigRecord.i32TrigType;
    quint64 position = m_trigRecord.u64TrigPos;

    // Types whose editors are not part of this build refuse, leaving the current trigger.
    const LaTrigFamily *row = laTrigFamily(type);
    const bool basicNoEditor = type == 0 || type == 1 || type == 7;
    const bool basicEditor = hasBasicTrigEditor(type);
    if (!basicNoEditor && !basicEditor && !row) {
        m_lastTriggerError = tr("The trigger type \"%1\" cannot be set: its trigger editor is not available.")
                                 .arg(triggerTypeName(type));
    }
    // A protocol trigger is built first into a scratch buffer, so a refusal changes nothing.
    FwTrigBuffer built;
    QList<int> used;
    // This record is filled for protocol types alone, and it is read later only if fromDialog is
    // true, which also requires a protocol type.
    alignas(8) TRIG_RECORD edited;
    bool fromDialog = false;
    if (row) {
        QString error;
        TRIG_RECORD &rec = edited;
        rec = m_trigRecord;
        // A new type starts from its own remembered settings, while the same type goes on from the
        // live record. Rate and position belong to the capture rather than the type, so they are
        // written over the remembered ones below.
        if (type != previousType)
            m_trigInfo.get(type, rec);
        rec.i32TrigType = type;
        rec.u64SampleRate = quint64(i64SampleRate);
        rec.u64TrigPos = position;
        // The result is 0 for cancelled and 1 for accepted with built and used filled in. Any
        // other value, such as the -1 used when no editor is installed, means the buffer is built
        // here from the record without a dialog.
        const int shown = m_clauseEditor ? m_clauseEditor(sender(), interactive, rec,
                                                          interactive ? pSubWindow->podCount() * pSubWindow->channelsPerPod()
                                                                      : 16,
                                                          pSubWindow->deviceInfo13(), &built, &used)
                                         : -1;
        if (shown == 0)
            return false;   // cancelled: the previous trigger stays as it was
        fromDialog = shown == 1;
        if (!fromDialog && !buildClauseFwBuffer(rec, &built, &used, &error))
            m_lastTriggerError = error.isEmpty() ? tr("The trigger type \"%1\" cannot be set.").arg(triggerTypeName(type))
                                                 : error;
    }
    if (!m_lastTriggerError.isEmpty()) {
        writeSystemLog(1, m_lastTriggerError);
        emit sig_TriggerRefused(m_lastTriggerError);
        return false;
    }

    // Declining the question returns before the record is touched, so the old trigger remains.
    // When the type stays the same, no question is asked at this point.
    if (type != previousType) {
        if (!confirmDiscardJson(interactive))
            return false;
        m_trigInfo.get(type, m_trigRecord);
        m_trigRecord.i32TrigType = type;
        m_trigBuf.reset();
    }
    if (fromDialog)
        m_trigRecord = edited;   // the program the user accepted
    m_trigRecord.u64SampleRate = quint64(i64SampleRate);
    m_trigRecord.u64TrigPos = position;

    if (hasDevice())
        DrvLib::paSetTrigIn(dev(), type == 7 ? 1 : 0);

    if (row) {
        // The work mode must be set before the built buffer is moved in, because a change of mode
        // empties m_trigBuf.
        setLaMode(row->workMode);
        if (hasDevice()) {
            DrvLib::paEnablePureLAMode(dev(), true);
            DrvLib::paEnableLAMode(dev(), true);
        }
        m_trigBuf = std::move(built);
        m_usedChannels = channelNames(used);
        // The family's port-mapping code comes with its trigger; the port is in
        // use when the record the dialog saved says so.
        if (row->portMapping != -2)
            iPortMapping = row->portMapping;
        // A family with port mapping -2 has no port: iPortMapping keeps its old value and the
        // mapping is switched off.
        fPortMapping = row->portMapping != -2 && row->usesProtocolPort && row->usesProtocolPort(m_trigRecord);
        if (hasDevice()) {
            DrvLib::paEnableExtPin(dev(), fPortMapping);
            DrvLib::paSelectExtPin(dev(), iPortMapping);
        }
        m_trigRecord.i32TrigType = type;
        m_trigRecord.u64TrigPos = position;
        m_trigRecord.u32Flags |= kTrigFlagValid;
        sendTriggerBuffer(0);
        emitMappingPort();
    } else {
        if (type == 1 && position < 99 && interactive
            && ask(tr("Manual Trigger"),
                   tr("Do you wish to change the Trigger Position setting to 99% to maximize the Pre-Trigger memory size?"),
                   true))
            position = 99;
        if (hasDevice()) {
            DrvLib::paEnablePureLAMode(dev(), false);
            DrvLib::paEnableLAMode(dev(), false);
            DrvLib::paEnableExtPin(dev(), fPortMapping);
            DrvLib::paSelectExtPin(dev(), iPortMapping);
        }
        quint8 form[kTrigBasicFormSize];
        if (basicEditor) {
            LaBasicTrigSession session;
            loadBasicSession(session, type);
            session.channelCount = interactive ? pSubWindow->podCount() * pSubWindow->channelsPerPod() : 16;
            // Without an interactive editor the comma expression fills the form silently and then
            // counts as accepted.
            const bool accepted = interactive && m_basicEditor ? m_basicEditor(sender(), session)
                                                               : (basicTrigSilentForm(session, false), true);
            // By now the editor may have written to the live record and the instrument has left
            // the old mode. The previous type's remembered settings are therefore loaded again and
            // buildTrigger programs them anew.
            if (!accepted || !confirmDiscardJson(interactive)) {
                // The previous trigger stays in force.
                m_trigInfo.get(previousType, m_trigRecord);
                m_trigRecord.i32TrigType = previousType;
                m_trigRecord.u64TrigPos = position;
                buildTrigger();
                emitCaptureInfo(i32ChWidth);
                return false;
            }
            std::memcpy(form, session.form, kTrigBasicFormSize);
            m_trigRecord.i32PassCount = session.passCount;
            m_usedChannels = channelNames(session.usedChannels);
        } else if (type == 1) {
            fillManualForm(form);
        } else {
            fillFreeRunForm(form);
        }
        setLaMode(kLaModePlain);
        setBasicBuffer(form);
        // The record keeps its own copy of the form, so buildTrigger can still find it after a
        // mode change or a change of type has dropped m_trigBuf.
        std::memcpy(m_trigRecord.basicForm(), form, kTrigBasicFormSize);
        m_trigRecord.i32TrigType = type;
        m_trigRecord.u64TrigPos = position;
        sendTriggerBuffer(m_trigRecord.i32PassCount);
    }
    m_trigInfo.set(type, m_trigRecord);
    emitCaptureInfo(i32ChWidth);
    return true;
}

// This programs the trigger described by the record without asking anything. A type that is
// neither a protocol family nor one of the listed basic types gets no new buffer, and just the
// trigger input and the thresholds are sent.
void LaCapture::buildTrigger()
{
    const int type = m_trigRecord.i32TrigType;
    const LaTrigFamily *row = laTrigFamily(type);
    if (hasDevice())
        DrvLib::paSetTrigIn(dev(), type == 7 ? 1 : 0);
    if (row) {
        setLaMode(row->workMode);
        QString error;
        if (!buildProtocolBuffer(type, &error)) {
            m_lastTriggerError = error;
            writeSystemLog(1, error);
        }
        if (hasDevice())
            DrvLib::paEnableExtPin(dev(), fPortMapping);
        emitMappingPort();
        if (hasDevice()) {
            DrvLib::paEnablePureLAMode(dev(), true);
            DrvLib::paEnableLAMode(dev(), true);
        }
        sendTriggerBuffer(0);
    } else if (type == 0 || type == 1 || type == 7 || type == 2 || type == 5 || type == 6) {
        if (hasDevice()) {
            DrvLib::paEnablePureLAMode(dev(), false);
            DrvLib::paEnableLAMode(dev(), false);
            DrvLib::paEnableExtPin(dev(), false);
        }
        // The form is gathered before setLaMode, which may empty m_trigBuf. For edited types the
        // buffer's form has priority over the record's copy.
        quint8 form[kTrigBasicFormSize];
        if (type == 0)
            fillFreeRunForm(form);
        else if (type == 1) {
            fillManualForm(form);
            std::memcpy(m_trigRecord.basicForm(), form, kTrigBasicFormSize);
        } else if (!m_trigBuf.isEmpty() && m_trigBuf.size() == kTrigBasicFormSize)
            std::memcpy(form, m_trigBuf.data(), kTrigBasicFormSize);   // the form the editor wrote
        else
            std::memcpy(form, m_trigRecord.basicForm(), kTrigBasicFormSize);
        setLaMode(kLaModePlain);
        setBasicBuffer(form);
        sendTriggerBuffer(m_trigRecord.i32PassCount);
    }
    if (hasDevice()) {
        DrvLib::paSetLAThreshold(dev(), int(ui32Threshold[0]));
        DrvLib::paSetI2CThreshold(dev(), int(ui32Threshold[1]));
    }
}

// The start sequences use this to fit an existing trigger to the present sample rate; they send
// the result themselves. Types below 2 or above 50 are left as they are, apart from the rate in
// the record.
void LaCapture::rebuildTrigger()
{
    m_trigRecord.u64SampleRate = quint64(i64SampleRate);
    const int type = m_trigRecord.i32TrigType;
    if (type < 2 || type > 50)
        return;
    if (laTrigFamily(type)) {
        QString error;
        if (!buildProtocolBuffer(type, &error))
            m_lastTriggerError = error;
    } else if (hasBasicTrigEditor(type)) {
        // The width trigger's limits follow the rate in force; the others keep
        // the form their editor wrote. Nothing is sent here.
        LaBasicTrigSession session;
        loadBasicSession(session, type);
        // When the buffer holds no basic form, the record's copy takes its place, so the silent
        // pass has settings to work on.
        if (!session.haveForm) {
            session.haveForm = true;
            std::memcpy(session.form, m_trigRecord.basicForm(), kTrigBasicFormSize);
        }
        basicTrigSilentForm(session, true);
        setBasicBuffer(session.form);
        std::memcpy(m_trigRecord.basicForm(), session.form, kTrigBasicFormSize);
    }
}

// ---- quick setup ---------------------------------------------------------------

bool LaCapture::applyQuickSetup(int type, bool fMapping, unsigned thresholdMv)
{
    const QList<qint32> supported = pSubWindow->supportedProtocolIds();
    int f = isTriggerModeSupported(supported, type) ? type : 2;
    const LaTrigFamily *row = laTrigFamily(f);
    const bool clause = f >= 8 && f != 10;
    if (clause && !row)
        f = 2;   // a protocol type without a work mode has no trigger here

    setClockMode(0);
    setSampleRate(i64SampleRate);
    const quint64 position = m_trigRecord.u64TrigPos;
    const int channels = pSubWindow->podCount() * pSubWindow->channelsPerPod();

    // The editor's default program is built first on a copy: a type whose
    // editor is not in this build takes the single-level fallback instead.
    alignas(8) TRIG_RECORD built = m_trigRecord;
    LaClauseTrigDefault def;
    if (f >= 8 && f != 10) {
        built.u64SampleRate = quint64(i64SampleRate);
        built.i32TrigType = f;
        // A missing handler, a failed one and an empty buffer are treated alike. Since built and
        // def are local, giving up here leaves no trace in the live record.
        if (!m_clauseDefaults || !m_clauseDefaults(built, channels, fMapping, &def) || def.buffer.isEmpty())
            f = 2;
    }
    // The row is looked up again because f may have become 2. From here on a type of 8 or more
    // other than 10 is sure to have a row, while type 10 may have none, hence the null test at
    // setLaMode.
    row = laTrigFamily(f);

    m_trigBuf.reset();
    m_trigRecord.u64SampleRate = quint64(i64SampleRate);
    // The mapping flag must be set before the thresholds, because setThreshold switches the
    // external pin off while the flag is false.
    fPortMapping = fMapping;
    setThreshold(int(thresholdMv), 0);
    setThreshold(int(thresholdMv), 1);

    bool mapped = false;
    QStringList names;
    int first = 0;
    if (f >= 8) {
        setLaMode(row ? row->workMode : kLaModePlain);
        if (f != 10) {
            if (hasDevice()) {
                DrvLib::paEnablePureLAMode(dev(), true);
                DrvLib::paEnableLAMode(dev(), true);
            }
            m_trigRecord = built;
            m_trigBuf = std::move(def.buffer);
            m_usedChannels = channelNames(def.usedChannels);
            if (hasDevice()) {
                DrvLib::paEnableExtPin(dev(), fMapping);
                if (fMapping)
                    DrvLib::paSetSelI2CPort(dev(), f == 9 ? 1 : 0);
            }
            if (fMapping && row->portMapping >= 0)
                iPortMapping = row->portMapping;
            mapped = fMapping;
            first = def.firstChannel;
            names = def.signalNames;
            m_trigRecord.i32TrigType = f;
            m_trigRecord.u64TrigPos = position;
            sendTriggerBuffer(0);
        }
    } else {
        // The flag is cleared first so that setLaMode switches the external pin off; it is set
        // again below if a dedicated port is used.
        fPortMapping = false;
        setLaMode(kLaModePlain);
        if (hasDevice()) {
            DrvLib::paEnablePureLAMode(dev(), false);
            DrvLib::paEnableLAMode(dev(), false);
        }
        int port = -1;
        // The requested type is tested here, not f, so types 34 and 48 still get their port when
        // the trigger itself has fallen back to type 2. Their signal then appears on channel 15
        // instead of channel 0.
        if (fMapping && type == 34) {
            names = QStringList{QStringLiteral("DP Aux")};
            port = 3;
        } else if (fMapping && type == 48) {
            names = QStringList{QStringLiteral("10BASE-T1S")};
            port = 4;
        }
        int channel = 0;
        if (port >= 0) {
            if (hasDevice()) {
                DrvLib::paEnableExtPin(dev(), true);
                DrvLib::paSelectExtPin(dev(), port);
                DrvLib::paSetSelI2CPort(dev(), 0);
            }
            fPortMapping = true;
            iPortMapping = port;
            channel = 15;
            mapped = true;
            first = 15;
        } else {
            if (hasDevice())
                DrvLib::paEnableExtPin(dev(), false);
            names.clear();
        }
        quint8 form[kTrigBasicFormSize];
        fillSingleChannelForm(form, channel, true);
        setBasicBuffer(form);
        // The record keeps the form, so the page's file and a later rebuild carry it.
        std::memcpy(m_trigRecord.basicForm(), form, kTrigBasicFormSize);
        m_usedChannels = channelNames(QList<int>{channel});
        m_trigRecord.i32TrigType = f;
        m_trigRecord.u64TrigPos = position;
        sendTriggerBuffer(m_trigRecord.i32PassCount);
    }
    m_trigRecord.i32TrigType = f;
    m_trigRecord.u32Flags |= kTrigFlagValid;
    emitCaptureInfo(i32ChWidth);
    emit sig_UpdateMemory(laFormatMemory(i64MemorySize), QString(), QString());
    emit sig_UpdateMappingPort(mapped, names, first);
    return true;
}

// The manual form is turned into one for a single channel. The first word at 0x14 stays 1 and the
// other fifteen, 0x16 to 0x33, are cleared.
void LaCapture::fillSingleChannelForm(quint8 *form, int channel, bool flag)
{
    fillManualForm(form);
    putU16(form, 0x7A, 1);
    putU16(form, 0x14, 1);
    std::memset(form + 0x16, 0, 0x34 - 0x16);
    // The flag chooses between two word offsets, and the channel becomes a single bit there.
    // Channel 15 gives 0x8000, and numbers above 15 wrap, so 17 gives 0x0002.
    putU16(form, flag ? 192 : 224, quint16(1u << (channel & 15)));
}
