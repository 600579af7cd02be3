// Every picture and file the program's code, forms and style sheets name by a
// resource path (":/…", "qrc:/…", url(:/…)) is in the embedded tree: a name
// without its file shows as an empty button or a blank label, with no message
// anywhere. Names built with %1 need at least one file of their pattern.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QString kSource = QStringLiteral(PC_TEST_SOURCE_DIR);
// The folders the program is built from (tests, the stand-ins and the tools name no resource).
const char *const kFolders[] = {"app", "page", "widgets", "pa", "la", "ethernet", "dso", "remote", "core", "platform"};

// Each resource path of the program's sources, with the first place that names it.
std::map<QString, QString> referencedPaths()
{
    static const QRegularExpression ref(QStringLiteral(R"((?:"|>|url\(\s*["']?)(?:qrc)?(:/[^"<>)'\s\\]+))"));
    std::map<QString, QString> out;
    for (const char *folder : kFolders) {
        QDirIterator it(kSource + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.qss")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            int line = 0;
            while (!f.atEnd()) {
                const QString text = QString::fromUtf8(f.readLine());
                ++line;
                for (auto m = ref.globalMatch(text); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    out.emplace(name, QStringLiteral("%1:%2").arg(QDir(kSource).relativeFilePath(path)).arg(line));
                }
            }
        }
    }
    return out;
}

// What the .qrc files of the source tree embed besides resources/ (a module's
// own tree, registered when the module first needs it).
std::set<QString> qrcPaths()
{
    std::set<QString> out;
    QDirIterator it(kSource, {QStringLiteral("*.qrc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QDir(kSource).relativeFilePath(path).startsWith(QLatin1String("build")))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&f);
        QString prefix;
        while (!xml.atEnd()) {
            if (!xml.readNextStartElement())
                continue;
            if (xml.name() == QLatin1String("qresource")) {
                prefix = xml.attributes().value(QLatin1String("prefix")).toString();
            } else if (xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
                const QString file = xml.readElementText();
                QString name = prefix + QLatin1Char('/') + (alias.isEmpty() ? file : alias);
                name.replace(QRegularExpression(QStringLiteral("/+")), QStringLiteral("/"));
                out.insert(QStringLiteral(":") + name);
            }
        }
    }
    return out;
}

bool embedded(const QString &name, const std::set<QString> &qrc)
{
    return QFile::exists(name) || qrc.count(name);
}

// A name built with %1 (or %2 …): some embedded file fits its pattern.
bool patternEmbedded(const QString &name, const std::set<QString> &qrc)
{
    QString pattern = QRegularExpression::escape(name);   // "%1" becomes "\%1"
    pattern.replace(QRegularExpression(QStringLiteral(R"(\\?%\d)")), QStringLiteral(".+"));
    const QRegularExpression fits(QRegularExpression::anchoredPattern(pattern));
    const QString folder = name.left(name.lastIndexOf(QLatin1Char('/')));
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        if (fits.match(folder + QLatin1Char('/') + entry).hasMatch())
            return true;
    for (const QString &entry : qrc)
        if (fits.match(entry).hasMatch())
            return true;
    return false;
}

} // namespace

TEST(ResourcePaths, EveryNamedResourceIsEmbedded)
{
    const std::map<QString, QString> refs = referencedPaths();
    // The scan finds the names (a broken pattern would pass every tree).
    ASSERT_GT(refs.size(), 50u);
    ASSERT_TRUE(refs.count(QStringLiteral(":/icon/res/RYX_Start.png")));
    const std::set<QString> qrc = qrcPaths();
    for (const auto &[name, where] : refs) {
        if (name.endsWith(QLatin1Char('/')))
            continue;   // a folder the code appends names to
        const bool ok = name.contains(QRegularExpression(QStringLiteral(R"(%\d)"))) ? patternEmbedded(name, qrc)
                                                                                    : embedded(name, qrc);
        EXPECT_TRUE(ok) << name.toStdString() << " (named at " << where.toStdString() << ") is not embedded";
    }
}

TEST(ResourcePaths, TheScanSeesFormsStyleSheetsAndBuiltNames)
{
    const std::map<QString, QString> refs = referencedPaths();
    // A form's icon, a style sheet's url() and a name built with %1.
    EXPECT_TRUE(refs.count(QStringLiteral(":/icon/res/BUS_Swap.png")));
    EXPECT_TRUE(refs.count(QStringLiteral(":/image/res/checkbox_tristate.png")));
    EXPECT_TRUE(refs.count(QStringLiteral(":/image/res/PA_LA_D%1.png")));
    // A style sheet's escaped quote ends the name.
    EXPECT_TRUE(refs.count(QStringLiteral(":/icon/res/RptIcon_Find.png")));
    const std::set<QString> qrc = qrcPaths();
    EXPECT_TRUE(patternEmbedded(QStringLiteral(":/image/res/PA_LA_D%1.png"), qrc));
    EXPECT_FALSE(patternEmbedded(QStringLiteral(":/image/res/NoSuchFamily_%1.png"), qrc));
    EXPECT_FALSE(embedded(QStringLiteral(":/icon/res/NoSuchPicture.png"), qrc));
}
