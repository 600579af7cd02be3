// The shape of a statistics list as the page's navigator reads it: a list in
// pre-order, each item followed by as many direct children as its child
// count says (its separate sub-list is the statistics pane's, not shown
// here). "Root(A,B(C))" is a root with the children A and B, B with the
// child C; top-level items are separated by commas.
#pragma once

#include "pa/framework/ProtocolBases.h"

#include <QString>
#include <QStringList>

namespace testsupport {

inline QString statItemShape(const PTC_STAT_LIST &list, int &i, int depth)
{
    const PTC_STAT &s = list.at(i++);
    QString text = QString::fromUtf8(s.name);
    QStringList children;
    for (int c = 0; c < s.childCount && i < list.size() && depth < 64; ++c)
        children << statItemShape(list, i, depth + 1);
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

inline QString statTreeShape(const PTC_STAT_LIST &list)
{
    QStringList top;
    int i = 0;
    while (i < list.size())
        top << statItemShape(list, i, 0);
    return top.join(QLatin1Char(','));
}

} // namespace testsupport
