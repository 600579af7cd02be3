/*
 * Turns the words of a remote command into typed values and reads, writes and resolves the
 * protocol-analyzer settings document. The two option scanners walk the parameter list from index
 * 1, as entry 0 is the file name; an option takes the entries after it as its values, and unknown
 * words are skipped. remoteReadPaSettings yields a protocol text that remotePaSettingsProtocol can
 * resolve to an index. No result is kept between calls.
 */
#include "remote/RemoteParams.h"

#include "core/base/Helpers.h"
#include "remote/RemoteCodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <limits>

bool remoteWordIs(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool remoteReadInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

bool remoteParseNumber(const QString &text, qint64 &value)
{
    // Group 1 is the number, group 2 the multiplier letter; HZ or S/S is matched but not captured.
    // "2.5 kHz" gives 2.5 and K, so 2500. Case is ignored, so a small m means mega here, not
    // milli.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([KMG]?)(?:HZ|S/S)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    bool ok = false;
    double number = m.captured(1).toDouble(&ok);
    if (!ok)
        return false;
    const QString unit = m.captured(2).toUpper();
    if (unit == QLatin1String("K"))
        number *= 1e3;
    else if (unit == QLatin1String("M"))
        number *= 1e6;
    else if (unit == QLatin1String("G"))
        number *= 1e9;
    // Written as a negated range test so that a NaN would fail it too. Within the bound qRound64
    // cannot overflow, and value stays untouched on every false return.
    if (!(number <= 1e12 && number >= -1e12))
        return false;
    value = qRound64(number);
    return true;
}

int remoteParseCategory(const QString &text)
{
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("SEARCH"))
        return 0;
    if (word == QLatin1String("TRIGGER"))
        return 1;
    if (word == QLatin1String("STAT") || word == QLatin1String("STATISTICS"))
        return 2;
    if (word == QLatin1String("BOOKMARK"))
        return 3;
    return -1;
}

// strtod reads the leading number and ignores what follows it; text without one counts as 0.
// "10us" is 10 times 1e6, so 10,000,000 ps.
qint64 remoteParseTime(const QString &text, bool &unitGiven)
{
    const QByteArray latin = text.toLatin1();
    const double number = std::strtod(latin.constData(), nullptr);
    struct Unit {
        const char *suffix;
        double factor;
    };
    // The plain s must come last: every other suffix ends in s too, and the first match wins, so
    // "10us" would otherwise be read as ten seconds.
    static const Unit units[] = {{"ps", 1.0}, {"ns", 1e3}, {"us", 1e6}, {"ms", 1e9}, {"s", 1e12}};
    double factor = 1.0;
    unitGiven = false;
    for (const Unit &u : units) {
        // Case matters and nothing is trimmed: "10US", or a blank after the unit, matches no
        // suffix and is taken as picoseconds with unitGiven false.
        if (text.endsWith(QLatin1String(u.suffix), Qt::CaseSensitive)) {
            factor = u.factor;
            unitGiven = true;
            break;
        }
    }
    const double product = number * factor;
    // Out of range of the count: the nearest end (a cast would be undefined).
    if (!(product < 9.2e18))
        return product != product ? 0 : std::numeric_limits<qint64>::max();
    if (!(product > -9.2e18))
        return std::numeric_limits<qint64>::min();
    return qint64(product);
}

// Only the first character after the word and its blanks counts: "CursorB" and "cursor b2" both
// give 66.
int remoteParseCursorLetter(const QString &text)
{
    if (!text.startsWith(QLatin1String("Cursor"), Qt::CaseInsensitive))
        return -1;
    const QString rest = text.mid(6).toUpper().simplified();
    if (rest.isEmpty())
        return -1;
    const QChar c = rest.at(0);
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? c.unicode() : -1;
}

// Stricter than remoteParseCursorLetter: the text must be exactly one or seven characters long,
// blanks included.
int remoteCursorIndex(const QString &text)
{
    QString letter;
    if (text.size() == 1)
        letter = text;
    else if (text.size() == 7 && text.startsWith(QLatin1String("CURSOR"), Qt::CaseInsensitive))
        letter = text.mid(6);
    if (letter.isEmpty())
        return -1;
    const QChar c = letter.at(0).toUpper();
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? c.unicode() - 'A' : -1;
}

// Unlike remoteParseTime, a value outside the range is refused, not clamped, and ps then keeps its
// old value.
bool remoteReadTimePs(const QString &text, qint64 &ps)
{
    double value = 0;
    if (!parseTimeToPs(text.trimmed(), value) || !(value < 9.2e18 && value > -9.2e18))
        return false;
    ps = qint64(value);
    return true;
}

// ---------------------------------------------------------------- table and report saves

RemoteTableSave remoteTableSaveOptions(const QStringList &para, int rows, int columns)
{
    // The range and split fields keep their defaults (rowTo and columnTo at -1) unless such an
    // option brought a value that parsed.
    RemoteTableSave o;
    o.fileName = para.value(0);
    o.csv = o.fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    bool partial = false;
    int split = 0;
    // Range values: first and last row, first and last column (0-based); which were given.
    int range[4] = {0, rows - 1, 0, columns - 1};
    bool given[4] = {false, false, false, false};
    for (int i = 1; i < para.size(); ++i) {
        const QString &p = para.at(i);
        int value = 0;
        if (remoteWordIs(p, "-SAVEALL")) {
            partial = false;
        } else if (remoteWordIs(p, "-SAVESPLIT")) {
            if (i + 1 < para.size() && remoteReadInt(para.at(i + 1), value)) {
                split = value;
                partial = true;
                ++i;
            }
        } else if (remoteWordIs(p, "-SAVERANGE")) {
            // Takes up to four integers and stops at the first entry that is none, which the outer
            // loop then reads as an option. "-SAVERANGE 5 20" on ten rows gives rowFrom 5, rowTo 9
            // and columnRange false.
            for (int k = 0; k < 4 && i + 1 < para.size() && remoteReadInt(para.at(i + 1), value); ++k, ++i) {
                range[k] = value;
                given[k] = true;
                partial = true;
            }
        } else if (remoteWordIs(p, "-ADVRPT")) {
            o.advanced = true;
        } else if (remoteWordIs(p, "-SPLITDUR")) {
            o.splitDuration = true;
        }
    }
    if (partial) {
        o.split = split > 0;
        o.linesPerFile = split;
        o.rowRange = given[0] || given[1];
        // qMax keeps the upper bound at 0 for an empty table, as qBound needs. The end is bounded
        // from below by rowFrom, so on ten rows a range of 8 to 3 becomes 8 to 8.
        o.rowFrom = qBound(0, range[0], qMax(0, rows - 1));
        o.rowTo = qBound(o.rowFrom, range[1], qMax(0, rows - 1));
        o.columnRange = given[2] || given[3];
        o.columnFrom = range[2];
        o.columnTo = range[3];
    }
    return o;
}

namespace {

// A row number or a cursor name ("CursorX", any case) after "-BEGIN" / "-END";
// false when the value names neither (the option is ignored then).
bool readRangeEnd(const QString &value, bool cursors, qint32 &index, bool &isCursor)
{
    if (cursors && value.startsWith(QLatin1String("CURSOR"), Qt::CaseInsensitive)) {
        if (value.size() < 7)
            return false;
        const QChar c = value.at(6).toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
        index = c.unicode();
        isCursor = true;
        return true;
    }
    bool ok = false;
    const int row = value.toInt(&ok);
    if (!ok)
        return false;
    index = row;
    isCursor = false;
    return true;
}

} // namespace

// The end starts at rows, so "-BEGIN 5" alone on 100 rows gives 5 to 100. Row numbers are passed
// on as given.
RemoteReportSave remoteReportSaveOptions(const QStringList &para, int rows, bool cursors)
{
    RemoteReportSave s;
    s.end = rows;
    for (int i = 1; i < para.size(); ++i) {
        const QString &p = para.at(i);
        const bool hasValue = i + 1 < para.size();
        if (remoteWordIs(p, "-BEGIN") || remoteWordIs(p, "-END")) {
            if (!hasValue)
                continue;
            const QString &value = para.at(++i);
            const bool begin = remoteWordIs(p, "-BEGIN");
            if (!cursors) {
                bool ok = false;
                const int row = value.toInt(&ok);
                (ok && !begin ? s.end : s.begin) = ok ? row : 0;
                s.range = true;
            } else if (readRangeEnd(value, true, begin ? s.begin : s.end, begin ? s.beginIsCursor : s.endIsCursor)) {
                s.range = true;
            }
        } else if (cursors && remoteWordIs(p, "-DURATION")) {
            if (!hasValue)
                continue;
            bool unitGiven = false;
            const qint64 ps = remoteParseTime(para.at(++i), unitGiven);
            // A time without a unit is consumed but otherwise ignored.
            if (unitGiven) {
                s.duration = true;
                s.durationPs = ps;
                s.range = true;
            }
        } else if (remoteWordIs(p, "-NOTS")) {
            s.timestamps = false;
        } else if (remoteWordIs(p, "-USESEC")) {
            s.seconds = true;
        } else if (remoteWordIs(p, "-NOHEADER")) {
            s.header = false;
        }
    }
    return s;
}

// ---------------------------------------------------------------- protocol-analyzer settings document

namespace {

// The last member of that name (a later duplicate replaces an earlier one).
const rapidjson::Value *member(const rapidjson::Value &object, const char *name)
{
    const rapidjson::Value *found = nullptr;
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
        // The length is compared too because strcmp stops at a NUL, which a JSON name may hold as
        // an escape; without it a longer name could pass as a match.
        if (m->name.GetStringLength() == std::strlen(name) && std::strcmp(m->name.GetString(), name) == 0)
            found = &m->value;
    }
    return found;
}

// Anything but a string yields a null QString, which compares as empty, so callers need no type
// check of their own.
QString textOf(const rapidjson::Value &v)
{
    return v.IsString() ? QString::fromUtf8(v.GetString(), int(v.GetStringLength())) : QString();
}

} // namespace

// Ends in one of three ways: not accepted, accepted with an error code, or accepted with code 0
// and the protocol filled in, which is empty when that member is neither number nor string.
RemotePaSettings remoteReadPaSettings(const QByteArray &content)
{
    RemotePaSettings out;
    // (Read with rapidjson: Qt's own reader keeps objects of repeated keys
    // for good, which a client could send with every command.)
    QByteArray text = content;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    rapidjson::Document doc;
    // The iterative parser keeps its nesting on the heap, so a deeply nested document cannot
    // exhaust the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.constData(),
                                                                                     size_t(text.size()));
    if (doc.HasParseError() || !doc.IsObject())
        return out;
    const rapidjson::Value *schema = member(doc, "importSchema");
    if (!schema || textOf(*schema).compare(QLatin1String("PA Setting"), Qt::CaseInsensitive) != 0)
        return out;
    out.accepted = true;
    if (const rapidjson::Value *settings = member(doc, "settings")) {
        if (!settings->IsObject()) {
            out.code = RemoteCode::JsonRejected;
            return out;
        }
        for (auto m = settings->MemberBegin(); m != settings->MemberEnd(); ++m) {
            if (textOf(m->name) != QLatin1String("channels")) {
                out.code = RemoteCode::NoJsonExchange;
                return out;
            }
            out.channels = true;
        }
    }
    if (member(doc, "filter")) {
        out.code = RemoteCode::NoJsonExchange;   // filters cannot be imported
        return out;
    }
    const rapidjson::Value *value = member(doc, "protocol");
    if (!value) {
        out.code = RemoteCode::NoStatisticsParameter;
        return out;
    }
    if (value->IsNumber()) {
        // A number outside the count's range names no protocol (a cast would be undefined).
        const double number = value->GetDouble();
        // The fraction is cut: 7.9 becomes "7". The "-" is a text without digits, which
        // remotePaSettingsProtocol cannot turn into a number.
        out.protocol = number > -9.2e18 && number < 9.2e18 ? QString::number(qint64(number)) : QStringLiteral("-");
    } else {
        out.protocol = textOf(*value).trimmed();
    }
    return out;
}

QByteArray remotePaSettingsText(const QString &protocolName)
{
    QJsonObject root;
    root.insert(QStringLiteral("importSchema"), QStringLiteral("PA Setting"));
    root.insert(QStringLiteral("protocol"), protocolName);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int remotePaSettingsProtocol(const QString &wanted, const QStringList &names,
                             const std::function<int(qint32)> &indexOfId)
{
    // Names go first, so a protocol whose name consists of digits wins over one with that number.
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Empty text has to stop here, as strtoul would read it as 0 with end at the terminator and so
    // look up number 0.
    if (wanted.isEmpty() || !indexOfId)
        return -1;
    const QByteArray digits = wanted.toLatin1();
    char *end = nullptr;
    // Base 0 picks the notation: "0x1F" is 31 and "010" is 8. The whole text must be used up, and
    // the bound lets the value fit a qint32; "-5" wraps to a huge value and is refused.
    const unsigned long id = std::strtoul(digits.constData(), &end, 0);
    if (!end || *end != 0 || id > 0x7FFFFFFFul)
        return -1;
    const int at = indexOfId(qint32(id));
    return at >= 0 && at < names.size() ? at : -1;
}
