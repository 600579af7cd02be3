// The DP AUX trigger dialog and its event editor: defaults on a new record,
// the form -> record through OK, an event pattern made in the editor, the
// address lists following the version, and the buffer of the saved record.

#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_TrigObjWidget.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "pa/modules/dpaux/dpcd/DpcdDatabase.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <QDir>

#include <cstring>
#include <memory>

using namespace DpAuxTrig;

namespace {

std::unique_ptr<TRIG_RECORD> record(quint64 rate)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(r->bytes(), 0, sizeof(TRIG_RECORD));
    r->u64SampleRate = rate;
    return r;
}

template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// PELLUCAST_TEST_SHOTS=<folder> keeps a picture.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(DpAuxTriggerDialog, NewRecordOpensWithDefaultsAndOkSavesThem)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&dlg, "leDatRate")->text(), QStringLiteral("1000"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDpVer")->count(), 18);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDpVer")->itemText(0), QStringLiteral("All versions"));
    EXPECT_EQ(child<QSpinBox>(&dlg, "spAuxCh")->maximum(), 15);
    EXPECT_EQ(dlg.fwBufferLength(), 456);
    EXPECT_EQ(dlg.firstMappedChannel(), 15);

    // LA channel 3, 500 kHz, No Reply and SOF(Sink); OK writes the record.
    child<QSpinBox>(&dlg, "spAuxCh")->setValue(3);
    child<QLineEdit>(&dlg, "leDatRate")->setText(QStringLiteral("500"));
    QTest::mouseClick(child<QCheckBox>(&dlg, "cbChkTimeout"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(&dlg, "cbTrigSlStart"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_TRUE(r->u32Flags & kTrigFlagValid);
    EXPECT_EQ(trigReadU32(*r, Rec::HalfBitRate), 1000000u);
    EXPECT_EQ(trigReadU16(*r, Rec::HalfBit), 200);
    EXPECT_EQ(trigReadU16(*r, Rec::QuarterBit), 100);
    EXPECT_EQ(trigReadU16(*r, Rec::NoReply), 312);
    EXPECT_EQ(r->bytes()[Rec::Simple], Simple::NoReply | Simple::SinkStart);
    EXPECT_EQ(trigReadU32(*r, Rec::Channel), 3u);
    EXPECT_EQ(r->bytes()[Rec::PortFlag], 0);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0x0008);
    EXPECT_EQ(dlg.usedChannels(), QList<int>{3});

    // Opened again: the form shows the saved record; with the port, 0x8000.
    DP_AUX_Trigger again(r.get(), 0, 16);
    EXPECT_EQ(child<QLineEdit>(&again, "leDatRate")->text(), QStringLiteral("500"));
    EXPECT_EQ(child<QSpinBox>(&again, "spAuxCh")->value(), 3);
    EXPECT_TRUE(child<QCheckBox>(&again, "cbChkTimeout")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&again, "cbTrigMaStart")->isChecked());
    QTest::mouseClick(child<QRadioButton>(&again, "raAuxPort"), Qt::LeftButton);
    EXPECT_FALSE(child<QSpinBox>(&again, "spAuxCh")->isEnabled());
    QTest::mouseClick(child<QPushButton>(&again, "bnOK"), Qt::LeftButton);
    EXPECT_TRUE(again.usesProtocolPort());
    std::unique_ptr<quint8[]> port(again.buildFwBuffer());
    ASSERT_TRUE(port);
    EXPECT_EQ(port[0] | port[1] << 8, 0x8000);
    EXPECT_EQ(again.usedChannels(), QList<int>{15});
}

namespace la::trigger::protocols::dpaux {
void registerModule();
namespace ui {
void registerModule();
}
} // namespace la::trigger::protocols::dpaux

