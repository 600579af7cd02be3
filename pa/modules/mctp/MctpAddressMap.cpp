/*
 * Turns the endpoint and static address settings into a 128-line text map, keeps it in the user
 * data folder and parses it into the tables the decoder uses. ApplyMctpAddressClasses runs that
 * whole path: build, store, parse, then install together with the address classes taken from the
 * settings. Builder and parser must agree on the type words, since a word the parser does not know
 * leaves its address unlisted. The rest reads and writes the OEM field definitions and saves a
 * block of static address data.
 */
#include "pa/modules/mctp/MctpAddressMap.h"

#include "core/logging/cSystemLog.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstring>

namespace pa::modules::mctp {

const char *const MctpAddressFileName = "mctp_address.txt";
const char *const MctpOemFileName = "mctp_oem.txt";
const char *const MctpStatAddrFileName = "MCTP_StatAddr.bin";

namespace {

QString dataFile(const char *name) { return QDir(GetUserDataDir()).filePath(QString::fromLatin1(name)); }

// Each line is blank or starts with '#', so ParseMctpOemText gets no entries from this text until
// a '#' is removed.
const char kDefaultOemText[] =
    "# ==========================================================================\n"
    "# MCTP OEM 自定義欄位疊加設定檔 (mctp_oem.txt)\n"
    "# PA(ZKA app)與 decoder(KvMCTP DLL)共用此檔,放在 working directory。\n"
    "# 由 [MCTP Setting -> OEM Field Config...] 對話框編輯,或直接改本檔。\n"
    "# 存檔後,下次 capture 開始時兩邊自動重讀生效。\n"
    "# --------------------------------------------------------------------------\n"
    "# 格式:  TYPE:SEL , 欄位名 , StartByte , Bit , Width , Endian\n"
    "#\n"
    "#   TYPE  = OEM 自定義只開放這兩種 vendor-defined 類型:\n"
    "#            VPCI  -> MsgType 0x7E,SEL 比對 PCI vendor id (body byte0..1, 16-bit BE)\n"
    "#            VIANA -> MsgType 0x7F,SEL 比對 IANA enterprise (body byte0..3, 32-bit BE)\n"
    "#            (NCSI/PLDM/CTRL/SPDM/NVMe 等標準協定照 spec 內建解碼,不開放自定義)\n"
    "#   SEL   = 命令/vendor 碼,hex (如 0x51) 或 * (該類型全部封包都套)\n"
    "#   欄位名 = 顯示用名稱 (勿含逗號)\n"
    "#   StartByte = 從 message body 起算的 byte 位移 (MsgType byte 之後第 0 byte)\n"
    "#   Bit   = 欄位最低位元 (LSB) 在起點的位置,0..7\n"
    "#   Width = 欄位位元寬,1..32,Width>8 會自動往後跨 byte\n"
    "#   Endian= 多 byte 組合,LE (小端,預設) 或 BE (大端),可省略\n"
    "#\n"
    "# 取值規則 (PA 與 decoder 完全相同):\n"
    "#   從 StartByte 取 ceil((Bit+Width)/8) 個 byte -> 依 Endian 組成整數 acc\n"
    "#   -> 結果 = (acc >> Bit) & ((1<<Width)-1)\n"
    "# 命中後解碼列尾附加:  OEM[ 欄位名:值(hex) ... ]\n"
    "#\n"
    "# 以下範例全部註解掉,改成你的需求後把行首 '#' 拿掉即可啟用。\n"
    "# ==========================================================================\n"
    "\n"
    "# 提醒:VPCI 的 body byte0..1 是 vendor id、VIANA 的 body byte0..3 是 enterprise,\n"
    "#       自定義欄位通常從那之後開始 (VPCI 由 byte2, VIANA 由 byte4)。\n"
    "\n"
    "# ---- 範例1:單一 byte 內的位元切片 (VPCI byte2 的 bit[7:4]) ----\n"
    "#VPCI:0x8086, Flags, 2, 4, 4, LE\n"
    "\n"
    "# ---- 範例2:單一 bit 旗標 (byte2 bit0) ----\n"
    "#VPCI:0x8086, Enable, 2, 0, 1, LE\n"
    "\n"
    "# ---- 範例3:完整一個 byte (byte2 當 opcode) ----\n"
    "#VPCI:0x8086, Opcode, 2, 0, 8, LE\n"
    "\n"
    "# ---- 範例4:跨 byte,16-bit 小端 LE (byte3 低位, byte4 高位) ----\n"
    "#VPCI:0x8086, LenLE, 3, 0, 16, LE\n"
    "\n"
    "# ---- 範例5:跨 byte,16-bit 大端 BE (byte3 高位) ----\n"
    "#VPCI:0x8086, LenBE, 3, 0, 16, BE\n"
    "\n"
    "# ---- 範例6:跨 byte,12-bit 欄位 (byte2 bit4 起, 寬12, 用到 byte2+byte3) ----\n"
    "#VPCI:0x8086, Caps12, 2, 4, 12, LE\n"
    "\n"
    "# ---- 範例7:跨 byte,32-bit 大端 (byte4..7) ----\n"
    "#VPCI:0x8086, Seq32, 4, 0, 32, BE\n"
    "\n"
    "# ---- 範例8:wildcard,所有 Vendor PCI 封包都套 (byte2) ----\n"
    "#VPCI:*, Op, 2, 0, 8, LE\n"
    "\n"
    "# ---- 範例9:Vendor IANA (enterprise 後 byte4 起) ----\n"
    "#VIANA:0x0000C7E3, Cmd, 4, 0, 8, LE\n"
    "#VIANA:0x0000C7E3, Payload, 5, 0, 32, BE\n"
    ;

// Writes bytes to a file of the data folder as a whole (the old file stays
// when the write fails); the failure goes to the system log.
bool writeWhole(const char *name, const QByteArray &bytes)
{
    QSaveFile f(dataFile(name));
    // A short write counts as a failure too. Without a successful commit, QSaveFile leaves the
    // file under the real name untouched.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    writeSystemLog(1, QStringLiteral("MCTP: \"%1\" could not be written: %2")
                          .arg(QString::fromLatin1(name), f.errorString()));
    return false;
}

// An integer whose base follows its form: "0x" hexadecimal, a leading 0 octal, else decimal; 0 otherwise.
qint64 readInteger(const QString &text)
{
    // "0x10" gives 16 and "010" gives 8, while "08" gives 0 because 8 is not an octal digit.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 0);
    return ok ? v : 0;
}

} // namespace

