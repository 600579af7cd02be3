#include "core/base/Helpers.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

const char *const kFrequencyUnits[] = {"Hz", "KHz", "MHz", "GHz"};
const char *const kBitRateUnits[] = {"bps", "Kbps", "Mbps", "Gbps"};
const char *const kTimeUnits[] = {"ps", "ns", "us", "ms", "s"};
const char *const kCurrentUnits[] = {"uA", "mA", "A", "kA"};
const char *const kVoltageUnits[] = {"uV", "mV", "V", "kV"};
const double kTimeFactors[] = {1, 1e3, 1e6, 1e9, 1e12};

template <int N>
constexpr int count(const char *const (&)[N])
{
    return N;
}

qint64 truncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

double powerOfTen(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The integer part of a formatted value (any size, no exponent).
QString wholeNumber(double integer) { return QString::number(integer, 'f', 0); }

// Frequency and bit rate share one algorithm.
QString formatRate(double value, int precision, const char *const units[], int unitCount)
{
    if (!(value >= 0.1))
        return QStringLiteral("< 0.1") + QLatin1String(units[0]);
    int u = 0;
    while (value >= 1000 && u < unitCount - 1) {
        value /= 1000;
        ++u;
    }
    const QLatin1String unit(units[u]);
    const double integer = std::trunc(value);
    const double fraction = value - integer;
    if (precision <= 0 || fraction == 0 || !std::isfinite(value))
        return wholeNumber(integer) + unit;
    precision = qMin(precision, 15);
    const double scale = powerOfTen(precision);
    // A rounded fraction that reaches the whole unit carries (also exactly at
    // the unit: 1.95 with one decimal is "2", never "1.10").
    if (fraction * scale + 0.5 >= scale)
        return wholeNumber(integer + 1) + unit;
    const qint64 digits = qint64(fraction * scale + 0.5);
    return wholeNumber(integer) + QLatin1Char('.') + QStringLiteral("%1").arg(digits, precision, 10, QLatin1Char('0'))
           + unit;
}

QString formatScaled(double value, const char *const units[], int unitCount)
{
    int u = 0;
    while (std::fabs(value) >= 1000 && u < unitCount - 1) {
        value /= 1000;
        ++u;
    }
    QString text = QString::asprintf("%.3lf", value);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QLatin1String(units[u]);
}

QString scaleUnit(qint64 &value, const char *const units[], int unitCount)
{
    int u = 0;
    while ((value >= 1000 || value <= -1000) && u < unitCount - 1) {
        value /= 1000;
        ++u;
    }
    return QLatin1String(units[u]);
}

QString formatTime(double ps, int precision, bool trimZeros, const QString &space, int maxPrecision)
{
    precision = qBound(0, precision, maxPrecision);
    int u = 0;
    while (std::fabs(ps) >= 1000 && u < count(kTimeUnits) - 1) {
        ps /= 1000;
        ++u;
    }
    const QString unit = space + QLatin1String(kTimeUnits[u]);
    const QString sign = ps < 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::fabs(ps);
    double integer = std::trunc(magnitude);
    if (magnitude == integer || !std::isfinite(magnitude))
        return sign + wholeNumber(integer) + unit;
    const double scale = powerOfTen(precision);
    qint64 digits = truncToInt64((magnitude - integer) * scale + 0.5);
    if (double(digits) >= scale) {
        digits = 0;
        integer += 1;
    }
    QString decimals = QStringLiteral("%1").arg(digits, precision, 10, QLatin1Char('0'));
    if (trimZeros)
        while (decimals.size() > 1 && decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
    return sign + wholeNumber(integer) + QLatin1Char('.') + decimals + unit;
}

QString stripZerosAndPoint(QString text)
{
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The leading number of an 8-bit text as the C library's atof reads it
// (white space, sign, digits, point, exponent), independent of the locale.
double leadingNumber(const QByteArray &text)
{
    int p = 0;
    const int n = text.size();
    auto isDigit = [&](int i) { return i < n && text[i] >= '0' && text[i] <= '9'; };
    while (p < n && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r')))
        ++p;
    const int start = p;
    if (p < n && (text[p] == '+' || text[p] == '-'))
        ++p;
    bool any = false;
    while (isDigit(p)) {
        ++p;
        any = true;
    }
    if (p < n && text[p] == '.') {
        ++p;
        while (isDigit(p)) {
            ++p;
            any = true;
        }
    }
    if (!any)
        return 0;
    if (p < n && (text[p] == 'e' || text[p] == 'E')) {
        int q = p + 1;
        if (q < n && (text[q] == '+' || text[q] == '-'))
            ++q;
        if (isDigit(q)) {
            while (isDigit(q))
                ++q;
            p = q;
        }
    }
    return text.mid(start, p - start).toDouble();
}

QString microAsU(QString text)
{
    text.replace(QChar(0x00B5), QLatin1Char('u'));
    text.replace(QChar(0x03BC), QLatin1Char('u'));
    return text;
}

} // namespace

// ---- formatting ---------------------------------------------------------------

QString formatFrequency(double hertz, int precision)
{
    return formatRate(hertz, precision, kFrequencyUnits, count(kFrequencyUnits));
}

QString formatBitRate(double bitsPerSecond, int precision)
{
    return formatRate(bitsPerSecond, precision, kBitRateUnits, count(kBitRateUnits));
}

QString formatCurrent(double microamperes, int step)
{
    if (step > 0) {
        const double q = microamperes >= 0 ? (microamperes + step / 2) / step : (microamperes - step / 2) / step;
        // The quotient is kept in 32 bits.
        const qint64 q32 = qBound<qint64>(std::numeric_limits<int>::min(), truncToInt64(q), std::numeric_limits<int>::max());
        microamperes = double(step) * double(q32);
    }
    return formatScaled(microamperes, kCurrentUnits, count(kCurrentUnits));
}

QString formatVoltage(double microvolts, int step)
{
    if (step > 0) {
        const double q = microvolts >= 0 ? (microvolts + step / 2) / step : (microvolts - step / 2) / step;
        microvolts = double(step) * double(truncToInt64(q));
    }
    return formatScaled(microvolts, kVoltageUnits, count(kVoltageUnits));
}

QString scaleCurrentUnit(qint64 &microamperes) { return scaleUnit(microamperes, kCurrentUnits, count(kCurrentUnits)); }

QString scaleVoltageUnit(qint64 &microvolts) { return scaleUnit(microvolts, kVoltageUnits, count(kVoltageUnits)); }

QString formatTimePs(double picoseconds, int precision, bool trimZeros)
{
    return formatTime(picoseconds, precision, trimZeros, QString(), 18);
}

QString formatTimePs2(double picoseconds, int precision, bool trimZeros)
{
    return formatTime(picoseconds, precision, trimZeros, QStringLiteral(" "), 9);
}

QString formatPsInteger(qint64 picoseconds, bool withUnit)
{
    return QString::number(picoseconds) + (withUnit ? QStringLiteral(" ps") : QString());
}

QString formatPsAsSeconds(qint64 picoseconds, bool withUnit)
{
    return QString::asprintf(withUnit ? "%0.12lf S" : "%0.12lf", double(picoseconds) / 1e12);
}

QString formatBytesAsMB(qint64 bytes)
{
    return stripZerosAndPoint(QString::asprintf("%0.3f", double(bytes) / 1048576.0)) + QStringLiteral("MB");
}

QString formatPercent(double ratio)
{
    const double v = ratio * 100;
    int precision = 2;
    // Small values keep a significant digit (bounded for the tiniest values).
    while (v != 0 && std::fabs(v) * powerOfTen(precision - 2) < 0.01 && precision < 30)
        ++precision;
    QString text = QString::asprintf("%0.*f", precision, v);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text + QLatin1Char('%');
}

QString formatValueByRadix(int flags, quint64 value, int radix, int bitCount)
{
    if (flags & 1)
        value ^= value >> 1;
    const int hexDigits = qMax(0, (bitCount + 3) / 4);
    switch (radix) {
    case 0:
        return QStringLiteral("%1").arg(value, hexDigits, 16, QLatin1Char('0')).toUpper();
    case 1:
        return QString::number(value);
    case 2:
        return QString::number(value, 8);
    case 3:
        return QStringLiteral("%1").arg(value, qMax(0, bitCount), 2, QLatin1Char('0'));
    case 4: {
        static const char *const kControl[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                                 "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                                 "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                                 "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
        const unsigned byte = unsigned(value & 0xFF);
        if (byte < 32)
            return QStringLiteral("<%1>").arg(QLatin1String(kControl[byte]));
        if (byte == 32)
            return QStringLiteral("<Space>");
        if (byte < 127)
            return QStringLiteral("'%1'").arg(QChar(byte));
        if (byte == 127)
            return QStringLiteral("<DEL>");
        return QStringLiteral("<%1h>").arg(byte, hexDigits, 16, QLatin1Char('0'));
    }
    default:
        return QString();
    }
}

QString dsoChannelName(int channel)
{
    if (channel < 4096)
        return QString::number(channel);
    if (channel < 8192)
        return QStringLiteral("EXT DSO CH%1").arg(channel - 4095);
    return QStringLiteral("DSO CH%1").arg(channel - 8192);
}

QString dsoChannelName2(int channel) { return dsoChannelName(channel); }

// ---- parsing --------------------------------------------------------------------

qint64 parseNumberWithMultiplier(const QString &text)
{
    double v = leadingNumber(text.toLatin1());
    const QString upper = text.toUpper();
    if (upper.contains(QLatin1Char('K')))
        v *= 1e3;
    else if (upper.contains(QLatin1Char('M')))
        v *= 1e6;
    else if (upper.contains(QLatin1Char('G')))
        v *= 1e9;
    return truncToInt64(v);
}

qint64 parseSizeInBits(const QString &text)
{
    if (!text.endsWith(QLatin1Char('b')) && !text.endsWith(QLatin1Char('B')))
        return 0;
    const double number = std::trunc(leadingNumber(text.toLatin1()));
    const QString upper = text.toUpper();
    double factor = 0;
    if (upper.endsWith(QLatin1String("KB")))
        factor = 1e3;
    else if (upper.endsWith(QLatin1String("MB")))
        factor = 1e6;
    else if (upper.endsWith(QLatin1String("GB")))
        factor = 1e9;
    double bits = number * factor;
    if (text.endsWith(QLatin1Char('B')))
        bits *= 8;
    return truncToInt64(bits);
}

bool parseWithUnits(const QString &text, double &value, const QStringList &units, const QList<double> &factors,
                    Qt::CaseSensitivity cs)
{
    const QString simplified = microAsU(text.simplified());
    const int n = qMin(units.size(), factors.size());
    int best = -1;
    for (int i = 0; i < n; ++i) {
        const QString unit = microAsU(units[i]);
        if (!unit.isEmpty() && simplified.endsWith(unit, cs) && (best < 0 || unit.size() > units[best].size()))
            best = i;
    }
    QString number = simplified;
    double factor = 1;
    if (best >= 0) {
        number = simplified.left(simplified.size() - units[best].size()).simplified();
        factor = factors[best];
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (ok)
        value = v * factor;
    return ok;
}

bool parseTimeToPs(const QString &text, double &picoseconds)
{
    QStringList units;
    QList<double> factors;
    for (int i = 0; i < count(kTimeUnits); ++i) {
        units << QLatin1String(kTimeUnits[i]);
        factors << kTimeFactors[i];
    }
    return parseWithUnits(text, picoseconds, units, factors, Qt::CaseInsensitive);
}

int indexOfAnyChar(const QString &text, const QByteArray &chars, int start)
{
    const QByteArray latin = text.toLatin1();
    if (start < 0 || start >= latin.size())
        return -1;
    for (int i = start; i < latin.size(); ++i)
        if (chars.contains(latin[i]))
            return i;
    return -1;
}

// ---- paths and files ------------------------------------------------------------

QString toNativeCleanPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool trailing = p.endsWith(QLatin1Char('/'));
    QString cleaned = QDir::cleanPath(p);
    if (trailing && !cleaned.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return QDir::toNativeSeparators(cleaned);
}

static int lastSeparator(const QString &p)
{
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? slash : p.lastIndexOf(QLatin1Char('\\'));
}

QString fileNameOfPath(const QString &path)
{
    const QString p = toNativeCleanPath(path);
    const int at = lastSeparator(p);
    return at < 0 ? p : p.mid(at + 1);
}

QString folderOfPath(const QString &path)
{
    const QString p = toNativeCleanPath(path);
    const int at = lastSeparator(p);
    return at < 0 ? p : p.left(at + 1);
}

bool parentDirExists(const QString &path)
{
    const int at = lastSeparator(path);
    if (at < 0)
        return false;
    const QString folder = at == 0 ? path.left(1) : path.left(at);
    return QFileInfo(folder).isDir();
}

QString elidePath(const QString &path, int maximumLength)
{
    const QString cleaned = toNativeCleanPath(path);
    const QChar sep = QDir::separator();
    const int first = cleaned.indexOf(sep);
    const QString head = first < 0 ? QString() : cleaned.left(first + 1);
    QString tail = cleaned.mid(head.size());
    const int room = maximumLength - head.size();
    if (tail.size() <= room)
        return cleaned;
    const QString dots = QStringLiteral("...");
    int at;
    while ((at = tail.indexOf(sep)) >= 0) {
        tail = tail.mid(at + 1);
        if (tail.size() <= room)
            return head + dots + sep + tail;
    }
    return head + dots + tail.right(qMax(0, room));
}

QString elideText(const QString &text, int maximumLength)
{
    if (text.size() <= maximumLength)
        return text;
    return text.left(qMax(0, maximumLength)) + QStringLiteral("...");
}

bool canWriteInFolder(const QString &folder)
{
    QFile f(folder + QStringLiteral("Test.kvr"));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool removeFolderContents(const QString &folder, const KeepEntry &keep)
{
    // An empty path names no folder; with the separator added below it would
    // name the root folder.
    if (folder.isEmpty())
        return false;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QDir dir(path);
    if (!dir.exists())
        return true;
    if (!QFileInfo(dir.path()).isReadable())
        return false;
    bool ok = true;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (keep && keep(e))
            continue;
        if (e.isDir() && !e.isSymLink()) {
            ok = removeFolderContents(e.filePath(), keep) && ok;
            // A subfolder still holding kept entries stays.
            if (keep && !QDir(e.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
                continue;
            ok = dir.rmdir(e.fileName()) && ok;
        } else {
            ok = QFile::remove(e.filePath()) && ok;
        }
    }
    return ok;
}

FILE *fopenUtf8(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    // File names are bytes here, UTF-8 by convention: both forms open alike.
    return std::fopen(path, mode);
}

bool isValidUtf8(const char *bytes, qint64 length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    qint64 i = 0;
    while (i < length) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        quint32 cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= length)
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned cc = s[i + k];
            if (cc < 0x80 || cc > 0xBF)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            return false;
        if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            return false;
        i += more + 1;
    }
    return true;
}

void revealInExplorer(const QString &path) { platform::revealInFileManager(toNativeCleanPath(path)); }

// ---- devices ------------------------------------------------------------------------

bool isKnownDeviceModel(int code)
{
    static const int ranges[][2] = {{200, 201}, {210, 211}, {220, 222}, {225, 227}, {270, 273}, {275, 278},
                                    {280, 285}, {290, 295}, {303, 303}, {313, 313}, {323, 323}, {333, 333},
                                    {400, 404}, {406, 407}, {410, 411}, {415, 416}, {420, 422}, {432, 434},
                                    {443, 443}, {500, 504}, {550, 552}, {554, 554}};
    for (const auto &r : ranges)
        if (code >= r[0] && code <= r[1])
            return true;
    return false;
}

int deviceFamilyOfModel(int code)
{
    static const int ranges[][3] = {{100, 144, 0}, {120, 123, 0}, {200, 228, 1}, {270, 296, 2},
                                    {300, 306, 3}, {311, 314, 3}, {320, 324, 3}, {331, 334, 3},
                                    {400, 444, 4}, {500, 554, 4}, {600, 601, 11}};
    for (const auto &r : ranges)
        if (code >= r[0] && code < r[1])
            return r[2];
    return -1;
}

bool isKernelVersion5() { return QSysInfo::kernelVersion().contains(QLatin1Char('5')); }