// The dialog the capture controller builds offers the DP_AUX port only on an
// instrument whose port flags (device query 13) have bit 6; a record saved
// with the port keeps it selectable.
TEST(DpAuxTriggerDialog, ThePortIsOfferedByTheInstrumentsPortFlags)
{
    la::trigger::protocols::dpaux::registerModule();
    la::trigger::protocols::dpaux::ui::registerModule();
    const ClauseTrigDialogFactory make = clauseTrigDialogFactory(LaTrigDPAUX);
    ASSERT_TRUE(make);
    struct Case {
        quint32 flags;
        bool portSaved;
        bool offered;
    } cases[] = {{0x00, false, false}, {0x01, false, false}, {0x06, false, false},
                 {0x40, false, true},  {0x43, false, true},  {0x01, true, true}};
    for (const Case &c : cases) {
        auto r = record(200000000);
        if (c.portSaved) {
            DpAuxSetDefaultRecord(*r, true);
            r->u32Flags |= kTrigFlagValid;
        }
        EXPECT_EQ(laTrigPortAvailable(LaTrigDPAUX, c.flags), (c.flags & 0x40) != 0) << c.flags;
        std::unique_ptr<VirtualClauseTrig_UI> dlg(make(r.get(), 16, laTrigPortAvailable(LaTrigDPAUX, c.flags), nullptr));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QRadioButton>(dlg.get(), "raAuxPort")->isEnabled(), c.offered) << c.flags << " " << c.portSaved;
    }
}

TEST(DpAuxTriggerDialog, EditorMakesTheNativeReadPattern)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
    ASSERT_TRUE(ed);
    child<QComboBox>(ed, "cbCmd")->setCurrentIndex(8);   // Native Read
    auto *addr = child<QComboBox>(ed, "cbAddr");
    ASSERT_GT(addr->count(), 2);
    EXPECT_EQ(addr->itemText(0), QStringLiteral("XXXXXh Any address"));
    EXPECT_EQ(addr->itemText(1), QStringLiteral("00000h DPCD_REV"));
    EXPECT_EQ(addr->itemText(addr->count() - 1), QStringLiteral("Customize"));
    addr->setCurrentIndex(1);
    child<QComboBox>(ed, "cbLen")->setCurrentIndex(16);
    EXPECT_EQ(child<QComboBox>(ed, "cbLen")->currentText(), QStringLiteral("16 (0Fh)"));
    ed->applyToObject();
    dlg.show();
    ed->setEditorVisible(true);
    // "State 1" clicked: its event's editor shows in the dialog.
    QWidget *state = dlg.stateButton(0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(state, &enter);
    QTest::mouseClick(state, Qt::LeftButton, Qt::NoModifier, QPoint(10, state->height() / 2));
    QTest::qWait(50);
    EXPECT_TRUE(ed->isVisible());
    keepShot(&dlg, QStringLiteral("dpaux-trigger-dialog"));
    keepShot(ed, QStringLiteral("dpaux-trigger-event-editor"));
    const DP_AUX_ClauseStruct *c = dlg.dpauxClause();
    const DP_AUX_TrigObj *e = c->event(0);
    EXPECT_EQ(e->iByteCount, 20);
    const quint8 values[4] = {0x90, 0x00, 0x00, 0x0F};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e->aucValue[k], values[k]) << k;
        EXPECT_EQ(e->aucMask[k], 0xFF) << k;
    }
    // A reply with a don't-care nibble, read back into a fresh editor.
    DP_AUX_TrigObjWidget *ed1 = dlg.eventEditor(1);
    child<QComboBox>(ed1, "cbTxRx")->setCurrentIndex(1);
    child<QComboBox>(ed1, "cbCmd")->setCurrentIndex(6);   // I2C DEFER
    child<QComboBox>(ed1, "cbDataSize")->setCurrentIndex(1);
    ed1->dataBox(0)->setText(QStringLiteral("1X"));
    ed1->applyToObject();
    const DP_AUX_TrigObj *e1 = c->event(1);
    EXPECT_EQ(e1->iByteCount, 2);
    EXPECT_TRUE(e1->fReply);
    EXPECT_TRUE(e1->fI2cReply);
    EXPECT_EQ(e1->aucValue[0], 0x80);
    EXPECT_EQ(e1->aucMask[0], 0xF0);
    EXPECT_EQ(e1->aucValue[1], 0x10);
    EXPECT_EQ(e1->aucMask[1], 0xF0);
    ed1->resetEditor();
    EXPECT_EQ(child<QComboBox>(ed1, "cbTxRx")->currentIndex(), 0);
    ed1->refreshFromObject();
    EXPECT_EQ(child<QComboBox>(ed1, "cbTxRx")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(ed1, "cbCmd")->currentIndex(), 6);
    EXPECT_EQ(ed1->dataBox(0)->text(), QStringLiteral("1X"));
}

