// The packet decoder: one bus segment of the transport core into a packet
// row, the SMBus/I2C binding fields, the MCTP transport header and the PEC,
// the reassembly of messages across packets into message rows, and the
// endpoints learned from ENTDAA rounds.

#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpNames.h"
#include "pa/modules/mctp/MctpSpdm.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::mctp {

using namespace common::i3c;

namespace {

QString hex2(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar c[2] = {QLatin1Char(digits[(v >> 4) & 15]), QLatin1Char(digits[v & 15])};
    return QString(c, 2);
}
QString hex1(int v) { return QString(QLatin1Char("0123456789ABCDEF"[v & 15])); }

// Up to `limit` bytes as "HH " each, then "..." when more than `more` remain.
QString byteText(const quint8 *b, int n, int limit, int more)
{
    static const char digits[] = "0123456789ABCDEF";
    QChar out[3 * 16 + 3];
    int k = 0;
    for (int i = 0; i < n && i < limit && i < 16; ++i) {
        out[k++] = QLatin1Char(digits[b[i] >> 4]);
        out[k++] = QLatin1Char(digits[b[i] & 15]);
        out[k++] = QLatin1Char(' ');
    }
    if (n > more)
        for (int i = 0; i < 3; ++i)
            out[k++] = QLatin1Char('.');
    return QString(out, k);
}

bool reservedDynamicAddress(int d)
{
    switch (d) {
    case 0x3E: case 0x5E: case 0x6E: case 0x76: case 0x7A: case 0x7C: case 0x7E: case 0x7F:
        return true;
    default:
        return d <= 0x07;
    }
}

} // namespace

cPAMCTP_FWData::cPAMCTP_FWData(PAModuleCtx *ctx, int columnCount) : cPAMctpI3cCore_FWData(ctx, columnCount)
{
    std::memset(m_configured, 0, sizeof(m_configured));
    std::memset(m_learned, 0, sizeof(m_learned));
    std::memset(m_effective, 0, sizeof(m_effective));
    std::memset(m_configuredClass, 0, sizeof(m_configuredClass));
}

cPAMCTP_FWData::~cPAMCTP_FWData() = default;

void cPAMCTP_FWData::InstallAddressTables(const quint8 listed[256], const quint8 endpoints[128],
                                          const quint8 classes[128])
{
    QMutexLocker lock(&m_tableLock);
    std::memcpy(m_addressTable, listed, 128);
    std::memset(m_addressTable + 128, 0, 128);
    std::memcpy(m_configured, endpoints, 128);
    std::memcpy(m_configuredClass, classes, 128);
    for (int a = 0; a < 128; ++a)
        m_effective[a] = classes[a] ? classes[a] : (m_learned[a] ? 1 : 0);
}

MctpAddressTables cPAMCTP_FWData::AddressTables() const
{
    MctpAddressTables t;
    QMutexLocker lock(&m_tableLock);
    std::memcpy(t.listed, m_addressTable, 256);
    std::memcpy(t.configured, m_configured, 128);
    std::memcpy(t.learned, m_learned, 128);
    std::memcpy(t.effective, m_effective, 128);
    std::memcpy(t.configuredClass, m_configuredClass, 128);
    return t;
}

SpdmSizeState cPAMCTP_FWData::SpdmSizes() const
{
    QMutexLocker lock(&m_spdmLock);
    return m_spdm;
}

void cPAMCTP_FWData::ResetMessages()
{
    m_messages.clear();
    m_expanded.clear();
    m_messageNumber = 0;
}

bool cPAMCTP_FWData::ToggleExpandedRow(qint64 row)
{
    if (m_expanded.remove(row))
        return false;
    m_expanded.insert(row);
    return true;
}

