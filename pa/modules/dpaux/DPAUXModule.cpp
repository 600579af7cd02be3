#include "pa/modules/dpaux/DPAUXModule.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/common/ModuleKit.h"

#include <QMutexLocker>
#include <QModelIndex>

#include <cmath>
#include <cstring>

namespace pa::modules::dpaux {

namespace F = DPAUXParamField;
namespace FF = DPAUXFilterField;

const char *const kAuxRequestNames[8] = {"I2C Write",     "I2C Read",     "Write_Status_Update_Request",
                                         "MOT I2C Write", "MOT I2C Read", "MOT Write_Status_Update_Request",
                                         "Native Write",  "Native Read"};
const quint8 kAuxRequestCodes[8] = {0x00, 0x10, 0x20, 0x40, 0x50, 0x60, 0x08, 0x09};
const char *const kAuxNativeReplyNames[4] = {"AUX ACK", "AUX NACK", "AUX DEFER", "Reserved"};
const char *const kAuxI2cReplyNames[4] = {"I2C ACK", "I2C NACK", "I2C DEFER", "Reserved"};

namespace {

#define DP_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    DP_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0),
    DP_COL(2, 1, "SYNC", 85, 0),
    DP_COL(2, 1, "Command", 250, 0),
    DP_COL(2, 1, "Address", 80, 0),
    DP_COL(2, 1, "Len", 40, 0),
    DP_COL(2, 1, "Data", 300, 0),
    DP_COL(2, 1, "Description", 350, 0),
    DP_COL(2, 1, "Description2", 350, 0),
    DP_COL(2, 1, "Error", 50, 0),
    DP_COL(3, 4, "Raw data", 100, 1),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef DP_COL

const char *const kStatNames[11] = {"Native Aux Write",
                                    "Native Aux Read",
                                    "I2C Write",
                                    "I2C Read",
                                    "Write_Status_Update_Request",
                                    "MOT I2C Write",
                                    "MOT I2C Read",
                                    "MOT Write_Status_Update_Request",
                                    "Native Aux Reply",
                                    "I2C Reply",
                                    "Unknown"};

} // namespace

// ---- command texts ------------------------------------------------------------------------

QString DpAuxDurationText(quint64 x)
{
    double v;
    const char *unit;
    if (x >= 1000000000000ull) {
        v = double(x) / 1e12;
        unit = "s";
    } else if (x >= 1000000000ull) {
        v = double(x) / 1e9;
        unit = "ms";
    } else if (x >= 1000000ull) {
        v = double(x) / 1e6;
        unit = "us";
    } else if (x >= 1000ull) {
        v = double(x) / 1e3;
        unit = "ns";
    } else {
        return QString();
    }
    return QString::number(v, 'g', 6) + QLatin1String(unit);
}

QString DpAuxCommandText(int code, quint64 durationPs)
{
    if (code >= CmdI2cFirst && code < CmdNativeWrite)
        return QStringLiteral("%1 (%2)").arg(QLatin1String(kAuxRequestNames[code])).arg(kAuxRequestCodes[code] >> 4);
    if (code == CmdNativeWrite || code == CmdNativeRead)
        return QStringLiteral("%1 (%2)").arg(QLatin1String(kAuxRequestNames[code])).arg(kAuxRequestCodes[code]);
    if (code >= CmdUnknownFirst && code < CmdNativeReplyFirst)
        return QStringLiteral("Unknown (%1)").arg(code - CmdUnknownFirst);
    if (code >= CmdNativeReplyFirst && code < CmdI2cReplyFirst)
        return QLatin1String(kAuxNativeReplyNames[code - CmdNativeReplyFirst]);
    if (code >= CmdI2cReplyFirst && code < CmdWake)
        return QLatin1String(kAuxI2cReplyNames[code - CmdI2cReplyFirst]);
    switch (code) {
    case CmdWake: return QStringLiteral("AUX_PHY_WAKE Signal");
    case CmdWakeAck: return QStringLiteral("AUX_PHY_WAKE_ACK Signal");
    case CmdUnplug: return QStringLiteral("Hot Unplug Event");
    case CmdPlug: return QStringLiteral("Hot Plug/Re-plug Event");
    case CmdIrqHpd: return QStringLiteral("IRQ_HPD Event(%1)").arg(DpAuxDurationText(durationPs));
    default: return QString();
    }
}

int DpAuxCommandCodeOf(const QString &text)
{
    if (text.isEmpty())
        return -1;
    if (text.startsWith(QLatin1String("IRQ_HPD Event(")))
        return CmdIrqHpd;
    // Replies and events first: "Reserved" is both a native and an I2C name (the native one is taken).
    for (int code = CmdNativeReplyFirst; code < CmdIrqHpd; ++code)
        if (text == DpAuxCommandText(code))
            return code;
    for (int code = 0; code < CmdNativeReplyFirst; ++code)
        if (text == DpAuxCommandText(code))
            return code;
    return -1;
}

// ---- settings -----------------------------------------------------------------------------

cDP_AUXParam::cDP_AUXParam() { SetDefaults(); }

void cDP_AUXParam::SetDefaults()
{
    ResetBlob();
    m_data[PAParam::TraceFlag] = 1;
    PASetLE<quint16>(m_data, PAParam::ProbeThreshold, 1600);
    SetBitRate(1000000);
    SetField(F::Constant6, 6);
    const bool port = PortFlag();
    SetField(F::AuxChannel, port ? 15 : 0);
    PASetLE<quint16>(m_data, PAParam::ChannelMask, port ? 0x8001 : 0xFFFF);
    SetField(F::HpdChannel, 1);
    // The rate the settings dialog stores; without it a capture would have no time base.
    SetSampleRate(200000000);
}

void cDP_AUXParam::Validate()
{
    BoundField(F::AuxChannel, 0, 15, PortFlag() ? 15 : 0);
    BoundField(F::HpdChannel, 0, 15, 1);
    if (GetBitRate() == 0)
        SetBitRate(1000000);
}

bool cDP_AUXParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    return WritePortOption(buffer, PortFlag() ? 1 : 0);
}