TEST(DpAuxTriggerDialog, VersionRebuildsEveryEditorsAddressList)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    const int all = dlg.eventEditor(0)->addressCount();
    child<QComboBox>(&dlg, "cbDpVer")->setCurrentIndex(11);   // eDP 1.2
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(dlg.eventEditor(i)->addressListVersion(), 11) << i;
        EXPECT_LE(dlg.eventEditor(i)->addressCount(), all) << i;
    }
    EXPECT_EQ(dlg.dpauxClause()->iAddrListVersion, 11);
    QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(r->bytes()[Rec::Version], 11);
    DP_AUX_Trigger again(r.get(), 0, 16);
    EXPECT_EQ(child<QComboBox>(&again, "cbDpVer")->currentIndex(), 11);
    EXPECT_EQ(again.eventEditor(3)->addressListVersion(), 11);
}

namespace {

QStringList itemsOf(QComboBox *b)
{
    QStringList l;
    for (int i = 0; i < b->count(); ++i)
        l << b->itemText(i);
    return l;
}

int itemStarting(QComboBox *b, const QString &start) { return b->findText(start, Qt::MatchStartsWith); }

QByteArray slotBytes(const TRIG_RECORD &r, int i)
{
    return QByteArray(reinterpret_cast<const char *>(r.bytes()) + Rec::Slots + Rec::SlotSize * i, Rec::SlotSize);
}

// Chooses a combo item (its index signals run as for a user's choice).
void choose(QComboBox *box, int index)
{
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    QApplication::processEvents();
}

} // namespace

