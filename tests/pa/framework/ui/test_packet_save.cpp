// The "Save as PCAP" command: its checks and warnings, the format chosen by
// name and filter, and one run through the real save-file dialog.

#include "pa/framework/ui/PAPacketSave.h"
#include "support/TestEnv.h"
#include "widgets/GuiHelpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

class VectorRows final : public PAPacketRows {
public:
    qint64 Count() const override { return qint64(rows.size()); }
    const PAReportRecord &Row(qint64 i) const override { return rows[size_t(i)]; }
    std::vector<PAReportRecord> rows;
};

PAReportRecord frameRow(const QString &dst)
{
    PAReportRecord r;
    r.time = 1000000;
    r.cells[1] = dst;
    r.cells[2] = QStringLiteral("02-00-00-00-00-01");
    r.cells[3] = QStringLiteral("88B5");
    r.cells[4] = QByteArray(1, 1) + QByteArray(46, 'x');
    return r;
}

struct Boxes {
    Boxes() { setMessageBoxResponder(record); }
    ~Boxes() { setMessageBoxResponder(nullptr); }
    static int record(QMessageBox *box)
    {
        seen() << box->windowTitle() + QStringLiteral(" | ") + box->text();
        return QMessageBox::Ok;
    }
    static QStringList &seen()
    {
        static QStringList s;
        return s;
    }
};

struct Chooser {
    explicit Chooser(QString answer, QString filter = QString()) : m_answer(std::move(answer)), m_filter(std::move(filter))
    {
        PASetPacketFileChooser([this](QWidget *, const QString &caption, const QString &start, const QString &filters,
                                      QString *filter) {
            ++calls;
            this->caption = caption;
            this->start = start;
            this->filters = filters;
            this->preselected = *filter;
            if (!m_filter.isEmpty())
                *filter = m_filter;
            return m_answer;
        });
    }
    ~Chooser() { PASetPacketFileChooser(nullptr); }
    int calls = 0;
    QString caption, start, filters, preselected;

private:
    QString m_answer, m_filter;
};

} // namespace

TEST(PacketFileChoice, FormatByNameAndFilter)
{
    const QString pcapFilter = QStringLiteral("PCAP files (*.pcap)");
    const QString ngFilter = QStringLiteral("PCAPNG files (*.pcapng)");
    struct Case {
        const char *answer;
        QString filter;
        const char *file;
        PAPacketFormat format;
    } cases[] = {
        {"/a/x.pcap", ngFilter, "/a/x.pcap", PAPacketFormat::Pcap},
        {"/a/x.PCAPNG", pcapFilter, "/a/x.PCAPNG", PAPacketFormat::Pcapng},
        {"/a/x.PcAp", pcapFilter, "/a/x.PcAp", PAPacketFormat::Pcap},
        {"/a/x", ngFilter, "/a/x.pcapng", PAPacketFormat::Pcapng},
        {"/a/x", pcapFilter, "/a/x.pcap", PAPacketFormat::Pcap},
        {"/a/x.cap", QString(), "/a/x.cap.pcap", PAPacketFormat::Pcap},
    };
    for (const Case &c : cases) {
        const PAPacketFileChoice choice = PAPacketFileFor(QString::fromLatin1(c.answer), c.filter);
        EXPECT_EQ(choice.fileName, QString::fromLatin1(c.file)) << c.answer;
        EXPECT_EQ(choice.format, c.format) << c.answer;
    }
}

TEST(PacketSave, ChecksBeforeTheDialog)
{
    Boxes boxes;
    Boxes::seen().clear();
    Chooser chooser(QStringLiteral("/nowhere/x.pcap"));
    VectorRows rows;
    rows.rows.push_back(frameRow(QStringLiteral("01-23-45-67-89-AB")));
    PAPacketSaveSource s;
    s.rows = &rows;
    s.valueColumns = 9;
    EXPECT_FALSE(PASavePacketCapture(nullptr, s));
    EXPECT_EQ(Boxes::seen(),
              QStringList{"Save as PCAP | Save as PCAP is only supported for protocols with PCAP support."});
    EXPECT_EQ(chooser.calls, 0);

    // An empty table: nothing asked, nothing said.
    Boxes::seen().clear();
    VectorRows empty;
    s.hasPackets = true;
    s.rows = &empty;
    EXPECT_FALSE(PASavePacketCapture(nullptr, s));
    EXPECT_TRUE(Boxes::seen().isEmpty());
    EXPECT_EQ(chooser.calls, 0);
}

TEST(PacketSave, DialogAndFailure)
{
    QTemporaryDir dir;
    Boxes boxes;
    Boxes::seen().clear();
    VectorRows rows;
    PAReportRecord noFrame = frameRow(QStringLiteral("0123456789"));
    rows.rows.push_back(noFrame);
    PAPacketSaveSource s;
    s.hasPackets = true;
    s.rows = &rows;
    s.valueColumns = 9;
    s.proposedName = QStringLiteral("/a/my.data/x.pcap");
    {
        Chooser chooser(dir.path() + QStringLiteral("/none.pcap"));
        EXPECT_FALSE(PASavePacketCapture(nullptr, s));
        EXPECT_EQ(chooser.caption, QStringLiteral("Save as PCAP/PCAPNG"));
        EXPECT_EQ(chooser.start, QStringLiteral("/a/my.data/x.pcap"));
        EXPECT_EQ(chooser.filters, QStringLiteral("PCAP files (*.pcap);;PCAPNG files (*.pcapng)"));
        EXPECT_EQ(chooser.preselected, QStringLiteral("PCAP files (*.pcap)"));
    }
    EXPECT_EQ(Boxes::seen(), QStringList{"Save as PCAP/PCAPNG | Failed to save packet file!"});
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/none.pcap")));

    // Cancelled: nothing written, nothing said.
    Boxes::seen().clear();
    rows.rows.push_back(frameRow(QStringLiteral("01-23-45-67-89-AB")));
    {
        Chooser chooser{QString()};
        EXPECT_FALSE(PASavePacketCapture(nullptr, s));
    }
    EXPECT_TRUE(Boxes::seen().isEmpty());
}

TEST(PacketSave, ThroughTheRealSaveDialog)
{
    QTemporaryDir dir;
    VectorRows rows;
    rows.rows.push_back(frameRow(QStringLiteral("01:23:45:67:89:ab")));
    PAPacketSaveSource s;
    s.hasPackets = true;
    s.rows = &rows;
    s.valueColumns = 9;
    s.proposedName = dir.path() + QStringLiteral("/page.pcap");
    // The user picks the PCAPNG filter and types a name without extension.
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Save as PCAP/PCAPNG"));
        dlg->selectNameFilter(QStringLiteral("PCAPNG files (*.pcapng)"));
        auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("chosen"));
        auto *buttons = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton *save = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        answered = true;
        QTest::mouseClick(save, Qt::LeftButton);
    });
    EXPECT_TRUE(PASavePacketCapture(nullptr, s));
    EXPECT_TRUE(answered);
    const QByteArray b = testenv::readFile(dir.path() + QStringLiteral("/chosen.pcapng"));
    ASSERT_GE(b.size(), 4);
    EXPECT_EQ(b.left(4), QByteArray::fromHex("0a0d0d0a"));
}