void cPAMCTP_FWData::StartCapture(int bytes, bool trace)
{
    auto *param = m_ctx ? static_cast<cMCTPParam *>(m_ctx->param) : nullptr;
    ResetCore(bytes, trace, param ? param->Field(MctpParamField::StartupMode) : 0);
    {
        QMutexLocker lock(&m_tableLock);
        std::memset(m_learned, 0, sizeof(m_learned));
    }
    // The messages and their numbering start afresh; the rows the detail
    // view shows expanded are the page's (GUI thread).
    m_messages.clear();
    m_messageNumber = 0;
    if (m_ctx && m_ctx->stat2)
        m_ctx->stat2->ResetTree();
    ApplyMctpAddressClasses(m_ctx);
    WriteDefaultMctpOemFile();
    QMutexLocker spdmLock(&m_spdmLock);
    m_spdm = SpdmSizeState();
    if (param) {
        const qint32 s = param->Field(MctpParamField::SpdmS), h = param->Field(MctpParamField::SpdmH);
        const qint32 a = param->Field(MctpParamField::SpdmA), e = param->Field(MctpParamField::SpdmE);
        m_spdm.s = (s >= 1 && s <= 512) ? s : 256;
        m_spdm.h = (h >= 1 && h <= 15) ? h : 2;
        m_spdm.a = (a >= 0 && a <= 15) ? a : 1;
        m_spdm.e = (e >= 0 && e <= 15) ? e : 1;
    }
    m_spdm.measurementSummary = 1;
}

void cPAMCTP_FWData::restoreClass(int a)
{
    m_learned[a] = 0;
    m_effective[a] = m_configuredClass[a];
}

void cPAMCTP_FWData::EmitFrame()
{
    I3cFrameBuffer &f = m_lane;
    if (!IsFrameWorthRow(f)) {
        f.Init();
        return;
    }
    {
        // The tables are replaced by the settings (GUI thread) under this lock.
        QMutexLocker lock(&m_tableLock);
        decodeSegment();
    }
    m_row.ClearColumns();
    if (m_evRestart)
        f.Clear();
    else
        f.Init();
}