void cDP_AUXParam::UpdateChannelMask()
{
    const int hpd = qBound(0, HpdChannel(), 15);
    if (PortFlag()) {
        PASetLE<quint16>(m_data, PAParam::ChannelMask, quint16((1u << hpd) | 0x8000u));
        SetField(F::AuxChannel, 15);
    } else {
        const int aux = qBound(0, Field(F::AuxChannel), 15);
        PASetLE<quint16>(m_data, PAParam::ChannelMask, quint16((1u << hpd) | (1u << aux)));
    }
}

DpcdVersionState cDP_AUXParam::VersionMasks() const
{
    const quint8 *v = VersionBlock();
    return DpcdVersionFromChoice(PAGetLE<quint32>(v, DpVersionField::DpIndex),
                                 PAGetLE<quint32>(v, DpVersionField::EdpSelected) != 0,
                                 PAGetLE<quint32>(v, DpVersionField::EdpIndex),
                                 PAGetLE<quint32>(v, DpVersionField::CodingIndex));
}

const quint8 *cDP_AUXParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(AuxChannel(), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(qBound(0, HpdChannel(), 15), nullptr);
    const quint64 rate = GetSampleRate();
    const quint32 bitRate = GetBitRate();
    // The firmware counts samples per Manchester symbol pair: 200 MHz at
    // 1 Mbit/s is 100 samples, so 50 and 25 below.
    const double perBit = bitRate ? double(rate) / double(bitRate) / 2.0 : 0.0;
    PASetLE<quint16>(m_fw, 109, quint16(quint64(perBit / 2 + 0.5) & 0xFFFF));
    PASetLE<quint16>(m_fw, 111, quint16(quint64(perBit / 4 + 0.5) & 0xFFFF));
    const quint64 units = rate * 400 / 1000000 / 256;
    PASetLE<quint32>(m_fw, 113, quint32(qBound<quint64>(1, units, 65535)));
    return m_fw;
}

qint32 cDP_AUXParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    const int n = HpdEnabled() ? 2 : 1;
    quint8 rec[2 * DPAUXLaBlockSize];
    std::memset(rec, 0, sizeof(rec));
    for (int k = 0; k < n; ++k) {
        quint8 *r = rec + k * DPAUXLaBlockSize;
        r[0] = 1;
        PASetLE<quint32>(r, 1, k ? 0x13021000u : 0x13020000u);
        PASetLE<quint32>(r, 5, 0x00543210u);
        PASetLE<quint32>(r, 9, 0x02664000u);
        r[129] = 1;
        PASetLE<quint16>(r, 130, 1);
        // The trace holds 13 lines (channels 0..12); the protocol port's
        // AUX arrives on the last of them, so a converted capture has it on
        // channel 12, not on the port's channel 15 of the firmware block.
        PASetLE<quint16>(r, 134, quint16(k ? HpdChannel() : (PortFlag() ? 12 : AuxChannel())));
        PASetLE<quint16>(r, 390, 1);
        if (names && names[k])
            std::memcpy(names[k], "DP_AuxCh", 9);
        if (display)
            std::memcpy(display + 32 * k, k ? "HPD" : "Aux", 4);
    }
    if (!buffer || capacity < n * DPAUXLaBlockSize)
        return 0;
    std::memcpy(buffer, rec, size_t(n * DPAUXLaBlockSize));
    return n;
}

// ---- statistics ---------------------------------------------------------------------------

cDP_AUXStat::cDP_AUXStat(PAModuleCtx *ctx) : cProtocolStat(ctx), m_notes(std::make_unique<Note[]>(NoteRoom))
{
    ResetTree();
}

cDP_AUXStat::~cDP_AUXStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cDP_AUXStat::buildTree()
{
    FreeStatTree(m_working);
    for (int i = 0; i < 11; ++i)
        m_working.append(common::MakeStatItem(i == 10 ? 1 : 0, kStatNames[i], 0, 0, 0));
}

void cDP_AUXStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    // What was noted before counts into the tree that is gone.
    m_noteCount = 0;
    buildTree();
}

PTC_STAT_LIST cDP_AUXStat::Tree()
{
    QMutexLocker lock(&m_mutex);
    countNotes();
    PTC_STAT_LIST copy;
    CopyStatTree(copy, m_working);
    return copy;
}

void cDP_AUXStat::NoteCounts(const RowCount *counts, int n)
{
    StatLock lock(this);
    // A reset the page asks for empties the tree (a new generation): notes
    // of the generation before it count nothing in the new tree.
    const quint32 generation = m_treeGeneration << 8;
    for (int i = 0; i < n; ++i) {
        if (m_noteCount == NoteRoom)
            countNotes();
        m_notes[m_noteCount++] = Note{counts[i].row, counts[i].op | generation, counts[i].value};
    }
}

void cDP_AUXStat::countNotes()
{
    const int n = m_noteCount;
    m_noteCount = 0;
    const quint32 generation = m_treeGeneration & 0xFFFFFFu;
    for (int i = 0; i < n; ++i) {
        const Note &note = m_notes[i];
        // Noted before a reset emptied the tree: counted into the tree that is gone.
        if ((note.op >> 8) != generation)
            continue;
        const quint32 second = (note.op >> 2) & 0x3F;
        switch (note.op & 3) {
        case NoteNative: countNativeRequest(note.value, int(second), note.row); break;
        case NoteI2c: countI2cRequest(note.value, note.row); break;
        default: countReply(note.value, second != 0, note.row); break;
        }
    }
}

void cDP_AUXStat::count(int t, qint32 key, const char *name, qint32 row, QByteArray (*nameOf)(qint32))
{
    if (m_working.size() != 11)
        buildTree();   // the page emptied the tree
    PTC_STAT &top = m_working[t];
    if (!top.subList)
        top.subList = new PTC_STAT_LIST;
    PTC_STAT_LIST &children = *top.subList;
    int i = 0;
    while (i < children.size() && children.at(i).v1 != key)
        ++i;
    if (i == children.size()) {
        const QByteArray made = nameOf ? nameOf(key) : QByteArray();
        PTC_STAT child = common::MakeStatItem(top.id, nameOf ? made.constData() : name, key, 0, 0);
        // In the item's sub-list only: a child count would nest the next
        // top items under this one in the navigator.
        children.append(child);
    }
    PTC_STAT &child = children[i];
    top.v2 += 1;
    top.v3 = -1;
    common::AddStatRow(top, row);
    child.v2 += 1;
    child.v3 = -1;
    common::AddStatRow(child, row);
}

void cDP_AUXStat::CountNativeRequest(int address, int kind, qint32 row)
{
    StatLock lock(this);
    countNotes();
    countNativeRequest(address, kind, row);
}

void cDP_AUXStat::CountI2cRequest(int entry, qint32 row)
{
    StatLock lock(this);
    countNotes();
    countI2cRequest(entry, row);
}

void cDP_AUXStat::CountReply(int value, bool i2c, qint32 row)
{
    StatLock lock(this);
    countNotes();
    countReply(value, i2c, row);
}

void cDP_AUXStat::countNativeRequest(int address, int kind, qint32 row)
{
    const int t = kind == 0 ? 0 : kind == 1 ? 1 : 10;
    if (t == 10) {
        count(t, address, "Native Aux Unknown", row);
        return;
    }
    count(t, address, nullptr, row,
          [](qint32 a) { return QByteArray::number(a, 16).toUpper().rightJustified(5, '0') + 'h'; });
}

