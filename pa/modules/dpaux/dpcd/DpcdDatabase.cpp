/*
 * Loads the register table from embedded JSON into DpcdDatabase and answers the lookups that the
 * text code builds on. Data passes from the Qt resource through fromJson to parseDoc, which fills
 * value texts, field lists and registers in that order because each part refers to the one before
 * by index. Registers stay in strictly ascending address order, and both binary searches depend on
 * it. The free functions then choose a variant for a version state, decide whether a register is
 * shown, and map addresses to range bases, margining aliases or the earlier filter numbering.
 */
#include "pa/modules/dpaux/dpcd/DpcdDatabase.h"

#include <QFile>
#include <QStringList>

#include <rapidjson/document.h>

#include <algorithm>

// Sits outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// otherwise be looked up inside pa::modules::dpaux and fail to link.
static void initDpcdResource()
{
    Q_INIT_RESOURCE(dpcd);
}

namespace pa::modules::dpaux {

namespace {

// Serves both as filler text and as a marker: DpcdIsRegisterShown hides a register whose chosen
// variant has exactly this name. valueText returns a reference to it, so it has to outlive its
// callers.
const QByteArray kReserved = QByteArrayLiteral("RESERVED");

// Rejects negative numbers, fractions and values above 32 bits. A failed read leaves out
// untouched, so a caller's default survives.
bool readU32(const rapidjson::Value &v, quint32 &out)
{
    if (!v.IsUint())
        return false;
    out = v.GetUint();
    return true;
}

// Both bounds are inclusive. The type test has to come first, since GetInt may only be called on a
// value that holds an int.
bool readInt(const rapidjson::Value &v, int &out, int lo, int hi)
{
    if (!v.IsInt() || v.GetInt() < lo || v.GetInt() > hi)
        return false;
    out = v.GetInt();
    return true;
}

bool readName(const rapidjson::Value &v, QByteArray &out)
{
    if (!v.IsString())
        return false;
    // Copies the bytes, because the strings belong to the rapidjson document, which is gone once
    // fromJson returns.
    out = QByteArray(v.GetString(), int(v.GetStringLength()));
    return true;
}

bool readAddresses(const rapidjson::Value &v, std::vector<int> &out)
{
    if (!v.IsArray())
        return false;
    for (const auto &a : v.GetArray()) {
        int x = 0;
        if (!readInt(a, x, 0, 0xFFFFF))
            return false;
        out.push_back(x);
    }
    return true;
}

bool parseDoc(const rapidjson::Document &d, DpcdDatabase &db, std::vector<DpcdRegister> &regs,
              std::vector<std::vector<DpcdFieldDesc>> &lists, std::vector<std::vector<QByteArray>> &texts,
              std::vector<int> &filter, std::vector<std::pair<quint32, std::vector<int>>> &earlier, quint32 &mark,
              bool &seed, QString &err)
{
    (void)db;
    // A false return from here on may leave the output containers half filled. Each such path sets
    // err first, and fromJson relies on that text to recognise the failure.
    if (!d.IsObject()) {
        err = QStringLiteral("not a JSON object");
        return false;
    }
    auto member = [&](const char *name) -> const rapidjson::Value * {
        auto it = d.FindMember(name);
        return it == d.MemberEnd() ? nullptr : &it->value;
    };
    const rapidjson::Value *t = member("texts"), *f = member("fieldLists"), *r = member("registers");
    if (!t || !t->IsArray() || !f || !f->IsArray() || !r || !r->IsArray()) {
        err = QStringLiteral("texts, fieldLists or registers missing");
        return false;
    }
    if (const rapidjson::Value *s = member("seed"))
        seed = s->IsBool() && s->GetBool();
    for (const auto &table : t->GetArray()) {
        int size = 0;
        if (!table.IsObject() || !table.HasMember("size") || !readInt(table["size"], size, 1, 256) ||
            !table.HasMember("values") || !table["values"].IsObject()) {
            err = QStringLiteral("bad value-text table %1").arg(texts.size());
            return false;
        }
        // Tables are sparse: a size of 4 with only key "2" present gives RESERVED, RESERVED, the
        // text, RESERVED.
        std::vector<QByteArray> entries(size_t(size), kReserved);
        for (const auto &m : table["values"].GetObject()) {
            bool ok = false;
            // JSON object keys are strings, so the index is parsed as a decimal number. If a key
            // occurs twice, the later text replaces the earlier one.
            const int k = QByteArray(m.name.GetString()).toInt(&ok);
            QByteArray text;
            if (!ok || k < 0 || k >= size || !readName(m.value, text)) {
                err = QStringLiteral("bad value text in table %1").arg(texts.size());
                return false;
            }
            entries[size_t(k)] = text;
        }
        texts.push_back(std::move(entries));
    }
    for (const auto &list : f->GetArray()) {
        if (!list.IsArray()) {
            err = QStringLiteral("bad field list %1").arg(lists.size());
            return false;
        }
        std::vector<DpcdFieldDesc> fields;
        for (const auto &x : list.GetArray()) {
            DpcdFieldDesc fd;
            int fb = 0, lb = 0, msb = 0, lsb = 0, tt = -1;
            // The length test must precede the element reads, as x[12] is only valid in a
            // 13-element array. Requiring lsb <= msb and first byte <= last byte keeps the bit
            // span non-negative for DpcdLineTexts. The last element is -1 for no texts or the
            // index of a table already read, which is why texts are parsed first.
            if (!x.IsArray() || x.Size() != 13 || !readU32(x[0], fd.dpMask) || !readU32(x[1], fd.edpMask) ||
                !readU32(x[2], fd.codingMask) || !readInt(x[3], fb, 0, 3) || !readInt(x[4], lb, 0, 3) ||
                !readInt(x[5], msb, 0, 7) || !readInt(x[6], lsb, 0, 7) || lsb > msb || lb < fb ||
                !readU32(x[7], fd.unused1) || !readU32(x[8], fd.unused2) || !readU32(x[9], fd.unused3) ||
                !readU32(x[10], fd.format) || !readName(x[11], fd.name) ||
                !readInt(x[12], tt, -1, int(texts.size()) - 1)) {
                err = QStringLiteral("bad field record in list %1").arg(lists.size());
                return false;
            }
            fd.firstByte = qint16(fb);
            fd.lastByte = qint16(lb);
            fd.msb = qint16(msb);
            fd.lsb = qint16(lsb);
            fd.textTable = tt;
            // A value-text table has an entry for every value the field can hold.
            if (tt >= 0 && texts[size_t(tt)].size() < size_t(1u << (msb - lsb + 1)))
                texts[size_t(tt)].resize(size_t(1u << (msb - lsb + 1)), kReserved);
            fields.push_back(fd);
        }
        lists.push_back(std::move(fields));
    }
    // Starting below zero lets address 0 pass the ascending check.
    int last = -1;
    for (const auto &x : r->GetArray()) {
        DpcdRegister reg;
        // The field list index is checked against the lists already parsed, so they have to come
        // first. An empty variant array is refused because readers fall back to variants[0].
        if (!x.IsArray() || x.Size() != 3 || !readInt(x[0], reg.address, 0, 0xFFFFF) ||
            !readInt(x[1], reg.fieldList, 0, int(lists.size()) - 1) || !x[2].IsArray() || x[2].Empty()) {
            err = QStringLiteral("bad register record %1").arg(regs.size());
            return false;
        }
        // Equality is rejected too, so an address occurs once at most. After 0x00100, both 0x00100
        // and 0x000FF end the parse.
        if (reg.address <= last) {
            err = QStringLiteral("register %1 out of order").arg(reg.address, 5, 16, QLatin1Char('0'));
            return false;
        }
        last = reg.address;
        for (const auto &v : x[2].GetArray()) {
            DpcdRegVariant var;
            int flag = 0;
            if (!v.IsArray() || v.Size() != 5 || !readU32(v[0], var.dpMask) || !readU32(v[1], var.edpMask) ||
                !readU32(v[2], var.codingMask) || !readInt(v[3], flag, 0, 255) || !readName(v[4], var.name)) {
                err = QStringLiteral("bad variant of register %1").arg(reg.address, 5, 16, QLatin1Char('0'));
                return false;
            }
            var.flag = quint8(flag);
            reg.variants.append(var);
        }
        regs.push_back(std::move(reg));
    }
    // Keeps the ascending order that filterIndexOf searches. With registers 0x80, 0x81 and 0x90,
    // the filter holds 0x80 and 0x90, so 0x90 has filter index 1 but register index 2; the two
    // numberings must not be mixed.
    for (const DpcdRegister &reg : regs)
        if (reg.address < 0x81 || reg.address > 0x8F)
            filter.push_back(reg.address);
    // An absent or unreadable mark is no error and leaves the value at 0.
    if (const rapidjson::Value *m = member("listMark"))
        readU32(*m, mark);
    // The section is optional, but once it is an array, one malformed entry fails the whole load.
    if (const rapidjson::Value *e = member("earlierLists"); e && e->IsArray()) {
        for (const auto &x : e->GetArray()) {
            quint32 em = 0;
            std::vector<int> addresses;
            if (!x.IsObject() || !x.HasMember("mark") || !readU32(x["mark"], em) || !x.HasMember("addresses") ||
                !readAddresses(x["addresses"], addresses)) {
                err = QStringLiteral("bad earlier list");
                return false;
            }
            earlier.emplace_back(em, std::move(addresses));
        }
    }
    return true;
}

} // namespace

// Parses into a local database and moves it to out only on success, so a caller never sees a
// partly filled table. On failure out holds nothing but the error text, and isLoaded is false.
bool DpcdDatabase::fromJson(const QByteArray &json, DpcdDatabase &out, QString *error)
{
    out = DpcdDatabase();
    rapidjson::Document d;
    // Passes the length explicitly, so the parser doesn't look for a terminating zero.
    d.Parse(json.constData(), size_t(json.size()));
    QString err;
    DpcdDatabase db;
    if (d.HasParseError())
        err = QStringLiteral("invalid JSON");
    else if (!parseDoc(d, db, db.m_registers, db.m_fieldLists, db.m_texts, db.m_filterAddresses, db.m_earlier,
                       db.m_listMark, db.m_seed, err))
        db = DpcdDatabase();
    if (!err.isEmpty()) {
        out.m_error = err;
        if (error)
            *error = err;
        return false;
    }
    for (const DpcdRegister &r : db.m_registers)
        db.m_variantCount += r.variants.size();
    // Counts a field list once, even when several registers share it.
    for (const auto &l : db.m_fieldLists)
        db.m_fieldCount += int(l.size());
    out = std::move(db);
    return true;
}

const DpcdDatabase &DpcdDatabase::instance()
{
    // A function-local static: the first caller does the load while concurrent callers wait. A
    // failed load is kept as well and isn't tried again; loadError then tells why.
    static const DpcdDatabase db = [] {
        // The resource must be registered before the ":/" path is opened.
        initDpcdResource();
        DpcdDatabase d;
        QFile f(QStringLiteral(":/dpaux/dpcd_registers.json"));
        if (!f.open(QIODevice::ReadOnly)) {
            d.m_error = QStringLiteral("the DPCD register table is missing");
            return d;
        }
        // The result can be ignored, since on failure d already carries the message.
        fromJson(f.readAll(), d);
        return d;
    }();
    return db;
}

int DpcdDatabase::find(int address) const
{
    // lower_bound gives the first register not below the address, so equality still has to be
    // tested. In a table of 0x000, 0x100 and 0x101, looking up 0x050 lands on 0x100 and returns
    // -1.
    auto it = std::lower_bound(m_registers.begin(), m_registers.end(), address,
                               [](const DpcdRegister &r, int a) { return r.address < a; });
    return (it != m_registers.end() && it->address == address) ? int(it - m_registers.begin()) : -1;
}

const std::vector<DpcdFieldDesc> &DpcdDatabase::fieldList(int list) const
{
    // Static, because a reference to it is returned for a bad index.
    static const std::vector<DpcdFieldDesc> none;
    return (list >= 0 && size_t(list) < m_fieldLists.size()) ? m_fieldLists[size_t(list)] : none;
}

const QByteArray &DpcdDatabase::valueText(int table, int value) const
{
    // Indexes outside the table count as reserved values, not as errors, so callers can pass raw
    // field values.
    if (table < 0 || size_t(table) >= m_texts.size() || value < 0 || size_t(value) >= m_texts[size_t(table)].size())
        return kReserved;
    return m_texts[size_t(table)][size_t(value)];
}

int DpcdDatabase::filterIndexOf(int address) const
{
    auto it = std::lower_bound(m_filterAddresses.begin(), m_filterAddresses.end(), address);
    return (it != m_filterAddresses.end() && *it == address) ? int(it - m_filterAddresses.begin()) : -1;
}

std::vector<int> DpcdDatabase::earlierList(quint32 mark) const
{
    for (const auto &e : m_earlier)
        if (e.first == mark)
            return e.second;
    return {};
}

DpcdVersionState DpcdVersionFromChoice(quint32 dpIndex, bool edpSelected, quint32 edpIndex, quint32 codingIndex)
{
    DpcdVersionState s;
    // Sets exactly one bit: index 9 gives 0x200, and so does 12. Without the clamp, an index of 32
    // or more would make the shift undefined.
    s.dpVersionMask = 1u << std::min<quint32>(dpIndex, 9);
    s.edpVersionMask = edpSelected ? 1u << std::min<quint32>(edpIndex, 6) : 0u;
    s.codingMask = codingIndex == 1 ? 2u : 1u;
    return s;
}

// The result 0 can mean that variant 0 applies, that none does, or that the index is bad. Where
// the difference matters, use DpcdIsRegisterShown, which keeps -1 for no match.
int DpcdPickVariant(const DpcdDatabase &db, int index, const DpcdVersionState &s)
{
    if (index < 0 || index >= db.size())
        return 0;
    const QVector<DpcdRegVariant> &v = db.at(index).variants;
    int pick = -1;
    // Runs to the end so that a later variant overrides an earlier one: if variants 0 and 2 apply,
    // 2 is picked.
    for (int i = 0; i < v.size(); ++i)
        if (DpcdRecordApplies(v[i].dpMask, v[i].edpMask, v[i].codingMask, s))
            pick = i;
    return pick < 0 ? 0 : pick;
}

bool DpcdIsRegisterShown(const DpcdDatabase &db, int index, const DpcdVersionState &s)
{
    if (index < 0 || index >= db.size())
        return false;
    const DpcdRegister &r = db.at(index);
    int pick = -1;
    for (int i = 0; i < r.variants.size(); ++i)
        if (DpcdRecordApplies(r.variants[i].dpMask, r.variants[i].edpMask, r.variants[i].codingMask, s))
            pick = i;
    if (pick < 0 || r.variants[pick].name == kReserved)
        return false;
    const int a = r.address;
    // Compares the whole mask, so the three blocks are hidden only for eDP index 2 (1 << 2 = 4).
    if (s.edpVersionMask == 4 &&
        ((a >= 0x2200 && a <= 0x22FF) || (a >= 0x3000 && a <= 0x30FF) || (a >= 0xF0000 && a <= 0xF02FF)))
        return false;
    // The mask 0x3F0 covers bits 4 to 9, so this block needs DP index 4 or higher. Index 3 gives
    // mask 0x008 and hides it.
    if (a >= 0x2200 && a <= 0x220F && !(s.dpVersionMask & 0x3F0))
        return false;
    return true;
}

namespace {
struct Range {
    int start, length;
};
const Range kSideband[] = {{0x01000, 512}, {0x01200, 512}, {0x01400, 512}, {0x01600, 512}};
const Range kReceiver[] = {{0x02320, 50}};
const Range kHid[] = {{0x60040, 4096}, {0x61040, 1024}, {0x61440, 1024}};
// These lists have gaps: 0x68024 with length 4 ends at 0x68027 and the next range starts at
// 0x6802C, so 0x68028 belongs to no range although it lies within the span tested by
// DpcdRangeBase.
const Range kHdcp1[] = {{0x68000, 5},  {0x68005, 2},  {0x68007, 5},  {0x6800C, 8},   {0x68014, 4},   {0x68018, 4},
                        {0x6801C, 4},  {0x68020, 4},  {0x68024, 4},  {0x6802C, 15},  {0x6803C, 132}, {0x680C0, 64}};
const Range kHdcp2[] = {{0x69000, 8},   {0x6900B, 522}, {0x69215, 8},  {0x69220, 128}, {0x692A0, 16}, {0x692B0, 16},
                        {0x692C0, 32},  {0x692E0, 16},  {0x692F0, 8},  {0x692F8, 32},  {0x69318, 16}, {0x69328, 8},
                        {0x69332, 3},   {0x69335, 16},  {0x69345, 155}, {0x693E0, 16}, {0x693F0, 3},  {0x693F3, 2},
                        {0x693F5, 126}, {0x69473, 32},  {0x69495, 131}, {0x69518, 64}};

// Writes offset only on a hit. The ranges within a list don't overlap, so their order doesn't
// affect the result.
template <size_t N> int inRanges(const Range (&list)[N], int address, int &offset)
{
    for (const Range &r : list) {
        if (address >= r.start && address < r.start + r.length) {
            offset = address - r.start;
            return r.start;
        }
    }
    return -1;
}
} // namespace

// For 0x01205 the result is 0x01200 with offset 5. The span limits below repeat the ends of the
// lists, so a range added outside them is never found until they are widened as well.
int DpcdRangeBase(int address, int &offset)
{
    offset = -1;
    // The lists lie apart: only the one whose span can hold the address is searched.
    int base = -1;
    if (address >= 0x01000 && address < 0x01800)
        base = inRanges(kSideband, address, offset);
    else if (address >= 0x02320 && address < 0x02352)
        base = inRanges(kReceiver, address, offset);
    else if (address >= 0x60040 && address < 0x61840)
        base = inRanges(kHid, address, offset);
    else if (address >= 0x68000 && address < 0x68100)
        base = inRanges(kHdcp1, address, offset);
    else if (address >= 0x69000 && address < 0x69558)
        base = inRanges(kHdcp2, address, offset);
    if (base < 0)
        offset = -1;
    return base;
}

int DpcdMarginingAlias(int address)
{
    if (address < 0xF0010 || address > 0xF028F)
        return address;
    // The window holds 8 blocks of 80 registers, and the remainder is the place within a block.
    // For 0xF006D, 93 % 80 = 13 gives 0x2308. Places without a counterpart fold onto the first
    // block, so 0xF0067 becomes 0xF0017.
    const int r = (address - 0xF0010) % 80;
    switch (r) {
    case 12: return 0x2307;
    case 13: return 0x2308;
    case 14: return 0x2309;
    case 15: return 0x230A;
    case 19: return 0x230B;
    case 20: return 0x230C;
    default: return 0xF0010 + r;
    }
}

// The order and extent of these ranges define the stored numbering: inserting or removing an
// address shifts the meaning of every later index.
const std::vector<DpcdAddressRange> &DpcdLegacyAddressRanges()
{
    static const std::vector<DpcdAddressRange> ranges = [] {
        static const char *const text =
    "00000-0004F, 00054-0005B, 00060-00074, 00080, 00090-00092, 00094-0009C, 0009E, 000A0-000AE,"
    "000B0-000B6, 000B8, 00100-0011B, 00120-00121, 00154-00161, 00170, 001A0-001A1, 001B0-001B1,"
    "001B8-001BA, 001C0-001C2, 00200-00219, 00220-00234, 00240-00246, 00248, 0024A-0024B, 00250-0025B,"
    "00260-00267, 00270-0027A, 00280-00282, 002C0-002C1, 00300-0030B, 00400-0040B, 00500-0050B, 00600,"
    "00700-00704, 00720-00728, 0072A-0072F, 00732-00733, 00740-00741, 02002-02015, 02020, 02022,"
    "02024-02026, 02200-02219, 02230-02252, 02260-02273, 02300-02316, 03000-03004, 0300E-03034,"
    "03036-0303C, 03050-0305B, 03100, 03180-03183, 03188-03189, 60000-6001E, 68000, 68005, 68007, 6800C,"
    "68014, 68018, 6801C, 68020, 68024, 68028-6802C, 6803B-6803C, 680C0, 69000, 69008-6900B, 69215,"
    "6921D-69220, 692A0, 692B0, 692C0, 692E0, 692F0, 692F8, 69318, 69328, 69330-69332, 69335, 69345,"
    "693E0, 693F0, 693F3, 693F5, 69473, 69493-69495, 69518, E0000-E000B, E000D-E0025, E0028-E002D,"
    "E0030-E0033, E0100-E010B, F0000-F000A, F0010-F0021, F0023-F002E, F0030-F0071, F0073-F007E,"
    "F0080-F00C1, F00C3-F00CE, F00D0-F0111, F0113-F011E, F0120-F0161, F0163-F016E, F0170-F01B1,"
    "F01B3-F01BE, F01C0-F0201, F0203-F020E, F0210-F0251, F0253-F025E, F0260-F0292, F0294-F0295,"
    "F0298-F029A, F029C-F029D, F02A0-F02A2, F02A4-F02A5, F02A8-F02AA, F02AC-F02AD, F02B0-F02B2,"
    "F02B4-F02B5, F02B8-F02BA, F02BC-F02BD, F02C0-F02C2, F02C4-F02C5, F02C8-F02CA, F02CC-F02CD, FFF01";
        std::vector<DpcdAddressRange> out;
        // A lone address becomes a range of one: "00054-0005B" gives {0x54, 0x5B} and "00080"
        // gives {0x80, 0x80}. Trimming absorbs spaces after commas.
        for (const QString &part : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList ends = part.trimmed().split(QLatin1Char('-'));
            const int first = ends[0].toInt(nullptr, 16);
            out.push_back({first, ends.size() > 1 ? ends[1].toInt(nullptr, 16) : first});
        }
        return out;
    }();
    return ranges;
}

int DpcdLegacyAddress(int index)
{
    if (index < 0)
        return -1;
    // Takes off the size of each range until the index falls inside one. The first holds 80
    // addresses, so index 79 is 0x0004F, and index 80 becomes 0 in the second, giving 0x00054.
    for (const DpcdAddressRange &r : DpcdLegacyAddressRanges()) {
        const int n = r.last - r.first + 1;
        if (index < n)
            return r.first + index;
        index -= n;
    }
    return -1;
}

void DpcdRegisterListSize(int out[2])
{
    // Loads the database if nothing has yet; the count is 0 when that load failed. The caller
    // provides room for two ints.
    out[0] = DpcdDatabase::instance().size();
    out[1] = 8;
}

} // namespace pa::modules::dpaux