// The ranges include both ends, and the result is a literal that must not be freed. Outside them
// the answer is null, so a caller has to supply its own word.
const char *MctpAddressTypeName(int a)
{
    if (a >= 0x2C && a <= 0x2F)
        return "Control";
    if (a >= 0x30 && a <= 0x37)
        return "PLDM";
    if (a >= 0x38 && a <= 0x3B)
        return "NCSI";
    if (a >= 0x3C && a <= 0x3F)
        return "ETHERNET";
    if (a >= 0x40 && a <= 0x47)
        return "NVME";
    if (a >= 0x48 && a <= 0x4B)
        return "SPDM";
    if (a == 0x7C || a == 0x7D)
        return "VENDOR_PCI";
    if (a == 0x7E || a == 0x7F)
        return "VENDOR_IANA";
    return nullptr;
}

// The comparison is exact, including case. The list has to hold each name MctpAddressTypeName can
// return, or ParseMctpAddressText would drop addresses written with the absent one. "StaticI2C"
// and "Reserved" are deliberately not endpoint types and give false.
bool IsMctpAddressTypeName(const QString &w)
{
    static const char *const words[] = {"Control", "PLDM",       "NCSI",      "ETHERNET",
                                        "NVME",    "SPDM",       "VENDOR_PCI", "VENDOR_IANA"};
    for (const char *x : words)
        if (w == QLatin1String(x))
            return true;
    return false;
}

QByteArray BuildMctpAddressText(const cMCTPParam &param)
{
    // One chosen endpoint changes the meaning of all the others: without any, addresses fall back
    // to the name of their range, and with one, the unchosen ones become Reserved. With nothing
    // set, 0x30 is written as PLDM; with only 0x20 chosen, 0x20 is Control and 0x30 is Reserved.
    bool anyEndpoint = false;
    for (int a = 0; a < 128; ++a)
        anyEndpoint = anyEndpoint || param.EndpointBit(a);
    // The mode matters for a single line: with no endpoint chosen and no static bit on it, 0x7E is
    // Reserved in mode 1 and VENDOR_IANA otherwise.
    const int mode = param.TransportMode();
    QByteArray text;
    // The longest line, "0x7E,VENDOR_IANA" with its line end, takes 17 bytes, so 20 for each
    // address avoids growing the buffer.
    text.reserve(128 * 20);
    for (int a = 0; a < 128; ++a) {
        const char *word;
        const char *range = MctpAddressTypeName(a);
        // The order of these tests is the precedence: an address marked both endpoint and static
        // is written as an endpoint.
        if (param.EndpointBit(a))
            word = range ? range : "Control";
        else if (param.StaticBit(a))
            word = "StaticI2C";
        else if (anyEndpoint)
            word = "Reserved";
        else if (a == 0x7E && mode == 1)
            word = "Reserved";
        else
            word = range ? range : "Reserved";
        // Address 10 without a range or mark gives "0x0A,Reserved". Only the digits are put in
        // upper case, so the prefix keeps its small x.
        text += "0x" + QByteArray::number(a, 16).toUpper().rightJustified(2, '0') + ',' + word + '\n';
    }
    return text;
}

