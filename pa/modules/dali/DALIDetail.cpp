// The detail of a DALI row: what the frame is and, for a backward frame, the
// query it answers and the answer decoded (the table's description cell
// holds the decoded value alone, and a row is one line high).

#include "pa/modules/dali/DALIModule.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/dali/DaliTables.h"

namespace pa::modules::dali {

namespace {

QString hex2(int v) { return QString::asprintf("%02Xh", unsigned(v & 0xFF)); }

// The name of a command number as the forward frame's description gives it
// ("160_QUERY ACTUAL LEVEL", "258_INITIALISE"); empty when it has none.
QString commandName(int command)
{
    QString name;
    if (command >= 0 && command < DaliCommandCount) {
        name = DaliCommandName(command).trimmed();
    } else {
        for (int r = DaliFirstSpecialRow; r < DaliSpecialRowCount && name.isEmpty(); ++r)
            if (DaliSpecialCommand(r).code == command)
                name = DaliSpecialCommand(r).name;
    }
    return name.isEmpty() ? QString() : QStringLiteral("%1_%2").arg(command).arg(name);
}

QString classText(DaliClass c)
{
    switch (c) {
    case DaliClass::Short: return QStringLiteral("short address");
    case DaliClass::Group: return QStringLiteral("group address");
    case DaliClass::Broadcast: return QStringLiteral("broadcast");
    case DaliClass::Special: return QStringLiteral("special command");
    case DaliClass::Unknown: return QStringLiteral("no address class (unknown command)");
    default: return QStringLiteral("no address class");
    }
}

// The lines of a description cell, each indented under its title; an
// answer's closing "(0x..h)" goes (the detail gives the byte above it).
QString lines(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = p.trimmed();
    if (parts.size() > 1 && parts.last().startsWith(QLatin1String("(0x")))
        parts.removeLast();
    return parts.join(QStringLiteral("\n    "));
}

} // namespace

bool DaliRowDetail(PAModuleCtx *, const PAReportRecord &row, int, QString &out)
{
    DaliRowFields f;
    if (!DaliReadRow(row, f) || f.byteCount < 1)
        return false;
    const QString description = row.cells.At(DALICell::Description).toString();
    const QString error = row.cells.At(DALICell::Error).toString();
    QString text;
    if (f.byteCount == 1) {
        const int a = f.bytes[0];
        text += QStringLiteral("DALI backward frame (an answer)\n");
        text += QStringLiteral("Answer = %1 (%2)\n").arg(hex2(a)).arg(a);
        const int command = DaliAnsweredCommand(row);
        if (command >= 0) {
            const QString name = commandName(command);
            text += QStringLiteral("Answers = %1\n")
                        .arg(name.isEmpty() ? QStringLiteral("command %1").arg(command) : name);
            if (command >= DaliAnswerCommandCount || DaliAnswerDecode(command).type == 0)
                text += QStringLiteral("Value = %1: the command's answer has no decoding of its own\n").arg(a);
            else
                text += QStringLiteral("Value = %1\n").arg(lines(DaliAnswerText(command, a)));
        } else {
            text += QStringLiteral("Answers = the forward frame before it\n");
            if (!description.isEmpty())
                text += QStringLiteral("Value = %1\n").arg(lines(description));
        }
    } else {
        const int address = f.bytes[0];
        QString data;
        for (int i = 0; i < f.byteCount; ++i)
            data += QString::asprintf("%02X", unsigned(f.bytes[i]));
        text += QStringLiteral("DALI forward frame, %1 bits\n").arg(8 * f.byteCount);
        text += QStringLiteral("Data = %1h\n").arg(data);
        text += QStringLiteral("Address byte = %1: %2").arg(hex2(address), classText(f.cls));
        const QString shown = row.cells.At(DALICell::Address).toString();
        if (!shown.isEmpty())
            text += QStringLiteral(" %1").arg(shown);
        text += QLatin1Char('\n');
        if (f.byteCount == 2 && (f.cls == DaliClass::Short || f.cls == DaliClass::Group || f.cls == DaliClass::Broadcast))
            text += (address & 1) ? QStringLiteral("Selector bit = 1: the second byte is a command\n")
                                  : QStringLiteral("Selector bit = 0: the second byte is a direct arc power level\n");
        if (!description.isEmpty())
            text += QStringLiteral("Command = %1\n").arg(lines(description));
    }
    if (!error.isEmpty())
        text += QStringLiteral("Frame error = %1\n").arg(error);
    out = ToCourierPreHtml(text.toHtmlEscaped());
    return true;
}

} // namespace pa::modules::dali