void cDP_AUXStat::countI2cRequest(int entry, qint32 row)
{
    if (entry < 0 || entry > 5)
        entry = 8;
    count(entry + 2, entry, entry == 8 ? "I2C Unknown" : kAuxRequestNames[entry], row);
}

void cDP_AUXStat::countReply(int v, bool i2c, qint32 row)
{
    const char *name;
    if (!i2c)
        name = kAuxNativeReplyNames[v & 3];
    else if ((v >> 4) & 3)
        name = kAuxNativeReplyNames[(v >> 4) & 3];
    else
        name = kAuxI2cReplyNames[(v >> 6) & 3];
    count(i2c ? 9 : 8, v, name, row);
}

// ---- filter -------------------------------------------------------------------------------

cDP_AUXFilter::cDP_AUXFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, DPAUXFilterBlobSize)
{
    std::memset(m_data, 0, sizeof(m_data));
    ClearFilter(DPAUXFilterBlobSize);
}

bool cDP_AUXFilter::LoadFilter(const void *stored, int available)
{
    if (!cFieldFilterBase::LoadFilter(stored, available))
        return false;
    if (stored)
        DpAuxFilterMigrateAddresses(m_data);
    return true;
}

PARowStore *cDP_AUXFilter::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->MainSink() : nullptr;
}

bool cDP_AUXFilter::AddressSelected(int address) const
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    const int j = db.filterIndexOf(address);
    if (j < 0 || j >= 8192)
        return false;
    return (m_data[FF::Bitmap + j % 1024] >> (j / 1024)) & 1;
}

void cDP_AUXFilter::UpdateCounts()
{
    int requests = 0, replies = 0, addresses = 0;
    for (int i = 0; i < 8; ++i)
        requests += m_data[FF::Requests + i] ? 1 : 0;
    for (int i = 0; i < 6; ++i)
        replies += m_data[FF::Replies + i] ? 1 : 0;
    const DpcdDatabase &db = DpcdDatabase::instance();
    for (int j = 0; j < db.filterCount() && j < 8192; ++j)
        addresses += (m_data[FF::Bitmap + j % 1024] >> (j / 1024)) & 1;
    PASetLE<qint32>(m_data, FF::RequestCount, requests);
    PASetLE<qint32>(m_data, FF::ReplyCount, replies);
    PASetLE<qint32>(m_data, FF::AddressCount, addresses);
    const bool options = m_data[FF::HideDetail] || m_data[FF::HideUnknown] || m_data[FF::HideWake] || m_data[FF::HideWakeAck];
    PASetLE<qint32>(m_data, FF::Enabled, (requests || replies || addresses || options) ? 1 : 0);
    // The bitmap numbers the current list.
    m_data[FF::Bitmap] |= 0x80;
    PASetLE<quint32>(m_data, FF::ListMark, db.listMark());
}

bool cDP_AUXFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord *row = store.At(quint64(r));
    if (!row)
        return false;
    auto selected = [&](int address) {
        return !m_selected.empty() && address >= 0 && address < (1 << 20) && ((m_selected[size_t(address >> 3)] >> (address & 7)) & 1);
    };
    if (row->cells.Layout() == DpAuxCompactRow()) {
        const quint64 f = row->cells.Fields();
        const bool own = (f & DpAuxOwnCommand) != 0;
        out.Set(FieldOwn, own ? 1 : 0);
        if (own || (f & DpAuxKindMask) == RowDpcdLine || (f & DpAuxKindMask) == RowText)
            out.Set(FieldCode, qint64((f >> DpAuxCodeShift) & 0x3F));
        if (f & DpAuxAddressKnown)
            out.Set(FieldAddressSelected, selected(int((f >> DpAuxAddressShift) & 0xFFFFF)) ? 1 : 0);
        return true;
    }
    // A row read from a file: its own cells only.
    const QString command = row->cells[DPAUXCell::Command].toString();
    const int code = DpAuxCommandCodeOf(command);
    out.Set(FieldOwn, command.isEmpty() ? 0 : 1);
    if (code >= 0)
        out.Set(FieldCode, code);
    const QString address = row->cells[DPAUXCell::Address].toString();
    if (address.size() == 6 && address.endsWith(QLatin1Char('h'))) {
        bool ok = false;
        const int a = address.left(5).toInt(&ok, 16);
        if (ok)
            out.Set(FieldAddressSelected, selected(a) ? 1 : 0);
    }
    return true;
}

