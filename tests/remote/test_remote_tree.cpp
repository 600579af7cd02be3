// The program's command tree: its shape (the walk depends on pre-order and on
// unique sibling keywords), that every command is reachable by its own path,
// and the function indexes and effective precondition bits of the paths that
// the dispatch relies on.

#include "remote/RemoteCommandTree.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Checks the command table as a flat array in which depth is carried only by iLevel, so an entry's
// parent is found by scanning backwards. The first test checks that shape; the others rely on it
// when they rebuild paths with remoteCommandPath and resolve them with makeRemoteCommand. T and N
// are shared by the tests and only read.
const RemoteCommandNode *T = remoteCommandTable();
const int N = remoteCommandCount();

TEST(RemoteTree, IsAPreOrderTreeWithUniqueSiblings)
{
    // The count is pinned, so adding or removing an entry fails here before the per-entry checks
    // run.
    ASSERT_EQ(N, 184);
    EXPECT_EQ(T[0].iLevel, 0);
    const QRegularExpression keyword(QStringLiteral("^\\*?[A-Z_]+\\??$"));
    for (int i = 0; i < N; ++i) {
        SCOPED_TRACE(remoteCommandPath(T, N, i).toStdString());
        EXPECT_GE(T[i].iLevel, 0);
        EXPECT_LE(T[i].iLevel, 4);
        if (i > 0) {
            // Going down may only be one level at a time, or an entry would have no parent. Going
            // back up may skip levels: 3 followed by 1 passes.
            EXPECT_LE(T[i].iLevel, T[i - 1].iLevel + 1);
        }
        EXPECT_TRUE(keyword.match(QLatin1String(T[i].szKeyword)).hasMatch());
        EXPECT_EQ(T[i].iLevel == 0, T[i].szKeyword[0] == '*');
        EXPECT_EQ(T[i].szAltKeyword, nullptr);
        EXPECT_EQ(T[i].uiAttrib & ~RemoteAttribHidden, 0u);
        EXPECT_EQ(T[i].iReserved, 0);
        // A branch has children, a command has none.
        const bool hasChildren = i + 1 < N && T[i + 1].iLevel == T[i].iLevel + 1;
        // The comparison works both ways: an entry with a deeper successor must carry the branch
        // index, and a leaf must not. The last entry has no successor and counts as a leaf.
        EXPECT_EQ(T[i].uiFnpIndex == RemoteBranchIndex, hasChildren);
    }
    // Paths are unique without regard to case.
    QSet<QString> paths;
    for (int i = 0; i < N; ++i)
        paths.insert(remoteCommandPath(T, N, i).toUpper());
    // The set drops duplicates, so a smaller size means that two siblings share a keyword.
    EXPECT_EQ(paths.size(), N);
}

TEST(RemoteTree, EveryEntryIsFoundByItsOwnPath)
{
    for (int i = 0; i < N; ++i) {
        const QString path = remoteCommandPath(T, N, i);
        quint32 expectedFlag = 0;
        int level = T[i].iLevel;
        expectedFlag |= T[i].uiPrecondition;
        // In pre-order the nearest earlier entry one level up is the parent. From level 2 the scan
        // takes the nearest level 1, then the nearest level 0 before that, and stops there, having
        // gathered the bits of the whole chain.
        for (int j = i - 1; j >= 0 && level > 0; --j) {
            if (T[j].iLevel == level - 1) {
                expectedFlag |= T[j].uiPrecondition;
                level = T[j].iLevel;
            }
        }
        // Looking up the lower-case path also proves that matching ignores case.
        const RemoteCommand cmd = makeRemoteCommand(path.toLower(), T, N);
        EXPECT_EQ(cmd.uiFnpIndex, T[i].uiFnpIndex) << path.toStdString();
        EXPECT_EQ(cmd.uiFlag, expectedFlag) << path.toStdString();
    }
}

TEST(RemoteTree, OnlyTheInternalCaptureBranchIsHidden)
{
    QStringList hidden;
    for (int i = 0; i < N; ++i) {
        if (T[i].uiAttrib & RemoteAttribHidden)
            hidden << remoteCommandPath(T, N, i);
    }
    ASSERT_EQ(hidden.size(), 14);
    for (const QString &path : hidden)
        EXPECT_TRUE(path.startsWith(QStringLiteral("*LA:I_CAPTURE"))) << path.toStdString();
}

TEST(RemoteTree, PathsGiveTheirIndexAndEffectiveBits)
{
    struct Case {
        const char *line;
        quint32 fnp;
        quint32 flag;
    };
    // An unmatched path gives index 0 but keeps the bits of the part that did match: *LA:NOSUCH
    // still has 0x0008. *LA:CAPTURE:START adds 0x0004 to that and gives 0x000C. Text after a space
    // does not disturb the match, while a leading space or a trailing newline does.
    const Case cases[] = {
        {"*idn?", 0x1001, 0},
        {"*IDN?:X", 0, 0},
        {":*IDN?", 0, 0},
        {"*FILE:SAVE -WAVEFILE x", 0x1008, 0x0005},
        {"*FILE:ADDPAGE LA", 0x1011, 0x0006},
        {"*LA:CAPTURE", 1, 0x0008},
        {"*LA:NOSUCH", 0, 0x0008},
        {"*la:capture:start", 0x2001, 0x000C},
        {"*LA:CAPTURE:STOP", 0x2002, 0x0008},
        {"*LA:I_CAPTURE:MODE", 0x2010, 0x000C},
        {"*LA:TRIGGER:JSON:LOAD", 0x2014, 0x000C},
        {"*LA:DECODEREPORT:SELECT", 0x2107, 0x000C},
        {"*LA:DECODEREPORT:DATA?", 0x2105, 0x001C},
        {"*LA:MEASUREMENTREPORT:REFRESH", 0x2145, 0x000C},
        {"*LA:MEASUREMENTREPORT:DATA?", 0x2143, 0x010C},
        {"*LA:TRANSITIONREPORT:CURSORPOSITION?", 0x2127, 0x008C},
        {"*LA:CUSTOMIZEDREPORT:COLUMNHEADER?", 0x216B, 0x000C},
        {"*LA:CUSTOMIZEDREPORT:FETCH:APPLY", 0x2166, 0x000C},
        {"*LA:CUSTOMIZEDREPORT:DATA?", 0x2169, 0x001C},
        {"*LA:WINDOWSIZE:WAVEFORMSIZE", 0x2401, 0x000C},
        {"*LA:CURSOR:SEARCH:SET:BYEDGE", 0x2650, 0x000C},
        {"*LA:CURSOR:SEARCH:START", 0x2602, 0x000C},
        {"*LA:CURSOR:SEARCH:SET:BYEDGE:MORE", 0, 0x000C},
        {"*PA:CAPTURE:TRIGGERED?", 0, 0x1000},
        {"*PA:PROTOCOL?", 0x3004, 0x1000},
        {"*PA:PROTOCOL:LIST?", 0x3005, 0x1000},
        {"*PA:FILTER:STATE?", 0x310D, 0x1004},
        {"*JX:CAPTURE:START", 0x4001, 0xC004},
        {"*JX:ATEMODE:ON", 0x4005, 0xC004},
        {"*JX:ATEMODE:ENTER", 0x4005, 0xC004},
        {"*JX:ATEMODE:OFF", 0x4006, 0xC004},
        {"*JX:ATEMODE:REPORT:JSON:LOAD", 0x400E, 0x4004},
        {"*JX:REPORT:DATA?", 0x4104, 0x4004},
        {"*STB?\n", 0, 0},
        {" *IDN?", 0, 0},
    };
    for (const Case &c : cases) {
        const RemoteCommand cmd = makeRemoteCommand(QString::fromLatin1(c.line), T, N);
        EXPECT_EQ(cmd.uiFnpIndex, c.fnp) << c.line;
        EXPECT_EQ(cmd.uiFlag, c.flag) << c.line;
        EXPECT_TRUE(cmd.iaRegExpStr.isEmpty()) << c.line;
    }
}

} // namespace
