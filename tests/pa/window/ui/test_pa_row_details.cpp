// The detail pane of protocols whose rows carry more than their data cell
// shows: a CAN frame's fields (also without data), an error or overload
// frame for what it is, a HID over I2C row's fields and what its length or
// command says, a Modbus exception response's function and code. Each
// protocol captured on the demonstration instrument; the detail read where
// the user clicks (the marked column), once through the table and its pane.

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"
#include "support/PageTestTools.h"

#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <functional>

namespace {

namespace can = pa::modules::can;
namespace hid = pa::modules::hid_i2c;
namespace modbus = pa::modules::modbus;

class PaRowDetails : public PaPageTestBase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

QString plain(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

struct Kind {
    const char *what;
    std::function<bool(const PAReportRecord &)> matches;
    std::vector<const char *> lines;   // each in the detail
};

struct Protocol {
    quint32 id;
    int column;   // the marked column the user clicks
    qint64 rows;  // enough for every kind (the serial line of Modbus is slow)
    std::vector<Kind> kinds;
};

qint64 canType(const PAReportRecord &r) { return r.cells.At(can::CANCell::Type).toLongLong(); }

hid::HidRowKind hidKind(const PAReportRecord &r)
{
    hid::HidRowView v;
    return hid::HidCompactRowView(r, v) ? v.kind : hid::HidRowKind::None;
}

int modbusFunction(const PAReportRecord &r)
{
    bool ok = false;
    const int f = r.cells.At(modbus::MODBUSCell::Function).toString().trimmed().toInt(&ok, 16);
    return ok ? f : -1;
}

} // namespace

TEST_F(PaRowDetails, RowsShowTheFieldsTheyCarry)
{
    const Protocol protocols[] = {
        {quint32(can::CANProtocolId),
         can::CANCell::Data + 1,
         400,
         {{"a data frame with data",
           [](const PAReportRecord &r) { return canType(r) <= 1 && r.cells.At(can::CANCell::Data).isValid(); },
           {"CAN data frame, ", "Identifier = ", "Data length = ", "[Raw Data]", "CRC = ", "ACK = "}},
          {"a remote frame",
           [](const PAReportRecord &r) {
               return (canType(r) == 2 || canType(r) == 3) && r.cells.At(can::CANCell::Crc).isValid();
           },
           {"CAN remote frame, ", "Identifier = ", "Data = none: a request for the identifier's data", "CRC = "}},
          {"a frame with a CRC error",
           [](const PAReportRecord &r) { return r.cells.At(can::CANCell::Error).toString() == QLatin1String("CRC"); },
           {"Error = CRC: CRC error: "}},
          {"an error frame", [](const PAReportRecord &r) { return canType(r) == can::CANErrorFrame; }, {"CAN error frame"}},
          {"an overload frame", [](const PAReportRecord &r) { return canType(r) == can::CANOverload; },
           {"CAN overload frame"}}}},
        {quint32(hid::HidOverI2CProtocolId),
         hid::HidCell::Field + 1,
         200,
         {{"a length field", [](const PAReportRecord &r) { return hidKind(r) == hid::HidRowKind::LengthField; },
           {"HID over I2C: ", "Address(7b) = ", "Field = Length Field(", "Length = "}},
          {"a command", [](const PAReportRecord &r) { return hidKind(r) == hid::HidRowKind::Command; },
           {"Field = Command(", "Op Code(", "Report Type("}},
          {"report data", [](const PAReportRecord &r) { return hidKind(r) == hid::HidRowKind::DataText; },
           {"HID over I2C: ", "[Data Bytes]"}}}},
        {quint32(modbus::MODBUSProtocolId),
         modbus::MODBUSCell::Data + 1,
         40,
         {{"an exception response", [](const PAReportRecord &r) { return modbusFunction(r) >= 0x80; },
           {"Exception response", "(exception to ", "Exception code= ", "[Data Block]"}},
          {"a request", [](const PAReportRecord &r) { return modbusFunction(r) > 0 && modbusFunction(r) < 0x80; },
           {"[Data Block]"}}}},
    };

    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    for (const Protocol &p : protocols) {
        SCOPED_TRACE(p.id);
        ASSERT_TRUE(pickProtocol(page, p.id));
        ASSERT_TRUE(captureRows(page, p.rows, 60000));
        PADataModel *model = page->model();
        PARowStore &store = *model->Store();
        for (const Kind &k : p.kinds) {
            qint64 found = -1;
            for (qint64 r = 0; r < store.Count() && found < 0; ++r)
                if (k.matches(*store.At(quint64(r))))
                    found = r;
            ASSERT_GE(found, 0) << "the capture has " << k.what;
            const QString detail = plain(model->index(int(found), p.column).data(PARoleDetail).toString());
            for (const char *line : k.lines)
                EXPECT_TRUE(detail.contains(QLatin1String(line))) << k.what << " (row " << found << "):\n"
                                                                   << detail.toStdString();
        }
        // The first kind as the user meets it: its row clicked in the table.
        qint64 first = -1;
        for (qint64 r = 0; r < store.Count() && first < 0; ++r)
            if (p.kinds.front().matches(*store.At(quint64(r))))
                first = r;
        page->tableView()->setCurrentIndex(page->proxy()->index(int(first), p.column));
        EXPECT_TRUE(waitUntil([&] { return browser->toPlainText().contains(QLatin1String(p.kinds.front().lines.back())); },
                              5000))
            << browser->toPlainText().toStdString();
    }
}