void cDP_AUXFilter::Compile(PAFieldFilter &out) const
{
    // The Command codes whose text holds a selected name (case-sensitive
    // containment: "I2C Write" also takes "MOT I2C Write").
    std::bitset<256> codes;
    QStringList names;
    if (PAGetLE<qint32>(m_data, FF::RequestCount) != 0)
        for (int i = 0; i < 8; ++i)
            if (m_data[FF::Requests + i])
                names << QLatin1String(kAuxRequestNames[i]);
    if (PAGetLE<qint32>(m_data, FF::ReplyCount) != 0)
        for (int i = 0; i < 6; ++i)
            if (m_data[FF::Replies + i])
                names << QLatin1String(i < 3 ? kAuxNativeReplyNames[i] : kAuxI2cReplyNames[i - 3]);
    for (int code = 0; code < CmdCodeCount; ++code) {
        const QString text = DpAuxCommandText(code, 1000000);
        for (const QString &n : names)
            if (text.contains(n))
                codes.set(size_t(code));
    }
    if (m_data[FF::HideWake])
        codes.set(CmdWake);
    if (m_data[FF::HideWakeAck])
        codes.set(CmdWakeAck);
    if (codes.any())
        out.Add(PAFieldCondition::ValueOf(FieldCode, codes));

    m_selected.clear();
    if (PAGetLE<qint32>(m_data, FF::AddressCount) != 0) {
        m_selected.assign(size_t(1 << 17), 0);
        const DpcdDatabase &db = DpcdDatabase::instance();
        for (int j = 0; j < db.filterCount() && j < 8192; ++j) {
            if (!((m_data[FF::Bitmap + j % 1024] >> (j / 1024)) & 1))
                continue;
            const int a = db.filterAddress(j);
            if (a >= 0 && a < (1 << 20))
                m_selected[size_t(a >> 3)] |= quint8(1u << (a & 7));
        }
        out.Add(PAFieldCondition::Equals(FieldAddressSelected, 1));
    }
    if (m_data[FF::HideDetail])
        out.Add(PAFieldCondition::Equals(FieldOwn, 0));
    if (m_data[FF::HideUnknown]) {
        std::bitset<256> unknown;
        for (int code = CmdUnknownFirst; code < CmdNativeReplyFirst; ++code)
            unknown.set(size_t(code));
        out.Add(PAFieldCondition::ValueOf(FieldCode, unknown).When(FieldOwn, 1));
    }
}

bool DpAuxFilterAddressMatch(const quint8 *blob, const QString &text)
{
    if (!blob)
        return false;
    const DpcdDatabase &db = DpcdDatabase::instance();
    for (int i = 0; i + 5 <= text.size(); ++i) {
        bool ok = false;
        const int a = text.mid(i, 5).toInt(&ok, 16);
        if (!ok)
            continue;
        const int j = db.filterIndexOf(a);
        if (j >= 0 && j < 8192 && ((blob[FF::Bitmap + j % 1024] >> (j / 1024)) & 1))
            return true;
    }
    return false;
}

bool DpAuxFilterMigrateAddresses(quint8 *blob)
{
    if (!blob)
        return false;
    const DpcdDatabase &db = DpcdDatabase::instance();
    const bool current = blob[FF::Bitmap] & 0x80;
    const quint32 mark = PAGetLE<quint32>(blob, FF::ListMark);
    if (current && (mark == 0 || mark == db.listMark()))
        return false;
    // The addresses the blob selects, by the numbering it was stored with.
    std::vector<int> addresses;
    auto bit = [&](int j) { return (blob[FF::Bitmap + j % 1024] >> (j / 1024)) & 1; };
    if (!current) {
        for (int j = 0; j < 8192; ++j) {
            const int a = DpcdLegacyAddress(j);
            if (a < 0)
                break;
            if (bit(j))
                addresses.push_back(a);
        }
    } else {
        const std::vector<int> earlier = db.earlierList(mark);
        for (int j = 0; j < int(earlier.size()) && j < 8192; ++j)
            if (j != 0 && bit(j))   // bit 7 of byte 0 is the numbering mark; entry 0 shares its byte
                addresses.push_back(earlier[size_t(j)]);
        if (!earlier.empty() && bit(0))
            addresses.push_back(earlier[0]);
    }
    std::memset(blob + FF::Bitmap, 0, 1024);
    int count = 0;
    for (int a : addresses) {
        const int j = db.filterIndexOf(a);   // addresses the current list lacks are dropped
        if (j < 0 || j >= 8192)
            continue;
        if (!((blob[FF::Bitmap + j % 1024] >> (j / 1024)) & 1))
            ++count;
        blob[FF::Bitmap + j % 1024] |= quint8(1u << (j / 1024));
    }
    blob[FF::Bitmap] |= 0x80;
    PASetLE<quint32>(blob, FF::ListMark, db.listMark());
    PASetLE<qint32>(blob, FF::AddressCount, count);
    return true;
}