TEST(DpAuxTriggerDialog, NativeCommandsEnableAddressLengthAndTheirBoxes)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    dlg.show();
    DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
    // "State 1" clicked: its event's editor shows in the dialog's frame.
    QWidget *state = dlg.stateButton(0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(state, &enter);
    QTest::mouseClick(state, Qt::LeftButton, Qt::NoModifier, QPoint(10, state->height() / 2));
    QTest::qWait(50);
    ASSERT_TRUE(ed->isVisible());
    auto *cmd = child<QComboBox>(ed, "cbCmd");
    auto *addr = child<QComboBox>(ed, "cbAddr");
    auto *len = child<QComboBox>(ed, "cbLen");
    EXPECT_FALSE(addr->isVisible()) << "Any CMD has no address";

    choose(cmd, 8);   // Native Read
    EXPECT_TRUE(addr->isVisible());
    // The editor's frame holds the address and length rows without squeezing the data grid.
    QApplication::processEvents();
    EXPECT_GE(ed->height(), ed->layout()->minimumSize().height());
    EXPECT_TRUE(addr->isEnabled());
    EXPECT_TRUE(len->isVisible());
    EXPECT_TRUE(len->isEnabled());
    choose(len, 4);
    for (int n = 0; n < 16; ++n)
        EXPECT_FALSE(ed->dataBox(n)->isEnabled()) << "a read sends no data, box " << n;

    choose(cmd, 7);   // Native Write: as many boxes as the length
    EXPECT_TRUE(addr->isEnabled());
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(ed->dataBox(n)->isEnabled(), n < 4) << n;
    choose(len, 2);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(ed->dataBox(n)->isEnabled(), n < 2) << n;
    choose(len, 0);   // Any length
    for (int n = 0; n < 16; ++n)
        EXPECT_FALSE(ed->dataBox(n)->isEnabled()) << n;

    // "Customize" F0000, any length: 8F 00 00 00 under FF FF FF 00.
    choose(addr, addr->count() - 1);
    auto *custom = child<QLineEdit>(ed, "editAddr");
    EXPECT_TRUE(custom->isVisible());
    custom->clear();
    QTest::keyClicks(custom, QStringLiteral("F0000"));
    ed->applyToObject();
    const DP_AUX_TrigObj *e = dlg.dpauxClause()->event(0);
    EXPECT_EQ(e->iByteCount, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(e->aucValue), 4).toHex(), QByteArray("8f000000"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(e->aucMask), 4).toHex(), QByteArray("ffffff00"));

    // Length 2: an empty box compares 00h, a box of one digit its high nibble.
    choose(len, 2);
    ed->dataBox(0)->clear();
    ed->dataBox(1)->clear();
    QTest::keyClicks(ed->dataBox(1), QStringLiteral("g7"));
    EXPECT_EQ(ed->dataBox(1)->text(), "7") << "letters beyond F dropped";
    ed->applyToObject();
    EXPECT_EQ(e->iByteCount, 6);
    EXPECT_EQ(e->aucValue[4], 0x00);
    EXPECT_EQ(e->aucMask[4], 0xFF);
    EXPECT_EQ(e->aucValue[5], 0x70);
    EXPECT_EQ(e->aucMask[5], 0xFF);
    ed->dataBox(1)->clear();
    QTest::keyClicks(ed->dataBox(1), QStringLiteral("g7x"));
    EXPECT_EQ(ed->dataBox(1)->text(), "7X") << "upper-cased";
}

