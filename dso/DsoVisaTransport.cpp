/*
 * Finds an instrument through a VISA runtime and exchanges commands, replies and binary blocks
 * with it. connect closes any earlier session, loads the first usable runtime, opens the resource
 * manager and tries resources until one is accepted; only then is m_instrument set for the
 * transfers. Reads are sliced by m_timeoutMs, so that field has to follow the session's time-out
 * attribute. m_state feeds errorText: 0 is no error, 1 no matching instrument or a write refused
 * by the interrupt, 2 no runtime or resource manager.
 */
#include "dso/DsoVisaTransport.h"

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstring>

namespace DsoStackV2 {

namespace {

// Each list ends with a null pointer at which the loops stop. This one holds nothing else, so the
// automatic row yields no file name.
const char *const kNone[] = {nullptr};
const char *const kNi[] = {"nivisa64.dll", "visa64.dll", nullptr};
const char *const kKeysight[] = {"ktvisa32.dll", "ktvisa64.dll", nullptr};
const char *const kAgilent[] = {"agvisa32.dll", "AGVISA32.DLL", nullptr};
const char *const kTek[] = {"tkvisa32.dll", "tkVISA64.dll", nullptr};
const char *const kRs[] = {"RsVisa32.dll", "RsVisa64.dll", nullptr};
const char *const kGeneric[] = {"visa32.dll", "visa64.dll", nullptr};

// There are seven rows, a number that visaRuntimeChoices, firstVisaFile and firstInstalledVisaFile
// repeat as a literal, so adding a row means changing all three.
const VisaRuntimeChoice kChoices[] = {
    {"Automatic (brand default)", kNone},
    {"NI-VISA", kNi},
    {"Keysight IO Libraries", kKeysight},
    {"Agilent VISA (legacy)", kAgilent},
    {"Tektronix VISA", kTek},
    {"Rohde & Schwarz VISA", kRs},
    {"Generic (visa32.dll)", kGeneric},
};

QString hex(ViStatus status)
{
    return QString::number(quint32(status), 16);
}

void note(const QString &context, const QString &text)
{
    DsoCommandLog::instance().logNote(context, text);
}


} // namespace

const VisaRuntimeChoice *visaRuntimeChoices(int *count)
{
    if (count)
        *count = 7;
    return kChoices;
}

QString firstVisaFile(int row)
{
    if (row < 0 || row >= 7 || !kChoices[row].files[0])
        return QString();
    return QString::fromLatin1(kChoices[row].files[0]);
}

QString firstInstalledVisaFile(int row)
{
    if (row < 0 || row >= 7)
        return QString();
    // Each name is test-loaded in the same search order as VisaLibrary::load, own folder first and
    // then the bare name, and released at once. The result is the name from the list, not the path
    // of the library found.
    for (const char *const *f = kChoices[row].files; *f; ++f) {
        const QString name = QString::fromLatin1(*f).trimmed();
        if (name.isEmpty())
            continue;
        const bool ok = isBareLibraryName(name) && [&]() {
            const QString own = visaLibraryFolder() + QLatin1Char('/') + visaPlatformFileName(name);
            QLibrary lib(QFile::exists(own) ? own : visaPlatformFileName(name));
            const bool loaded = lib.load();
            if (loaded)
                lib.unload();
            return loaded;
        }();
        if (ok)
            return name;
    }
    return QString();
}

// The user's runtime comes first. Duplicates are compared without regard to case, so a user entry
// VISA32.DLL keeps a brand's visa32.dll from being tried a second time.
QStringList visaCandidatesForBrand(int brandId)
{
    QStringList list;
    const QString user = userVisaLibrary(brandId);
    if (!user.isEmpty())
        list << user;
    if (const DsoBrandInfo *b = dsoBrandInfo(brandId)) {
        for (const char *const *f = b->visaLibraries; *f; ++f) {
            const QString name = QString::fromLatin1(*f);
            if (!list.contains(name, Qt::CaseInsensitive))
                list << name;
        }
    }
    return list;
}

VisaTransport::VisaTransport(int brandId) : VisaTransport(brandId, visaCandidatesForBrand(brandId)) {}

VisaTransport::VisaTransport(int brandId, const QStringList &candidates) : m_candidates(candidates)
{
    const DsoBrandInfo *b = dsoBrandInfo(brandId);
    m_scanSerialAfterUsb = b && b->scanSerialAfterUsb;
}

VisaTransport::~VisaTransport()
{
    close();
}

bool VisaTransport::loadVisaLibrary()
{
    // close() does not unload the runtime, so one loaded by an earlier connect is reused and the
    // candidates are not searched again.
    if (m_lib.isLoaded() && m_lib.hasCore())
        return true;
    for (const QString &c : m_candidates) {
        const QString name = c.trimmed();
        if (name.isEmpty())
            continue;
        if (!isBareLibraryName(name)) {
            note(QStringLiteral("(visa)"), QStringLiteral("VISA runtime \"%1\" refused: only a file name is accepted").arg(name));
            continue;
        }
        if (m_lib.load(name))
            return true;
    }
    m_lib.unload();
    return false;
}

bool VisaTransport::prepareVisa()
{
    if (!loadVisaLibrary()) {
        note(QStringLiteral("(visa)"), QStringLiteral("no VISA runtime loaded, tried: %1").arg(m_candidates.join(QStringLiteral(", "))));
        m_state = 2;
        return false;
    }
    note(QStringLiteral("(visa)"), QStringLiteral("using %1").arg(m_lib.fileName));
    if (m_managerOpen)
        return true;
    ViSession rm = 0;
    m_lastStatus = m_lib.viOpenDefaultRM(&rm);
    // VISA status codes below zero are errors, while positive ones are successes with extra
    // information, hence the tests for < 0 instead of != 0.
    if (m_lastStatus < 0) {
        m_state = 2;
        m_manager = 0;
        return false;
    }
    m_manager = rm;
    m_managerOpen = true;
    return true;
}

bool VisaTransport::connect(const DsoResource &resource, const IIdnMatcher *matcher)
{
    m_interrupt->clear();
    DsoActivity::instance().setStage(QStringLiteral("connect"), m_interrupt);
    // This also closes the old resource manager, so prepareVisa opens a new one for each connect.
    // It must come before prepareVisa, or the manager just opened would be lost.
    close();
    m_scanned.clear();
    m_state = 0;
    if (!prepareVisa())
        return false;
    bool ok = false;
    switch (resource.kind) {
    case Usb:
        ok = scanUsb(matcher);
        if (!ok && m_scanSerialAfterUsb)
            ok = scanSerialResources(matcher);
        break;
    case TcpipInstr:
    case TcpipSocket:
    case Serial: {
        const QString rs = dsoResourceString(resource);
        if (!rs.isEmpty())
            ok = openAndIdentify(rs, matcher);
        break;
    }
    default:
        break;
    }
    if (ok) {
        note(m_resourceName, QStringLiteral("connected via %1").arg(m_lib.fileName));
        m_state = 0;
        return true;
    }
    m_state = 1;
    note(QStringLiteral("(open)"), QStringLiteral("no matching instrument; scanned %1").arg(m_scanned.size()));
    if (m_instrument) {
        m_lib.viClose(m_instrument);
        m_instrument = 0;
    }
    return false;
}

bool VisaTransport::scanUsb(const IIdnMatcher *matcher)
{
    if (!m_managerOpen || !m_lib.viFindRsrc) {
        note(QStringLiteral("(scan)"), QStringLiteral("viFindRsrc unavailable or no resource manager - USB scan skipped"));
        return false;
    }
    // In a VISA search expression ?* matches any run of characters, so this finds names that begin
    // with USB and end with INSTR.
    const char pattern[] = "USB?*INSTR";
    char desc[512];
    std::memset(desc, 0, sizeof desc);
    ViSession list = 0;
    ViUInt32 count = 0;
    m_lastStatus = m_lib.viFindRsrc(m_manager, pattern, &list, &count, desc);
    note(QStringLiteral("(scan)"), QStringLiteral("viFindRsrc(\"%1\") status=0x%2 found=%3")
                                        .arg(QLatin1String(pattern), hex(m_lastStatus)).arg(count));
    bool found = false;
    if (m_lastStatus >= 0 && count != 0) {
        // viFindRsrc has already delivered the first name, so each pass tries desc and then
        // fetches the next one. With a count of 3 and no match, viFindNext is called twice.
        for (ViUInt32 i = 0; i < count; ++i) {
            desc[sizeof desc - 1] = 0;
            const QString rs = QString::fromLatin1(desc).trimmed();
            if (!rs.isEmpty() && openAndIdentify(rs, matcher)) {
                found = true;
                break;
            }
            std::memset(desc, 0, sizeof desc);
            if (i + 1 < count && m_lib.viFindNext(list, desc) < 0)
                break;
        }
    }
    if (list)
        m_lib.viClose(list);
    return found;
}

bool VisaTransport::scanSerialResources(const IIdnMatcher *matcher)
{
    for (int n = 1; n <= 255; ++n) {
        // Tested for each port, because one that opens but stays silent can cost four read
        // time-outs in openAndIdentify: two spellings of the query, in two rounds.
        if (interrupted())
            return false;
        if (openAndIdentify(QStringLiteral("ASRL%1::INSTR").arg(n), matcher))
            return true;
    }
    return false;
}

// Opens one resource and keeps it only if its reply is accepted. A rejected session is closed
// here, so a scan holds no more than one candidate open at a time.
bool VisaTransport::openAndIdentify(const QString &resource, const IIdnMatcher *matcher)
{
    ViSession session = 0;
    const QByteArray name = resource.toLatin1();
    m_lastStatus = m_lib.viOpen(m_manager, name.constData(), 0, 0, &session);
    if (m_lastStatus < 0) {
        note(resource, QStringLiteral("viOpen failed, status=0x%1").arg(hex(m_lastStatus)));
        return false;
    }
    if (m_lib.viSetAttribute)
        m_lib.viSetAttribute(session, kViAttrTmoValue, kOpenTimeoutMs);
    // readSliced waits by this value and writes it back to the session, so it is set together with
    // the attribute.
    m_timeoutMs = kOpenTimeoutMs;
    // The clear discards output left from an earlier exchange, which could otherwise be read as
    // the identity.
    if (m_lib.viClear)
        m_lib.viClear(session);
    QString reply = queryIdentity(session);
    if (reply.isEmpty()) {
        note(resource, QStringLiteral("*IDN? no answer, clearing and retrying once"));
        if (m_lib.viClear)
            m_lib.viClear(session);
        reply = queryIdentity(session);
    }
    // Without a matcher even a silent instrument is accepted; with one, an empty reply is rejected
    // without asking it.
    const bool accepted = !matcher || (!reply.isEmpty() && matcher->matches(reply));
    // Rejected resources are recorded too, since errorText counts this list. A resource that
    // viOpen could not open is not in it.
    m_scanned.append({resource, reply, accepted});
    note(resource, QStringLiteral("*IDN? -> \"%1\"  (%2)").arg(reply, accepted ? QStringLiteral("accepted") : QStringLiteral("rejected")));
    if (!accepted) {
        m_lib.viClose(session);
        return false;
    }
    m_instrument = session;
    m_resourceName = resource;
    m_identity = reply;
    return true;
}

QString VisaTransport::queryIdentity(ViSession session)
{
    // The query goes out with a line feed first. The form without one follows when the write or
    // read fails or the reply is blank.
    static const char *const kVariants[] = {"*idn?\n", "*idn?"};
    for (const char *q : kVariants) {
        ViUInt32 written = 0;
        m_lastStatus = m_lib.viWrite(session, reinterpret_cast<const unsigned char *>(q), ViUInt32(std::strlen(q)), &written);
        if (m_lastStatus < 0)
            continue;
        unsigned char buf[4096];
        std::memset(buf, 0, sizeof buf);
        ViUInt32 got = 0;
        if (m_lib.viSetAttribute)
            m_lib.viSetAttribute(session, kViAttrTermcharEn, 1);
        m_lastStatus = readSliced(session, buf, 4095, &got);
        if (m_lastStatus < 0)
            continue;
        got = qMin<ViUInt32>(got, 4095);
        buf[got] = 0;
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(buf), int(got)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

ViStatus VisaTransport::readSliced(ViSession session, unsigned char *buffer, ViUInt32 count, ViUInt32 *got)
{
    return m_lib.readSliced(session, buffer, count, got, m_timeoutMs, *m_interrupt);
}

// Sends the command as given, up to its terminating zero. No line ending is added, so a caller
// whose instrument needs one must include it.
bool VisaTransport::write(const char *command)
{
    if (!isOpen() || !command)
        return false;
    if (interrupted()) {
        m_state = 1;
        return false;
    }
    DsoCommandLog::instance().logCommand(m_resourceName, command);
    DsoActivityScope scope(m_resourceName, QString(), QString::fromLatin1(command).trimmed(), m_interrupt);
    ViUInt32 written = 0;
    m_lastStatus = m_lib.viWrite(m_instrument, reinterpret_cast<const unsigned char *>(command), ViUInt32(std::strlen(command)), &written);
    if (m_lastStatus < 0) {
        note(m_resourceName, QStringLiteral("viWrite failed, status=0x%1").arg(hex(m_lastStatus)));
        scope.setResult(false, QStringLiteral("viWrite 0x%1").arg(hex(m_lastStatus)));
        return false;
    }
    scope.setResult(true, QStringLiteral("sent"));
    return true;
}

// Returns the length without the closing zero, or -1. One byte of the buffer is reserved for that
// zero, so a size of 100 reads at most 99 bytes. After -1 the buffer may hold part of a reply
// without a terminator and must not be used as text.
int VisaTransport::readReply(char *buffer, int size)
{
    if (!isOpen() || !buffer || size < 2 || interrupted())
        return -1;
    DsoActivityScope scope(m_resourceName, QString(), QStringLiteral("(reading reply)"), m_interrupt);
    // A reply ends at its line feed on the sessions that have no END mark
    // (raw sockets, serial lines); a binary block does not (readBytes).
    if (m_lib.viSetAttribute)
        m_lib.viSetAttribute(m_instrument, kViAttrTermcharEn, 1);
    ViUInt32 got = 0;
    m_lastStatus = readSliced(m_instrument, reinterpret_cast<unsigned char *>(buffer), ViUInt32(size - 1), &got);
    if (m_lastStatus < 0) {
        scope.setResult(false, QStringLiteral("viRead 0x%1").arg(hex(m_lastStatus)));
        return -1;
    }
    scope.setResult(true, QStringLiteral("%1 bytes").arg(got));
    const int n = int(qMin<ViUInt32>(got, ViUInt32(size - 1)));
    buffer[n] = 0;
    return n;
}

int VisaTransport::query(const char *command, char *buffer, int size)
{
    // After a failed write no reply is coming, so a read would only wait out its time-out.
    if (!write(command))
        return -1;
    return readReply(buffer, size);
}

int VisaTransport::readBytes(char *buffer, int count)
{
    if (!isOpen() || !buffer || count < 1 || interrupted())
        return -1;
    DsoActivityScope scope(m_resourceName, QString(), QStringLiteral("(reading %1 bytes of waveform)").arg(count), m_interrupt);
    // The terminator is switched off because a sample byte of value 10 equals the line feed and
    // would cut the block short.
    if (m_lib.viSetAttribute)
        m_lib.viSetAttribute(m_instrument, kViAttrTermcharEn, 0);
    ViUInt32 got = 0;
    m_lastStatus = readSliced(m_instrument, reinterpret_cast<unsigned char *>(buffer), ViUInt32(count), &got);
    if (m_lastStatus < 0) {
        scope.setResult(false, QStringLiteral("viRead 0x%1").arg(hex(m_lastStatus)));
        return -1;
    }
    scope.setResult(true, QStringLiteral("%1 bytes").arg(got));
    // Blocks of 31 bytes or fewer are returned to the caller but not logged as data.
    if (got > 31)
        DsoCommandLog::instance().logData(m_resourceName, buffer, int(got));
    return int(got);
}

// A device clear drops the unread rest of a reply, so that the next query does not receive it as
// its own answer.
void VisaTransport::resync()
{
    if (isOpen() && m_lib.viClear) {
        m_lib.viClear(m_instrument);
        note(m_resourceName, QStringLiteral("viClear (resync)"));
    }
}

int VisaTransport::setTimeout(int ms)
{
    if (!isOpen() || !m_lib.viSetAttribute || ms <= 0)
        return 0;
    m_lib.viSetAttribute(m_instrument, kViAttrTmoValue, ViAttrState(ms));
    // The old value goes back to the caller for restoring: with 3000 in force, setTimeout(500)
    // returns 3000 and setTimeout(3000) undoes the change.
    const int previous = m_timeoutMs;
    m_timeoutMs = ms;
    return previous;
}

// The instrument is closed before the manager, since closing a VISA resource manager also closes
// the sessions opened through it. m_state and m_scanned are left alone, so errorText still gives
// its answer afterwards. A repeated call finds the handles zeroed and closes nothing twice.
void VisaTransport::close()
{
    if (m_instrument && m_lib.viClose)
        m_lib.viClose(m_instrument);
    if (m_managerOpen && m_lib.viClose)
        m_lib.viClose(m_manager);
    m_instrument = 0;
    m_manager = 0;
    m_managerOpen = false;
    m_resourceName.clear();
    m_identity.clear();
}

QString VisaTransport::errorText() const
{
    switch (m_state) {
    case 1:
        return m_scanned.isEmpty() ? QStringLiteral("Can not find the DSO")
                                   : QStringLiteral("Found %1 instrument(s), none matched this brand").arg(m_scanned.size());
    case 2:
        return QStringLiteral("Can not find the VISA");
    default:
        return QString();
    }
}

} // namespace DsoStackV2
