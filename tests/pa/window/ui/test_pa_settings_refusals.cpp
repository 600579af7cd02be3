// A settings box the module cannot read, in the whole program (offscreen,
// demonstration instrument): the protocol dialog's OK refuses it, naming the
// box in the message the user sees and marking it red, the dialog stays
// open and nothing is stored; mended, the same OK stores what was typed.

#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Drives the protocol dialog with a table of cases, each naming a protocol, one box of its
// settings form, texts that must be refused and one that must be accepted. For each case the test
// opens the dialog through pickProtocol and works inside its callback, typing each bad text,
// pressing OK and comparing the settings store with a copy taken beforehand. The callback ends by
// typing the good text, and the stored parameter blob is checked once pickProtocol has returned.
// Both cases run on the same page, one after the other.
class PaSettingsRefusalTest : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 3}"); }
};

bool isRed(const QWidget *e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

void typeInto(QWidget *box, const QString &text)
{
    // Called by name because the box is known only as a QWidget; line edits and plain text edits
    // both have a clear() slot.
    QMetaObject::invokeMethod(box, "clear");
    QTest::keyClicks(box, text);
}

namespace LF = pa::modules::ltpi::LTPIField;

struct Row {
    qint32 protocol;
    const char *box;
    std::vector<std::pair<const char *, const char *>> refused;   // typed, part of the message
    const char *mended;
    std::function<void(const quint8 *blob)> stored;
};

} // namespace

TEST_F(PaSettingsRefusalTest, AnUnreadableBoxIsRefusedAtOKNamedAndMarked)
{
    const Row rows[] = {
        {pa::modules::ltpi::LTPIProtocolId,
         "lePattern",
         {{"3C zz", "Byte 1-15 (hex): \"zz\" is not a hexadecimal byte"},
          {"3C 1FF", "Byte 1-15 (hex): \"1FF\" is not a hexadecimal byte"},
          {"0 1 2 3 4 5 6 7 8 9 A B C D E F", "holds more than 15 bytes"}},
         "3c, 0x01",
         [](const quint8 *blob) {
             const quint8 *pattern = blob + LF::PatternHeader;
             // "3c, 0x01" gives two bytes, found at 5 and 6 behind the 0xBC at 4; the low four
             // bits here are 3, matching those three bytes.
             EXPECT_EQ(pattern[3] & 15, 3);
             EXPECT_EQ(pattern[4], 0xBC);
             EXPECT_EQ(pattern[5], 0x3C);
             EXPECT_EQ(pattern[6], 0x01);
         }},
        {pa::modules::bissc::BissCProtocolId,
         "m_EtBitLength",
         {{"twelve", "Serial data length (bits): \"twelve\" is not a whole number from 0 to 255"},
          {"256", "\"256\" is not a whole number from 0 to 255"}},
         "24",
         [](const quint8 *blob) {
             EXPECT_EQ(PAGetLE<qint32>(blob, pa::modules::bissc::BissCParamField::DataLength), 24);
         }},
    };
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    // Returns a deep copy, so a later change in the store can't alter the "before" value. A
    // protocol without parameters gives an empty array.
    const auto storedBlob = [page](qint32 id) {
        const PAProtocolSettingsStore *store = page->settingsStore();
        return store->HasParam(id) ? QByteArray(reinterpret_cast<const char *>(store->ParamBlobOf(id)), store->ParamLength(id))
                                   : QByteArray();
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.box);
        const QByteArray before = storedBlob(r.protocol);
        // A failed ASSERT inside the callback leaves only the callback, so this flag tells the
        // test body whether the whole refusal loop ran.
        bool refusedEach = false;
        ASSERT_TRUE(pickProtocol(page, quint32(r.protocol), [&](PAProtocolDlg *dlg) {
            QWidget *form = dlg->settingWidget();
            auto *box = form->findChild<QWidget *>(QLatin1String(r.box));
            ASSERT_TRUE(box);
            auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("okButton"));
            for (const auto &[typed, says] : r.refused) {
                SCOPED_TRACE(typed);
                KvBoxResponder::enable();
                typeInto(box, QString::fromLatin1(typed));
                EXPECT_TRUE(isRed(box)) << "red while typed in";
                QTest::mouseClick(ok, Qt::LeftButton);
                // Read before the responder is disabled; exactly one message is expected per
                // refused text, and first() below needs a non-empty list.
                const QList<KvBoxResponder::Asked> asked = KvBoxResponder::asked();
                KvBoxResponder::disable();
                ASSERT_EQ(asked.size(), 1);
                EXPECT_TRUE(asked.first().text.contains(QLatin1String(says))) << asked.first().text.toStdString();
                EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
                // The same form must survive the refusal, as the next text goes into the box
                // pointer found in it.
                EXPECT_EQ(dlg->settingWidget(), form);
                EXPECT_TRUE(isRed(box));
                EXPECT_EQ(storedBlob(r.protocol), before) << "nothing stored";
            }
            refusedEach = true;
            // Mended: pickProtocol's OK goes through.
            typeInto(box, QString::fromLatin1(r.mended));
            EXPECT_FALSE(isRed(box));
        }));
        ASSERT_TRUE(refusedEach);
        ASSERT_EQ(page->protocolId(), quint32(r.protocol));
        ASSERT_TRUE(page->settingsStore()->HasParam(r.protocol));
        r.stored(page->settingsStore()->ParamBlobOf(r.protocol));
    }
}