// Both tables are cleared first, and only entries 0 to 127 of listed can be set. "0x30,PLDM" sets
// both tables at 48, while "0x1D,StaticI2C" sets listed alone at 29. Other words set nothing, and
// they do not undo an earlier line for the same address.
void ParseMctpAddressText(const QByteArray &text, quint8 listed[256], quint8 endpoints[128])
{
    std::memset(listed, 0, 256);
    std::memset(endpoints, 0, 128);
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const int comma = line.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        QString address = line.left(comma).trimmed();
        // The number is hexadecimal with or without its prefix, so "30" and "0x30" both mean 48.
        // "0x80" is 128 and is passed over as out of range.
        if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            address = address.mid(2);
        bool ok = false;
        const int a = address.toInt(&ok, 16);
        if (!ok || address.isEmpty() || a < 0 || a > 127)
            continue;
        const QString word = line.mid(comma + 1).trimmed();
        if (IsMctpAddressTypeName(word)) {
            listed[a] = 1;
            endpoints[a] = 1;
        } else if (word == QLatin1String("StaticI2C")) {
            listed[a] = 1;
        }
    }
}

// A file that cannot be opened counts as empty text, which leaves both tables all zero.
void LoadMctpAddressFile(quint8 listed[256], quint8 endpoints[128])
{
    QFile f(dataFile(MctpAddressFileName));
    // The map has 128 short lines: a longer file is read no further than this
    // (and no room is taken for more than the file holds).
    const qint64 most = 1 << 20;
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.read(f.size() > 0 ? qMin(f.size(), most) : most) : QByteArray();
    ParseMctpAddressText(text, listed, endpoints);
}

// True means the file holds the current text, whether it was just written or already matched. held
// receives the text even when writing fails.
bool WriteMctpAddressFile(const cMCTPParam &param, QByteArray *held)
{
    const QByteArray text = BuildMctpAddressText(param);
    if (held)
        *held = text;
    QFile old(dataFile(MctpAddressFileName));
    if (old.open(QIODevice::ReadOnly)) {
        // The limit leaves room for CRLF line ends. A longer file cannot pass as equal: even if
        // the part read were all CRLF pairs, size + 8 bytes would remain, more than the text has.
        QByteArray was = old.read(text.size() * 2 + 16);
        was.replace("\r\n", "\n");
        if (was == text)
            return true;
    }
    return writeWhole(MctpAddressFileName, text);
}

// An address's own class of 1 or 2 wins. Otherwise an endpoint takes the transport's class, where
// any mode but 1 counts as 2, and other addresses get 0. In mode 1, an endpoint with class 0
// becomes 1.
void MctpConfiguredClasses(const cMCTPParam &param, quint8 classes[128])
{
    const int mode = param.TransportMode() == 1 ? 1 : 2;
    for (int a = 0; a < 128; ++a) {
        const quint8 c = param.AddressClass(a);
        classes[a] = (c == 1 || c == 2) ? c : (param.EndpointBit(a) ? quint8(mode) : 0);
    }
}

void ApplyMctpAddressClasses(PAModuleCtx *ctx)
{
    // A null context, or a param or decoder of another type, ends as a null pointer here, and
    // nothing is written or installed.
    auto *param = ctx ? dynamic_cast<cMCTPParam *>(ctx->param) : nullptr;
    auto *decoder = ctx ? dynamic_cast<cPAMCTP_FWData *>(ctx->decoder) : nullptr;
    if (!param || !decoder)
        return;
    quint8 listed[256], endpoints[128], classes[128];
    // The file holds the text once it is written or found the same: that
    // text is what reading it back would give. When it cannot be written the
    // decoder goes on with the settings it has, the same text.
    QByteArray text;
    WriteMctpAddressFile(*param, &text);
    ParseMctpAddressText(text, listed, endpoints);
    // The classes come straight from the settings because the text map has no place for them.
    MctpConfiguredClasses(*param, classes);
    decoder->InstallAddressTables(listed, endpoints, classes);
}

