/*
 * Asks the driver binding how many instruments are present, reads a record from each and keeps
 * those that answer packed at the front of a fixed table. The lookups by serial and by position
 * read that table without calling the driver, so they reflect the last scanDevices() until the
 * next one. rescanSerials() is a separate pass that collects only serials and leaves the table
 * alone.
 */
#include "core/device/cDeviceManager.h"

#include "core/device/DrvLib.h"
#include "core/base/UserNotice.h"

namespace {

void showDemoWarning()
{
    showUserNotice(NoticeLevel::Warning, QStringLiteral("Warning"),
                   QStringLiteral("Instrument not found, this program will continue in DEMO mode!"));
}

} // namespace

cDeviceManager::cDeviceManager(QObject *parent) : QObject(parent)
{
    for (DevModelInfo &r : m_records)
        r.clear();
}

int cDeviceManager::scanDevices(bool interactive)
{
    const int count = DrvLib::paDevQueryCnt();
    m_chosenCount = 1;
    for (int &a : m_answering)
        a = 0;
    if (count <= 0) {
        m_demo = true;
        if (interactive)
            showDemoWarning();
        m_answeringCount = 0;
        return 1;
    }
    m_demo = false;
    int answered = 0;
    DevModelInfo beyond; // devices past the 32 records are counted, not kept
    // With three devices of which index 1 stays silent, records 0 and 1 hold devices 0 and 2, and
    // m_answering starts 1, 3, 0.
    for (int i = 0; i < count; ++i) {
        // The record of a device that does not answer is overwritten by the next one.
        DevModelInfo &r = answered < kMaxRecords ? m_records[answered] : beyond;
        if (!DrvLib::deviceInfo(i, &r, 0))
            continue;
        if (answered < kMaxAnswering)
            m_answering[answered] = i + 1;
        ++answered;
    }
    m_answeringCount = answered;
    if (answered == 0) {
        m_demo = true;
        if (interactive)
            showDemoWarning();
        return m_chosenCount;
    }
    // Several answers leave the choice open: an interactive caller gets 1 and learns of the others
    // from answeringCount(), while a non-interactive scan chooses them all.
    if (answered > 1 && interactive)
        return 1;
    m_chosenCount = answered;
    return m_chosenCount;
}

int cDeviceManager::indexOfSerial(const QString &serial) const
{
    const int n = qMin(m_chosenCount, int(kMaxRecords));
    for (int i = 0; i < n; ++i)
        if (QString::fromUtf8(m_records[i].szSerial) == serial)
            return i;
    return -1;
}

int cDeviceManager::deviceIndexOf(int k) const
{
    // Record 32 does not exist: k = 32 answers 0 like any other position out of range.
    if (k < 0 || k >= kMaxRecords || k > m_chosenCount)
        return 0;
    return m_records[k].iDevIndex;
}

bool cDeviceManager::rescanSerials(QStringList &requested)
{
    const int count = DrvLib::paDevQueryCnt();
    if (count < 1)
        return false;
    m_demo = false;
    QStringList collected;
    for (int i = 0; i < count; ++i) {
        DevModelInfo r;
        r.clear();
        if (!DrvLib::deviceInfo(i, &r, 0))
            continue;
        // When two or more serials are requested, a device whose iMultiDevice is 0 is left out, so
        // a request naming it fails although it answered.
        if (requested.size() >= 2 && r.iMultiDevice == 0)
            continue;
        collected << QString::fromUtf8(r.szSerial);
    }
    if (requested.isEmpty()) {
        m_serials = collected;
        return true;
    }
    for (const QString &s : requested)
        if (!collected.contains(s))
            return false;
    // Reached only when every requested serial was found; a failed request leaves the previous
    // list in place.
    m_serials = requested;
    return true;
}

bool cDeviceManager::takeStackCheckError(QString *message)
{
    const bool failed = m_stackCheckFailed;
    // Must come before the clear below; with a null pointer the text is dropped.
    if (message)
        *message = m_stackCheckMessage;
    m_stackCheckFailed = false;
    m_stackCheckMessage.clear();
    return failed;
}

const DevModelInfo &cDeviceManager::record(int i) const
{
    static DevModelInfo empty = [] {
        DevModelInfo r;
        r.clear();
        return r;
    }();
    return i >= 0 && i < kMaxRecords ? m_records[i] : empty;
}