TEST(DpAuxTriggerDialog, ReopenedTriggerKeepsItsAddressAcrossVersions)
{
    auto r = record(200000000);
    {
        DP_AUX_Trigger dlg(r.get(), 0, 16);
        dlg.show();
        auto *version = child<QComboBox>(&dlg, "cbDpVer");
        choose(version, version->findText(QStringLiteral("DP 2.1")));
        DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
        choose(child<QComboBox>(ed, "cbCmd"), 8);
        auto *addr = child<QComboBox>(ed, "cbAddr");
        // Under DP 2.1 with 8b/10b coding 00001h has its 8b/10b name.
        const int at = itemStarting(addr, QStringLiteral("00001h"));
        ASSERT_GT(at, 0);
        EXPECT_EQ(addr->itemText(at), QStringLiteral("00001h 8b10b_MAX_LINK_RATE"));
        choose(addr, at);
        choose(child<QComboBox>(ed, "cbLen"), 1);
        QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    }
    const QByteArray saved = slotBytes(*r, 0);
    EXPECT_EQ(saved.mid(2, 4).toHex(), QByteArray("90000100"));
    EXPECT_EQ(saved.mid(22, 4).toHex(), QByteArray("ffffffff"));

    // Reopened and confirmed, nothing is widened to "Any address".
    DP_AUX_Trigger again(r.get(), 0, 16);
    DP_AUX_TrigObjWidget *ed = again.eventEditor(0);
    auto *addr = child<QComboBox>(ed, "cbAddr");
    EXPECT_EQ(addr->currentText(), QStringLiteral("00001h 8b10b_MAX_LINK_RATE"));
    QTest::mouseClick(child<QPushButton>(&again, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(slotBytes(*r, 0).toHex(), saved.toHex());

    // Another version keeps the address under its name there; one whose list
    // lacks it keeps it as "Customize".
    DP_AUX_Trigger third(r.get(), 0, 16);
    third.show();
    ed = third.eventEditor(0);
    addr = child<QComboBox>(ed, "cbAddr");
    auto *version = child<QComboBox>(&third, "cbDpVer");
    choose(version, version->findText(QStringLiteral("DP 1.4")));
    EXPECT_EQ(addr->currentText(), QStringLiteral("00001h MAX_LINK_RATE"));
    choose(version, version->findText(QStringLiteral("All versions")));
    EXPECT_EQ(addr->currentText(), QStringLiteral("00001h MAX_LINK_RATE")) << "the first variant's name";
    choose(addr, itemStarting(addr, QStringLiteral("02201h")));
    choose(version, version->findText(QStringLiteral("DP 1.2")));
    EXPECT_EQ(addr->currentText(), QStringLiteral("Customize"));
    EXPECT_EQ(child<QLineEdit>(ed, "editAddr")->text(), QStringLiteral("02201"));
    QTest::mouseClick(child<QPushButton>(&third, "bnOK"), Qt::LeftButton);
    EXPECT_EQ(slotBytes(*r, 0).mid(2, 3).toHex(), QByteArray("902201"));
}

TEST(DpAuxTriggerDialog, AddressListsFollowTheVersionRules)
{
    auto r = record(200000000);
    DP_AUX_Trigger dlg(r.get(), 0, 16);
    DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
    auto *addr = child<QComboBox>(ed, "cbAddr");
    auto *version = child<QComboBox>(&dlg, "cbDpVer");
    auto listed = [&](int from, int to) {
        QStringList in;
        for (const QString &t : itemsOf(addr)) {
            bool ok = false;
            const int a = t.left(5).toInt(&ok, 16);
            if (ok && a >= from && a <= to)
                in << t;
        }
        return in;
    };
    version->setCurrentIndex(version->findText(QStringLiteral("eDP 1.4")));
    EXPECT_TRUE(listed(0x2200, 0x22FF).isEmpty()) << listed(0x2200, 0x22FF).join(", ").toStdString();
    EXPECT_TRUE(listed(0x3000, 0x30FF).isEmpty());
    EXPECT_TRUE(listed(0xF0000, 0xF02FF).isEmpty());
    version->setCurrentIndex(version->findText(QStringLiteral("eDP 1.4a")));
    EXPECT_FALSE(listed(0x2200, 0x22FF).isEmpty()) << "only eDP 1.4 drops them";
    // A register whose variant for the version is "RESERVED" is not listed.
    version->setCurrentIndex(version->findText(QStringLiteral("DP 1.2")));
    EXPECT_TRUE(listed(0xF0010, 0xF0010).isEmpty());
    version->setCurrentIndex(version->findText(QStringLiteral("DP 1.3")));
    EXPECT_EQ(listed(0xF0010, 0xF0010), QStringList{"F0010h TRAINING_PATTERN_SET_PHY_REPEATER"});
    version->setCurrentIndex(0);
    EXPECT_EQ(listed(0xF0010, 0xF0010), QStringList{"F0010h RESERVED"}) << "All versions: the first variant";
    EXPECT_EQ(itemsOf(addr).first(), QStringLiteral("XXXXXh Any address"));
    EXPECT_EQ(itemsOf(addr).last(), QStringLiteral("Customize"));
}

TEST(DpAuxTriggerDialog, PickDpcdVariantRules)
{
    using pa::modules::dpaux::DpcdRegister;
    using pa::modules::dpaux::DpcdRegVariant;
    auto reg = [](int address, std::initializer_list<DpcdRegVariant> vars) {
        DpcdRegister r;
        r.address = address;
        for (const DpcdRegVariant &v : vars)
            r.variants.push_back(v);
        return r;
    };
    auto var = [](quint32 dp, quint32 edp, quint32 coding, const char *name) {
        DpcdRegVariant v;
        v.dpMask = dp;
        v.edpMask = edp;
        v.codingMask = coding;
        v.name = name;
        return v;
    };
    const DpcdRegister twoCodings = reg(0x100, {var(0x3FF, 0, 3, "A"), var(0x100, 0, 2, "B128"), var(0x100, 0, 1, "B8")});
    const DpcdRegister edp = reg(0x200, {var(0x3FF, 0, 3, "DP"), var(0, 0x04, 3, "EDP14")});
    const DpcdRegister low = reg(0x2205, {var(0x3FF, 0, 3, "EARLY")});
    const DpcdRegister reserved = reg(0x300, {var(0x3FF, 0, 3, "NAME"), var(0x004, 0, 3, "RESERVED")});
    struct Case {
        const char *what;
        const DpcdRegister *r;
        int row;
        quint32 coding;
        int want;
    } cases[] = {
        {"DP 2.1, 8b/10b: the last 8b/10b variant", &twoCodings, 9, 1, 2},
        {"DP 2.1, 128b/132b", &twoCodings, 9, 2, 1},
        {"DP 1.4: the general one", &twoCodings, 6, 1, 0},
        {"eDP 1.4: the eDP variant", &edp, 13, 1, 1},
        {"eDP 1.3: its DP mask (DP 1.2)", &edp, 12, 1, 0},
        {"0x2205 before DP 1.3", &low, 3, 1, -1},
        {"0x2205 from DP 1.3", &low, 5, 1, 0},
        {"0x2205 under eDP 1.2 (DP 1.2)", &low, 11, 1, -1},
        {"0x2205 under eDP 1.4", &low, 13, 1, -1},
        {"0x2205 under eDP 1.4a (DP 1.3)", &low, 14, 1, 0},
        {"RESERVED for DP 1.2", &reserved, 3, 1, -1},
        {"named for DP 1.3", &reserved, 5, 1, 0},
        {"a row beyond the table", &reserved, 18, 1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DP_AUX_TrigObjWidget::PickDpcdVariant(*c.r, c.row, c.coding), c.want) << c.what;
}

TEST(DpAuxTriggerDialog, RepliesAndRawPatternsReadBack)
{
    auto r = record(200000000);
    {
        DP_AUX_Trigger dlg(r.get(), 0, 16);
        dlg.show();
        // Event 1: reply I2C DEFER, data size 2, boxes 5X and XX.
        DP_AUX_TrigObjWidget *ed = dlg.eventEditor(0);
        ed->setEditorVisible(true);
        choose(child<QComboBox>(ed, "cbTxRx"), 1);
        EXPECT_FALSE(child<QComboBox>(ed, "cbLen")->isVisible()) << "a reply has no length";
        EXPECT_EQ(itemsOf(child<QComboBox>(ed, "cbCmd")),
                  (QStringList{"AUX ACK", "AUX NACK", "AUX DEFER", "RESERVED", "I2C ACK", "I2C NACK", "I2C DEFER",
                               "RESERVED"}));
        choose(child<QComboBox>(ed, "cbCmd"), 6);
        choose(child<QComboBox>(ed, "cbDataSize"), 2);
        EXPECT_TRUE(ed->dataBox(1)->isEnabled());
        EXPECT_FALSE(ed->dataBox(2)->isEnabled());
        ed->dataBox(0)->clear();
        QTest::keyClicks(ed->dataBox(0), QStringLiteral("5x"));
        // Event 2: I2C Read with three data bytes.
        DP_AUX_TrigObjWidget *ed2 = dlg.eventEditor(1);
        choose(child<QComboBox>(ed2, "cbCmd"), 2);
        choose(child<QComboBox>(ed2, "cbDataSize"), 3);
        ed2->dataBox(0)->setText(QStringLiteral("A0"));
        QTest::mouseClick(child<QPushButton>(&dlg, "bnOK"), Qt::LeftButton);
    }
    const QByteArray reply = slotBytes(*r, 0);
    EXPECT_EQ(reply[0] & 1, 1) << "an I2C reply";
    EXPECT_EQ(quint8(reply[1]), 0x20 | 3);
    EXPECT_EQ(reply.mid(2, 3).toHex(), QByteArray("805000"));
    EXPECT_EQ(reply.mid(22, 3).toHex(), QByteArray("f0f000"));
    const QByteArray read = slotBytes(*r, 1);
    EXPECT_EQ(quint8(read[1]), 4);
    EXPECT_EQ(quint8(read[2]), 0x10);
    EXPECT_EQ(quint8(read[22]), 0xFF);

    // A raw pattern as a stored record holds it (flags bit 7, a request, 3 bytes).
    quint8 *b = r->bytes();
    quint8 *s = b + Rec::Slots + 2 * Rec::SlotSize;
    s[1] = 3;
    s[2] = 0x90;
    s[3] = 0x01;
    s[4] = 0x08;
    s[22] = s[23] = s[24] = 0xFF;
    trigWriteU16(*r, Rec::EventFlags + 4, quint16(0x80 | 0x40 | 3 << 8));
    b[Rec::EnabledBits] |= 0x04;
    // A reply of code 00h without the I2C flag is "AUX ACK".
    quint8 *ack = b + Rec::Slots + 3 * Rec::SlotSize;
    ack[0] = 0;
    ack[1] = 0x20 | 1;
    ack[2] = 0x00;
    ack[22] = 0xF0;
    trigWriteU16(*r, Rec::EventFlags + 6, 0x0020);
    b[Rec::EnabledBits] |= 0x08;
    const QByteArray before(reinterpret_cast<const char *>(r.get()), sizeof(TRIG_RECORD));

    DP_AUX_Trigger again(r.get(), 0, 16);
    DP_AUX_TrigObjWidget *ed = again.eventEditor(0);
    EXPECT_EQ(child<QComboBox>(ed, "cbCmd")->currentText(), QStringLiteral("I2C DEFER"));
    EXPECT_EQ(child<QComboBox>(ed, "cbDataSize")->currentIndex(), 2);
    EXPECT_EQ(ed->dataBox(0)->text(), QStringLiteral("5X"));
    EXPECT_EQ(ed->dataBox(1)->text(), QStringLiteral("XX"));
    EXPECT_EQ(ed->dataBox(5)->text(), QStringLiteral("XX"));
    DP_AUX_TrigObjWidget *raw = again.eventEditor(2);
    EXPECT_TRUE(child<QCheckBox>(raw, "cbCustome")->isChecked());
    EXPECT_EQ(child<QComboBox>(raw, "cbTxRx")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(raw, "cbDataSize")->count(), 21);
    EXPECT_EQ(child<QComboBox>(raw, "cbDataSize")->currentIndex(), 3);
    EXPECT_EQ(raw->dataBox(0)->text(), QStringLiteral("90"));
    EXPECT_EQ(raw->dataBox(2)->text(), QStringLiteral("08"));
    EXPECT_EQ(child<QComboBox>(again.eventEditor(3), "cbCmd")->currentText(), QStringLiteral("AUX ACK"));
    QTest::mouseClick(child<QPushButton>(&again, "bnOK"), Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slotBytes(*r, i).toHex().toStdString(),
                  before.mid(Rec::Slots + Rec::SlotSize * i, Rec::SlotSize).toHex().toStdString())
            << "event " << i;
    EXPECT_EQ(trigReadU16(*r, Rec::EventFlags + 4) & 0xFFC0, 0x80 | 0x40 | 3 << 8);

    // The I2C flag turns the same code into "I2C ACK".
    ack = r->bytes() + Rec::Slots + 3 * Rec::SlotSize;
    ack[0] |= 1;
    DP_AUX_Trigger third(r.get(), 0, 16);
    EXPECT_EQ(child<QComboBox>(third.eventEditor(3), "cbCmd")->currentText(), QStringLiteral("I2C ACK"));
}
