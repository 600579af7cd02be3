#include "remote/RemoteCommand.h"

#include <QRegularExpression>

namespace {

QStringList splitHeader(const QString &text)
{
    return text.toUpper().split(QLatin1Char(':'), Qt::KeepEmptyParts);
}

bool keywordMatches(const char *keyword, quint32 attrib, const QString &part)
{
    if (!keyword)
        return false;
    const QString key = QString::fromLatin1(keyword);
    if (attrib & RemoteAttribRegExp) {
        const QRegularExpression re(key);
        return re.isValid() && re.match(part).hasMatch();
    }
    return key.compare(part, Qt::CaseInsensitive) == 0;
}

} // namespace

void parseRemoteCommand(const QString &line, QStringList *header, QStringList *parameters)
{
    header->clear();
    parameters->clear();
    const int e = line.indexOf(QLatin1Char(' '));
    if (e < 0) {
        *header = splitHeader(line);
        return;
    }
    *header = splitHeader(line.left(e));
    const QString text = line.mid(e + 1);
    int h = 0;
    bool inside = false;
    bool held = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0xFF)
            continue;
        if (c == QLatin1Char('"')) {
            held = true;
            inside = !inside;
        } else if (c == QLatin1Char(' ') && !inside) {
            const QString token = text.mid(h, i - h);
            if (held)
                parameters->append(token.size() >= 2 ? token.mid(1, token.size() - 2) : QString());
            else if (!token.isEmpty())
                parameters->append(token);
            held = false;
            h = i + 1;
        }
    }
    QString rest = text.mid(h);
    if (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
            rest = rest.size() >= 2 ? rest.mid(1, rest.size() - 2) : QString();
        parameters->append(rest);
    }
}

quint32 lookupRemoteCommand(const QStringList &header, const RemoteCommandNode *table, int count, quint32 *flag,
                            QStringList *regExpMatches)
{
    *flag = 0;
    regExpMatches->clear();
    const int n = header.size();
    if (!table || n == 0)
        return 0;
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        const RemoteCommandNode &node = table[i];
        if (node.iLevel > depth)
            continue;   // inside a subtree that did not match
        if (node.iLevel < depth)
            return 0;   // the matched subtree has no such child
        const QString &part = header.at(depth);
        const bool hit = keywordMatches(node.szKeyword, node.uiAttrib, part)
                         || keywordMatches(node.szAltKeyword, node.uiAttrib, part);
        if (!hit)
            continue;
        if (node.uiAttrib & RemoteAttribRegExp)
            regExpMatches->append(part);
        *flag |= node.uiPrecondition;
        if (++depth == n)
            return node.uiFnpIndex;
    }
    return 0;
}

RemoteCommand makeRemoteCommand(const QString &line, const RemoteCommandNode *table, int count)
{
    RemoteCommand cmd;
    QStringList header;
    parseRemoteCommand(line, &header, &cmd.iaPara);
    cmd.uiFnpIndex = lookupRemoteCommand(header, table, count, &cmd.uiFlag, &cmd.iaRegExpStr);
    return cmd;
}