// ---- detail -------------------------------------------------------------------------------

QString DpAuxDetailText(PAModuleCtx *ctx, PARowStore *store, qint64 r, const QByteArray &data)
{
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const int n = int(data.size());
    // The transaction row and the one before it (at most 49 rows up each).
    auto syncOf = [&](qint64 row) {
        const PAReportRecord *rec = store->At(quint64(row));
        return rec ? rec->cells[DPAUXCell::Sync].toString().remove(QStringLiteral("  ")) : QString();
    };
    QString sync, prevCommand, prevAddress;
    qint64 t = -1;   // the transaction row
    if (store && r >= 0 && r < store->Count()) {
        t = r;
        for (int k = 0; k < 50 && r - k >= 0; ++k)
            if (!syncOf(r - k).isEmpty()) {
                t = r - k;
                break;
            }
        sync = syncOf(t);
        for (int k = 1; k < 50 && t - k >= 0 && r - (t - k) < 50; ++k)
            if (!syncOf(t - k).isEmpty()) {
                const PAReportRecord *rec = store->At(quint64(t - k));
                prevCommand = rec->cells[DPAUXCell::Command].toString();
                prevAddress = rec->cells[DPAUXCell::Address].toString().remove(QLatin1Char('h'));
                break;
            }
    }
    const bool isReply = sync.contains(QLatin1String("Reply"));
    const bool dpcd = !((sync.contains(QLatin1String("Request")) && n > 0 && !(d[0] & 0x80)) ||
                        (isReply && !prevCommand.contains(QLatin1String("Native"))));
    QString text = FormatHexDumpHtml(data, 16, 0, QStringLiteral("[Raw Data]"), false, 0) + QStringLiteral("\n\n");
    // The register lines the capture gave the access (its description rows,
    // right after it): they were made with what the capture knew by then
    // (port types, the margining register, the channel coding), so the
    // detail says what the table says.
    QString lines;
    if (dpcd && n > 0 && t >= 0) {
        const qint64 time = store->At(quint64(t))->time;
        for (qint64 k = t + 1; k < store->Count() && k <= t + 4096; ++k) {
            const PAReportRecord *rec = store->At(quint64(k));
            const QString first = rec->cells[DPAUXCell::Description].toString();
            if (rec->time != time || !rec->cells[DPAUXCell::Sync].toString().isEmpty() || first.isEmpty())
                break;
            const QString second = rec->cells[DPAUXCell::Description2].toString();
            lines += second.isEmpty() ? first + QLatin1Char('\n') : first + QStringLiteral(" = ") + second + QLatin1Char('\n');
        }
    }
    if (!lines.isEmpty()) {
        text += lines;
    } else if (dpcd && n > 0) {
        int address = 0;
        if (!isReply)
            address = n >= 3 ? ((d[0] & 0xF) << 16) | (d[1] << 8) | d[2] : 0;
        else
            address = prevAddress.toInt(nullptr, 16);
        DpcdDecodeState st;
        if (auto *p = ctx ? static_cast<cDP_AUXParam *>(ctx->param) : nullptr)
            static_cast<DpcdVersionState &>(st) = p->VersionMasks();
        text += DpcdDescribeAccess(st, isReply, address, d, qMin(n, 64));
    }
    return ToCourierPreHtml(text);
}

namespace {

bool detailOp(PAModuleCtx *ctx, PARowStore *store, quint32, const QByteArray &data, const QModelIndex &cell, QString &out)
{
    out = DpAuxDetailText(ctx, store, cell.isValid() ? cell.row() : -1, data);
    return true;
}

} // namespace

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *DPAUXTraits::Columns() { return kCols; }

void DPAUXTraits::Customize(ProtocolModuleOps &ops) { ops.Detail = detailOp; }

PA_MODULE_REGISTRATION(DPAUXTraits)

} // namespace pa::modules::dpaux