QByteArray MctpDefaultOemText() { return QByteArray(kDefaultOemText); }

void WriteDefaultMctpOemFile()
{
    const QString path = dataFile(MctpOemFileName);
    // The link test is separate because exists() follows a link and answers false when its target
    // is gone; such a link is left alone too.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return;
    QFile f(path);
    // NewOnly: a file made meanwhile is not replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(MctpDefaultOemText()) < 0) {
        writeSystemLog(1, QStringLiteral("MCTP: \"%1\" could not be written: %2")
                              .arg(QString::fromLatin1(MctpOemFileName), f.errorString()));
    }
}

// Needs at least five comma-separated fields, the first holding a colon. "VPCI:0x8086, LenBE, 3,
// 0, 16, BE" gives type VPCI, selector 0x8086, name LenBE, start byte 3, bit 0, width 16 and big
// endian. A number that cannot be read becomes 0 and does not reject the line.
bool ParseMctpOemLine(const QString &raw, MctpOemEntry &out)
{
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return false;
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < 5)
        return false;
    const int colon = fields[0].indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    MctpOemEntry e;
    e.type = fields[0].left(colon).trimmed().toUpper();
    e.selector = fields[0].mid(colon + 1).trimmed();
    e.name = fields[1].trimmed();
    e.startByte = readInteger(fields[2].trimmed());
    e.bit = readInteger(fields[3].trimmed());
    e.width = readInteger(fields[4].trimmed());
    // An absent sixth field, or one that does not begin with B in either case, means little
    // endian.
    e.bigEndian = fields.size() > 5 && fields[5].trimmed().toUpper().startsWith(QLatin1Char('B'));
    // Assigned only at the end, so a rejected line leaves the caller's entry as it was.
    out = e;
    return true;
}

// Entries keep the order of the file, and repeated definitions are all kept. A CR at the end of a
// line is trimmed by the line parser.
QVector<MctpOemEntry> ParseMctpOemText(const QByteArray &text)
{
    QVector<MctpOemEntry> out;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        MctpOemEntry e;
        if (ParseMctpOemLine(line, e))
            out.append(e);
    }
    return out;
}

// Writes only the fixed heading and the entries, so comments from a file read earlier do not come
// back. An entry without a name is left out. Numbers are written in decimal without leading zeros,
// which readInteger reads back unchanged.
QByteArray BuildMctpOemText(const QVector<MctpOemEntry> &entries)
{
    QString text = QStringLiteral("# MCTP OEM 自定義欄位疊加(PA + decoder 共用)\n"
                                  "# 選擇器,欄位名,StartByte,Bit,Width,Endian   類型:選碼  類型in{NCSI,PLDM,CTRL,VPCI,VIANA}\n"
                                  "#  選碼=hex或*  Byte=body位移  Bit=LSB(0-7)  Width=位元寬(1-32,可跨byte)  Endian=LE/BE\n");
    for (const MctpOemEntry &e : entries) {
        QString name = e.name.trimmed();
        if (name.isEmpty())
            continue;
        // A comma in a name would shift the fields after it when read back, so "A,B" is stored as
        // "A_B".
        name.replace(QLatin1Char(','), QLatin1Char('_'));
        const QString selector = e.selector.isEmpty() ? QStringLiteral("*") : e.selector;
        text += e.type + QLatin1Char(':') + selector + QLatin1Char(',') + name + QLatin1Char(',') +
                QString::number(e.startByte) + QLatin1Char(',') + QString::number(e.bit) + QLatin1Char(',') +
                QString::number(e.width) + QLatin1Char(',') + (e.bigEndian ? QStringLiteral("BE") : QStringLiteral("LE")) +
                QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool WriteMctpStatAddrFile(const cMCTPParam &param)
{
    // Copies 32 raw bytes of the settings record, with no header or conversion, so the file's
    // layout follows that of the record.
    return writeWhole(MctpStatAddrFileName,
                      QByteArray(reinterpret_cast<const char *>(param.Data() + MctpParamField::StatAddrBlock), 32));
}

} // namespace pa::modules::mctp