void cPAMCTP_FWData::decodeSegment()
{
    I3cFrameBuffer &f = m_lane;
    const int mode = m_mode;
    auto cell = [&](MctpPacketField field) { return MctpPacketCell(mode, field); };
    auto setCell = [&](MctpPacketField field, const QVariant &v) {
        const int c = cell(field);
        if (c >= 0)
            m_row.cells[c] = v;
    };

    // 1. Entry.
    bool stopped = false;
    for (int s = 0; s < f.symbolCount; ++s)
        if (f.symbols[s] == I3cSymStop)
            stopped = true;
    if (f.kind == I3cWaitCcc)
        f.kind = I3cBroadcast;
    const int n = f.valueCount;
    quint8 B[I3cFrameBuffer::MaxValues];
    for (int i = 0; i < n; ++i)
        B[i] = quint8(f.values[i]);

    // 2. Symbol walk.
    m_row.time = 0;
    bool marked = false;
    int Z = 0, header = 0;
    QString saddr;
    int vi = 0;
    for (int s = 0; s < f.symbolCount; ++s) {
        const bool hasValue = vi < n && f.valueSym[vi] == s;
        const int value = hasValue ? f.values[vi] : 0;
        if (hasValue)
            ++vi;
        switch (f.symbols[s]) {
        case I3cSymStart:
        case I3cSymRestart:
            m_row.time = f.times[s];
            break;
        case I3cSymAddress: {
            Z = (value >> 1) & 0x7F;
            if (!(mode == 1 && Z == 0x7E)) {
                if (m_addressTable[Z])
                    marked = true;
                else if (!marked && (m_configured[Z] || m_learned[Z]))
                    marked = true;
            }
            if (marked && mode == 2)
                f.kind = I3cI2cStatic;
            saddr = hex2(Z) + QLatin1Char('(') + ((value & 1) ? QStringLiteral("Rd") : QStringLiteral("Wr")) +
                    QLatin1Char(')');
            setCell(MctpPacketField::SAddr, saddr);
            ++header;
            break;
        }
        case I3cSymCcc:
            ++header;
            break;
        default:
            break;
        }
    }

    // 3. CCC segments, class overrides, IBIs.
    const bool cccData = mode == 1 && f.restartCount >= 1 && f.cccCode >= 0 && f.cccCode <= 254 &&
                         (f.kind == I3cBroadcast || f.kind == I3cDirect);
    if (mode == 1 && cccData && f.kind == I3cDirect && f.cccCode == 0x86 && m_learned[Z])
        restoreClass(Z);
    if (marked) {
        if (m_effective[Z] == 1 && f.kind == I3cI2cStatic)
            f.kind = I3cPrivate;
        else if (m_effective[Z] == 2 && f.kind >= I3cBroadcast && f.kind <= I3cEntdaa && !cccData)
            f.kind = I3cI2cStatic;
    }
    if (mode == 1 && marked && f.restartCount == 0 && (f.kind == I3cPrivate || f.kind == I3cI2cStatic) && n >= 2 &&
        (B[0] & 1) && B[1] == 0xAE)
        f.kind = I3cIbi;
    if (f.kind == I3cEntdaa && f.restartCount > 0)
        ++m_entdaaRound;
    QString W;
    if (f.cccCode != -1 && f.restartCount == 0) {
        if (f.cccCode == 0x06 && mode == 1) {
            for (int a = 0; a < 128; ++a)
                if (m_learned[a])
                    restoreClass(a);
        }
        W = CccNameWithCode(f.cccCode);
        if (mode == 2)
            setCell(MctpPacketField::CC, W);
    }
    m_row.flags = quint8(RowKindOfState(f.kind) | (m_pendingMark ? 0x80 : 0));
    m_pendingMark = 0;

    // 4. ENTDAA round; the segment's errors.
    quint8 round[9];
    const bool isRound = f.cccCode == 0x07 && DecodeEntdaaRound(f, round);
    if (isRound) {
        const int D = round[8] >> 1;
        if (mode == 1 && round[7] == 0xCC && !f.HasError(I3cErrTe3) && AddressParityOk(round[8]) &&
            IsValidI3cDynamicAddress(D)) {
            m_learned[D] = 1;
            if (m_effective[D] == 0)
                m_effective[D] = 1;
        }
        if (!reservedDynamicAddress(D) && !f.HasError(I3cErrTe3))
            StoreEntdaaDevice(D, round);
        CheckEntdaaAddressParity(f, round);
    }
    CheckHdrDdrFrame(f);
    QStringList errorNames;
    for (int i = 0; i < f.distinctErrors; ++i) {
        const QString name = MctpI3cErrorName(f.errorOrder[i]);
        if (!name.isEmpty())
            errorNames << name;
    }
    const QString V = errorNames.join(QLatin1Char(','));

    // 5. MCTP packet.
    int segType = -1;
    bool bodySet = false;
    const bool mctp = marked && !cccData && n >= 1;
    if (mctp) {
        const int o = f.kind == I3cI2cStatic ? 3 : 0;
        if (f.kind == I3cI2cStatic && n > 3 && mode == 2) {
            setCell(MctpPacketField::CC, hex2(B[1]));
            QString bc = hex2(B[2]);
            if (n != B[2] + 4)
                bc += QStringLiteral("! (exp ") + hex2(n - 4) + QStringLiteral("h)");
            setCell(MctpPacketField::BC, bc);
            setCell(MctpPacketField::SSA, hex2(B[3] >> 1) + QLatin1Char('(') +
                                              ((B[3] & 1) ? QStringLiteral("MCTP") : QStringLiteral("!MCTP")) +
                                              QLatin1Char(')'));
        }
        const quint8 computed = n >= 2 ? common::SmbusPec(B, n - 1) : 0;
        const bool pecGood = n < 2 || B[n - 1] == computed;
        if (n > o + 5 && f.kind != I3cIbi) {
            const quint8 *H = B + o + 1;
            setCell(MctpPacketField::HeaderVer,
                    hex1(H[0] & 0x0F) + ((H[0] & 0x0F) == 1 ? QString() : QStringLiteral(" (invalid!)")));
            setCell(MctpPacketField::DEID, MctpEidText(H[1], true));
            setCell(MctpPacketField::SEID, MctpEidText(H[2], false));
            const int F = H[3];
            const int som = (F >> 7) & 1, eom = (F >> 6) & 1, seq = (F >> 4) & 3, to = (F >> 3) & 1, tag = F & 7;
            setCell(MctpPacketField::SOM, hex1(som));
            setCell(MctpPacketField::EOM, hex1(eom));
            setCell(MctpPacketField::Seq, hex1(seq));
            setCell(MctpPacketField::TO, hex1(to));
            setCell(MctpPacketField::Tag, hex1(tag));
            const quint32 key = quint32(H[1]) << 16 | quint32(H[2]) << 8 | quint32(to << 3 | tag);
            const int last = n - 1;   // the PEC's place: the body ends before it
            auto range = [&](int from) {
                return from < last ? QByteArray(reinterpret_cast<const char *>(B + from), last - from) : QByteArray();
            };
            MctpMessageEntry *entry = nullptr;
            if (som) {
                const int typeByte = B[o + 5];
                setCell(MctpPacketField::IC, hex1(typeByte >> 7));
                MctpMessageEntry &e = m_messages[key];
                e = MctpMessageEntry();
                e.type = typeByte & 0x7F;
                e.bytes = range(o + 6);
                e.startTime = m_row.time;
                if (!e.bytes.isEmpty()) {
                    const MctpCommand c = MctpCommandSummary(
                        e.type, reinterpret_cast<const quint8 *>(e.bytes.constData()), e.bytes.size());
                    e.commandKey = c.key;
                    e.summary = c.name;
                }
                e.lastSequence = seq;
                e.pecError = pecGood ? 0 : 1;
                e.ic = quint8(typeByte >> 7);
                segType = e.type;
                entry = &e;
            } else {
                auto it = m_messages.find(key);
                if (it == m_messages.end()) {
                    MctpMessageEntry &e = m_messages[key];
                    e.type = -1;
                    e.bytes = range(o + 5);
                    e.startTime = m_row.time;
                    e.lastSequence = seq;
                    e.pecError = pecGood ? 0 : 1;
                    e.noSom = 1;
                    entry = &e;
                } else {
                    MctpMessageEntry &e = *it;
                    segType = e.type;
                    if (e.lastSequence >= 0 && seq != (e.lastSequence + 1) % 4)
                        e.sequenceError = 1;
                    e.lastSequence = seq;
                    if (!pecGood)
                        e.pecError = 1;
                    e.bytes += range(o + 5);
                    entry = &e;
                }
            }
            if (eom && entry) {
                completeMessage(*entry, n >= 1 ? B[n - 1] : 0, computed, m_row.time);
                m_messages.remove(key);
            }
            const int p = som ? o + 6 : o + 5;
            const int count = qMax(0, last - p);
            setCell(MctpPacketField::MsgBody, byteText(B + p, count, 8, 8));
            bodySet = true;
        }
    }

    // 7. The raw cell: the transfer record and the endpoint flag.
    QByteArray raw = BuildTransferRecord(f);
    const int a0 = n >= 1 ? (B[0] >> 1) & 0x7F : 0;
    raw.append(char((n >= 1 && (m_configured[a0] || m_learned[a0])) ? 1 : 0));
    setCell(MctpPacketField::Raw, raw);

    // 8. The body of other rows.
    if (!bodySet) {
        if (isRound) {
            setCell(MctpPacketField::MsgBody, byteText(round, 8, 8, 0));
        } else {
            const int from = qMin(header, n);
            setCell(MctpPacketField::MsgBody, byteText(B + from, n - from, 9, 8));
        }
    }

    // 9. Type.
    QString typeText;
    if (f.kind == I3cIbi) {
        typeText = marked ? QStringLiteral("MCTP IBI") : QStringLiteral("IBI");
    } else if (!marked || cccData) {
        typeText = f.kind == I3cI2cStatic ? QStringLiteral("I2C (Static)") : I3cStateName(f.kind);
    } else {
        typeText = MctpPacketTypeText(segType);
        if (typeText.isEmpty())
            typeText = f.kind == I3cI2cStatic ? QStringLiteral("MCTP (I2C)") : QStringLiteral("MCTP (I3C)");
    }
    if ((f.kind == I3cBroadcast || f.kind == I3cDirect || f.kind == I3cEntdaa) && !W.isEmpty())
        typeText += QLatin1Char(' ') + W;
    const bool laterCccSegment =
        f.restartCount >= 1 && ((f.kind == I3cDirect && f.cccCode >= 0 && f.cccCode <= 254) ||
                                (f.kind == I3cEntdaa && f.cccCode == 0x07));
    if (!(mode == 1 && laterCccSegment))
        setCell(MctpPacketField::Type, typeText);

    // 10. Errors.
    if (!V.isEmpty()) {
        const int c = cell(MctpPacketField::MsgBody);
        const QString body = m_row.cells[c].toString();
        m_row.cells[c] = body + (body.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('[') + V +
                         QLatin1Char(']');
    }

    // 11. Emission.
    if (mode == 1 && f.kind == I3cBroadcast && !stopped)
        return;
    PAReportRecord &row = BeginRow();
    row.time = m_row.time;
    row.flags = m_row.flags;
    row.cells = std::move(m_row.cells);
    EndRow(row);
    if (auto *stat = m_ctx ? static_cast<cMCTPStat *>(m_ctx->stat) : nullptr; stat && RowStore()) {
        int address = -1;
        bool ok = false;
        const int paren = saddr.indexOf(QLatin1Char('('));
        if (paren > 0) {
            address = saddr.left(paren).toInt(&ok, 16);
            if (!ok)
                address = -1;
        }
        const qint64 rows = RowCount();
        stat->AddPacket(f.kind, address, saddr.endsWith(QStringLiteral("(Rd)")), n, qint32(rows > 0 ? rows - 1 : 0),
                        mctp, mctp ? segType : -1, MctpTypeBaseText(typeText));
    }
}

void cPAMCTP_FWData::completeMessage(MctpMessageEntry &e, int pecReceived, int pecComputed, qint64 time)
{
    const int L = e.bytes.size();
    const auto *body = reinterpret_cast<const quint8 *>(e.bytes.constData());
    // SPDM sizes follow the algorithms negotiated. The detail view copies
    // them on the GUI thread, so they change under their own lock (the
    // table lock is held here while the segment is decoded).
    if (e.type == 5 && L >= 2) {
        const int code = body[1];
        QMutexLocker lock(&m_spdmLock);
        if (code == 0xE3 || code == 0x63)
            UpdateSpdmSizes(body, L, code, m_spdm);
        else if (code == 0x83)
            m_spdm.measurementSummary = (L > 3 && body[3] != 0) ? 1 : 0;
    }
    QString typeText;
    if (e.noSom) {
        typeText = QStringLiteral("Unknown(no SOM)");
    } else {
        QString name = MctpMessageTypeName(e.type);
        if (e.type == 0)
            name = QStringLiteral("Control");
        typeText = name + QLatin1Char('(') + hex2(e.type) + QLatin1Char(')');
    }
    if (e.sequenceError)
        typeText += QStringLiteral("  [SEQ!]");
    QString pec;
    if (!e.pecError)
        pec = hex2(pecReceived) + QLatin1Char('h');
    else if (pecComputed == pecReceived)
        pec = hex2(pecReceived) + QStringLiteral("h BAD (earlier pkt)");
    else
        pec = hex2(pecReceived) + QStringLiteral("h (exp ") + hex2(pecComputed) + QStringLiteral("h) BAD");
    // The message record: kind 3, the length's low byte, four zero bytes, the message.
    QByteArray record;
    const int len = L + (e.noSom ? 0 : 1);
    record.reserve(6 + len);
    record.append(char(3));
    record.append(char(len & 0xFF));
    record.append(4, '\0');
    if (!e.noSom)
        record.append(char((e.ic << 7) | (e.type & 0x7F)));
    record.append(e.bytes);

    PARowStore *second = SecondStore();
    const qint64 number = m_messageNumber++;
    if (!second || second == RowStore())
        return;
    m_messageRow.ClearColumns();
    m_messageRow.time = time;
    m_messageRow.cells[MctpMessageCell::MsgType] = typeText;
    m_messageRow.cells[MctpMessageCell::MsgBody] = byteText(body, L, 8, 8);
    m_messageRow.cells[MctpMessageCell::Pec] = pec;
    m_messageRow.cells[MctpMessageCell::Raw] = record;
    m_messageRow.cells[MctpMessageCell::RxPec] = pecReceived;
    m_messageRow.cells[MctpMessageCell::CalcPec] = pecComputed;
    m_messageRow.cells[MctpMessageCell::PecError] = int(e.pecError);
    m_messageRow.cells[MctpMessageCell::SeqError] = int(e.sequenceError);
    m_messageRow.cells[MctpMessageCell::Number] = number;
    m_messageRow.flags = (e.pecError || e.sequenceError) ? 7 : MctpMessageFlag(e.noSom ? -1 : e.type);
    AddRow2(m_messageRow);
    if (auto *stat = m_ctx ? static_cast<cMCTPStat *>(m_ctx->stat2) : nullptr) {
        const qint64 rows = RowCount2();
        const qint32 index = qint32(rows > 0 ? rows - 1 : 0);
        stat->AddMessage(e.noSom ? -1 : e.type, L, e.commandKey, e.summary, index);
        if (e.pecError)
            stat->AddPecError(e.noSom ? -1 : e.type, index);
    }
}

} // namespace pa::modules::mctp
