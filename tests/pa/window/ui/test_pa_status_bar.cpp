// The protocol-analyzer page's status bar as a user reads it after a capture
// run from the ribbon on the demonstration instrument: "Packet: n (E:e)"
// counts the packets the table shows (not its capture notes) and, apart,
// the packets it flags as errors (by their colour, or by the texts a
// protocol flags them with).

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"

#include <QColor>
#include <QLabel>

#include <functional>

namespace {

struct ErrorCase {
    const char *name;
    qint32 id;
    qint64 rows;   // what the capture runs for
    // Whether a row, as the table shows it (its cell texts by column title
    // and its background), is flagged as an error.
    std::function<bool(const std::function<QString(const char *)> &, const QColor &)> flagged;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

const QColor kErrorColour(255, 153, 104);   // the table's colour of error rows
const QColor kMismatchColour(255, 153, 204);

const ErrorCase kCases[] = {
    {"CAN", pa::modules::can::CANProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"BissC", pa::modules::bissc::BissCProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"MDIO", pa::modules::mdio::MDIOProtocolId, 200, [](auto, const QColor &bg) { return bg == kErrorColour; }},
    {"PROFIBUS", pa::modules::profibus::ProfiBusProtocolId, 300,
     [](auto, const QColor &bg) { return bg == kErrorColour || bg == kMismatchColour; }},
    {"LIN", pa::modules::lin::LINProtocolId, 200, [](auto text, const QColor &) { return !text("Information").isEmpty(); }},
    // DALI gives its error frames the colour of broadcast and unknown frames.
    {"DALI", pa::modules::dali::DALIProtocolId, 300, [](auto text, const QColor &) { return !text("Error").isEmpty(); }},
    {"Modbus", pa::modules::modbus::MODBUSProtocolId, 80,
     [](auto text, const QColor &) {
         return text("CRC(h)/LRC+End").endsWith(QLatin1String("(Err)")) || !text("Parity error").trimmed().isEmpty();
     }},
};

class PaStatusBarTest : public PaPageTestWithParam<ErrorCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

} // namespace

TEST_P(PaStatusBarTest, ThePacketCountLeavesTheNotesOutAndTheErrorCountCountsTheFlaggedRows)
{
    const ErrorCase &c = GetParam();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pickProtocol(page, quint32(c.id)));
    ASSERT_TRUE(captureRows(page, c.rows));
    PAFilterModel *proxy = page->proxy(0);
    ASSERT_TRUE(waitUntil([&] { return proxy->rowCount() == page->model(0)->LockedRowCount(); }, 10000));
    page->UpdateStatusBar();
    // The rows as the table shows them.
    QStringList titles;
    for (int col = 0; col < proxy->columnCount(); ++col)
        titles << proxy->headerData(col, Qt::Horizontal).toString();
    int notes = 0, errors = 0, packets = 0;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const auto text = [&](const char *title) {
            const int col = titles.indexOf(QLatin1String(title));
            EXPECT_GE(col, 0) << title;
            return proxy->index(r, col).data().toString();
        };
        bool note = false;
        for (int col = 0; col < proxy->columnCount() && !note; ++col)
            note = proxy->index(r, col).data().toString().startsWith(QLatin1String("*** "));
        if (note)
            ++notes;
        else if (c.flagged(text, proxy->index(r, 1).data(Qt::BackgroundRole).value<QColor>()))
            ++errors;
        else
            ++packets;
    }
    // Started, demonstration, stopped.
    EXPECT_EQ(notes, 3);
    EXPECT_GT(errors, 0) << "the demonstration traffic of " << c.name << " has errors";
    EXPECT_EQ(page->packetText(), QStringLiteral("Packet: %1 (E:%2)").arg(packets).arg(errors));
    // The line box beside counts the table's lines, the notes too (each can be gone to).
    auto *lines = page->findChild<QLabel *>(QStringLiteral("packetCountLabel"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->text(), QStringLiteral("/ %1").arg(proxy->rowCount()));
}

INSTANTIATE_TEST_SUITE_P(Protocols, PaStatusBarTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });
