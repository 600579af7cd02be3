// The I3C trigger dialogs through their widgets: the event editor's slot bytes
// for a table of choices (against the expected bytes and an independent
// packer, i3c_packer.py), each slot read back into a fresh editor and stored
// again, the trigger dialog's condition and error bytes, channels and timing
// limits, the single-event dialog, the timing-violation dialog, and the dialog
// of the three trigger types run by the capture controller. Screenshots go to
// /tmp/pellucast-trigger-shots.

#include "la/capture/LaCapture.h"
#include "la/config/ui/LaProtocolTrigDefaults.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/protocols/i3c/ui/I3C_SingleTrigDlg.h"
#include "la/trigger/protocols/i3c/ui/I3C_TrigObjWidget.h"
#include "la/trigger/protocols/i3c/ui/I3C_Trigger.h"
#include "la/trigger/protocols/i3c/ui/cSetI3CTimingViolationDlg.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace I2CFamily;

namespace {

// Every screenshot in these tests goes below this directory, so each test that saves one calls
// mkpath first; saving an image does not create a missing directory.
const QString kShots = QStringLiteral("/tmp/pellucast-trigger-shots");

// Looks a widget up by its Qt object name and its type, at whatever depth below w. Callers use the
// result straight away, so the name passed must match the dialog's object name exactly; a failed
// lookup is reported under that name.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Drives a dialog whose opening call blocks. Arm it before that call: the timer then fires inside
// the dialog's own event loop, finds the active modal widget and runs act on it. The act has to
// close the dialog, or the blocking call does not return.
void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Stopped before act runs, because act may process events itself and a timer still ticking
        // would then run act a second time on the same dialog.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

// A record with every byte zero except the trigger type and the sample rate. kTrigFlagValid stays
// clear, so a test that wants its contents treated as a saved trigger sets that flag itself.
std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 100000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigI3C;
    r->u64SampleRate = rate;
    return r;
}

QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); }

// Runs the Python packer once for a whole batch: the cases go in as one JSON array on stdin and
// come back as one text line per case, in the same order. Callers therefore match results by
// index. A timeout or a non-zero exit code records a failure and gives an empty list.
QStringList packer(const QJsonArray& cases)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(PC_TEST_SOURCE_DIR "/tests/la/trigger/protocols/i3c/i3c_packer.py")});
    p.write(QJsonDocument(cases).toJson());
    // Marks the end of the input; a script that reads stdin to its end would otherwise wait until
    // the 60-second limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "packer: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The value text of a bit string for the packer ("5Ah" as 7 bits: 1011010).
QString bitsOf(const char* text, int width)
{
    // Room for 64 bit characters and the terminating zero that fromLatin1 needs to find the end.
    char bits[65];
    I2CTrigText::ToBits(QString::fromLatin1(text), width, bits);
    return QString::fromLatin1(bits);
}

// One event as the editor is set.
struct EventCase {
    const char* name;
    // Selects the slot and the per-event bytes that the case is stored in. It also matters for
    // ENTDAA, which offers data on event 1 but not on event 0.
    int number;
    // Null leaves the address as the CCC choice set it.
    const char* addr;
    // Combo indexes, 0 meaning "don't care". For rw, 1 is Read and 2 is Write; for ack, 1 is ACK
    // and 2 is NACK. In the slot, ACK gives 10h in byte 6 and NACK 11h: the high digit enables the
    // comparison and the low digit holds the expected bit.
    int rw, ack;
    // ccc is the combo entry, not the code: entry 0 means no CCC, entry n up to 256 means code n -
    // 1, 257 is all broadcast codes and 258 all direct ones. DEFSLVS, code 08h, is thus entry 9.
    // For t, index 1 expects a T bit of 0 and index 2 a T bit of 1.
    int ccc, t;
    // Null leaves a byte untouched, which is the same as XXh. An XXh before the last set byte
    // still counts: 11h, XXh, 33h is a three-byte pattern.
    const char* data[4];
    // Same indexes as t, one for each data byte. They end up in slot byte 17, with enables in the
    // high digit and values in the low one, first data byte at the top bit: T(1) on byte 1 gives
    // 88h, T(0) gives 80h.
    int dataT[4];
    // Non-null switches setUp to the HDR widgets. A short text is filled with zeros that are
    // compared: "X2h" becomes 0002h under mask FF0Fh.
    const char* hdr;
    int preamble;
    bool fixed;
    // Counted in bytes for plain data and in 16-bit words for HDR. Slot byte 8 holds the position
    // where the pattern ends, modulo 256: offset 255 with two bytes gives 257, stored as 01h, and
    // HDR word 5 gives (5 + 1) * 2 = 0Ch.
    int offset;
    // Byte 0 is 01h for an address event and 02h for a CCC, plus 80h for a fixed offset. Bytes 1
    // to 3 are values and 4 to 6 mostly their masks; data sits right-aligned in bytes 9 to 12 with
    // its masks in 13 to 16. Spaces are for reading and are removed by compact.
    const char* slot;   // the expected 18 bytes
    // The entry less one, or 0 without a CCC. ENEC also gives 0, so the first slot byte is what
    // tells the two apart.
    int cccIndex;       // usCccIndex
};

// The ENTDAA row shows the packing of its answer. AAh BBh CCh DDh is one 32-bit stream cut into
// groups of nine: eight bits go to a data byte and the ninth to the T digit. The stream gives
// AAh+1, 77h+1, 33h+0 and the last five bits 11101 as E8h under mask F8h. The T values 110 and
// their three enables make ECh.
const EventCase kEventCases[] = {
    {"address 5Ah Read ACK", 0, "5Ah", 1, 1, 0, 0, {}, {}, nullptr, 0, false, 0,
     "01b50000ff00001000000000000000000000", 0},
    {"address 5Ah without R/W", 0, "5Ah", 0, 1, 0, 0, {}, {}, nullptr, 0, false, 0,
     "01b40000fe00001000000000000000000000", 0},
    {"address NACKed", 0, "1Xh", 2, 2, 0, 0, {}, {}, nullptr, 0, false, 0,
     "01200000e100001100000000000000000000", 0},
    {"DEFSLVS", 0, nullptr, 0, 0, 9, 0, {}, {}, nullptr, 0, false, 0,
     "02fc0800ffff000000000000000000000000", 8},
    {"ENEC with its T bit 1", 2, nullptr, 0, 0, 1, 2, {}, {}, nullptr, 0, false, 0,
     "02fc0000ffff002200000000000000000000", 0},
    {"All Direct CCC", 0, nullptr, 0, 0, 258, 0, {}, {}, nullptr, 0, false, 0,
     "02fc8000ff80000000000000000000000000", 257},
    {"All Broadcast CCC", 0, nullptr, 0, 0, 257, 0, {}, {}, nullptr, 0, false, 0,
     "02fc0000ff80000000000000000000000000", 256},
    {"one data byte with T(1)", 0, "XXh", 0, 0, 0, 0, {"5Ah"}, {2}, nullptr, 0, false, 0,
     "0100000000000000010000005a000000ff88", 0},
    {"data bytes 1 and 3", 0, "XXh", 0, 0, 0, 0, {"11h", "XXh", "33h"}, {1, 0, 0}, nullptr, 0, false, 0,
     "01000000000000000300110033 00ff00ff80", 0},
    {"ENTHDR0 word with preamble 2'b01 at word 5", 0, nullptr, 0, 0, 33, 0, {}, {}, "1234h", 2, true, 5,
     "82fc2000ffff00000c00001234 0000ffffc8", 32},
    {"ENTHDR2 without a preamble", 3, nullptr, 0, 0, 35, 0, {}, {}, "X2h", 0, false, 0,
     "02fc2200ffff000002 00000002 0000ff0f 00", 34},
    {"ENTDAA answer on event 1", 1, nullptr, 0, 0, 8, 0, {"AAh", "BBh", "CCh", "DDh"}, {}, nullptr, 0, false, 0,
     "02fc0700ffff000004aa7733e8fffffff8ec", 7},
    {"offset 255 with two data bytes", 0, "XXh", 0, 0, 0, 0, {"01h", "02h"}, {}, nullptr, 0, true, 255,
     "81000000000000000100000102 0000ffff00", 0},
    {"offset 255 with four data bytes", 0, "XXh", 0, 0, 0, 0, {"01h", "02h", "03h", "04h"}, {}, nullptr, 0, true, 255,
     "81000000000000000301020304ffffffff00", 0},
};

QString compact(const char* s) { return QString::fromLatin1(s).remove(QLatin1Char(' ')); }

// An event of the given number with its editor, set as the case says.
struct EditedEvent {
    std::unique_ptr<I3C_TrigObj> event;
    I3C_TrigObjWidget* editor;
    // The editor is built on the event and then registered with it, so that the event's transfer
    // and refreshEditor calls work with this widget.
    explicit EditedEvent(int number) : event(new I3C_TrigObj(number, number))
    {
        editor = new I3C_TrigObjWidget(event.get());
        event->setEditor(editor);
    }
};

void setUp(I3C_TrigObjWidget* w, const EventCase& c)
{
    // The CCC has to come first: choosing one clears the data texts and sets the address to 7Eh
    // and Write, which would overwrite values entered earlier.
    child<QComboBox>(w, "cbCCC")->setCurrentIndex(c.ccc);
    if (c.addr)
        child<QLineEdit>(w, "edAddr_Value")->setText(QString::fromLatin1(c.addr));
    // With neither an address nor an R/W choice in the case, the combo keeps the Write that a CCC
    // has just set; index 0 would remove it.
    if (c.addr || c.rw)
        child<QComboBox>(w, "cbAddr_RW")->setCurrentIndex(c.rw);
    child<QComboBox>(w, "cbAddr_ACK")->setCurrentIndex(c.ack);
    child<QComboBox>(w, "cbT")->setCurrentIndex(c.t);
    if (c.hdr) {
        child<QLineEdit>(w, "edData_HDR")->setText(QString::fromLatin1(c.hdr));
        child<QComboBox>(w, "cbPreamble_HDR")->setCurrentIndex(c.preamble);
        child<QRadioButton>(w, c.fixed ? "raFixOfs_HDR" : "raAnyPos_HDR")->click();
        child<QSpinBox>(w, "spOffset_HDR")->setValue(c.offset);
        // An HDR word replaces the ordinary data bytes, so the widgets of the plain data group are
        // left alone.
        return;
    }
    for (int j = 0; j < 4; ++j) {
        if (c.data[j])
            w->dataEdit(j)->setText(QString::fromLatin1(c.data[j]));
        if (c.dataT[j])
            w->dataT(j)->setCurrentIndex(c.dataT[j]);
    }
    child<QRadioButton>(w, c.fixed ? "raFixOfs" : "raAnyPos")->click();
    child<QSpinBox>(w, "spOffset")->setValue(c.offset);
}

// Describes the same case to the packer as bit strings and indexes. Since the packer has no
// widgets, whatever the editor fills in by itself must be spelled out here, and unset data bytes
// are sent as XXh.
QJsonObject packerCase(const EventCase& c)
{
    QJsonObject o{{"kind", "slot"}, {"number", c.number}, {"rw", c.ccc ? 2 : c.rw}, {"ack", c.ack},
                  {"ccc", c.ccc}, {"t", c.t}, {"fixed", c.fixed}, {"offset", c.offset}};
    // A CCC goes to address 7Eh with Write, as the editor sets it: 1111110 followed by a 0 gives
    // the FCh in the second byte of the CCC slots.
    o["addr"] = c.ccc ? bitsOf("7Eh", 7) : bitsOf(c.addr ? c.addr : "XXh", 7);
    if (c.hdr) {
        o["hdr"] = bitsOf(c.hdr, 16);
        o["preamble"] = c.preamble;
    }
    QJsonArray data, dataT;
    for (int j = 0; j < 4; ++j) {
        data.append(bitsOf(c.data[j] ? c.data[j] : "XXh", 8));
        dataT.append(c.dataT[j]);
    }
    o["data"] = data;
    o["dataT"] = dataT;
    return o;
}

} // namespace

// SCL and SDA are kept as LA channels 0..15, as in every I2C-family trigger:
// a stored channel the masks cannot name shows as the channel the buffer
// watches (0 or 1) and is saved so, where the dialog showed 15.
TEST(I3CTriggerDialog, ChannelsBeyondTheMasksAreNormalisedLikeTheOtherI2CTriggers)
{
    auto rec = zeroRecord();
    rec->u32Flags |= kTrigFlagValid;   // a saved trigger: the dialog shows its channels
    // Offset 329 holds the SCL channel and 333 the SDA channel. Channel 20 is outside 0..15 and
    // has to fall back to 0; channel 3 is valid and has to survive.
    trigWriteI32(*rec, 329, 20);
    trigWriteI32(*rec, 333, 3);
    {
        I3C_ClauseStruct clause(rec.get());
        EXPECT_EQ(clause.signalChannel(0), 0);
        EXPECT_EQ(clause.signalChannel(1), 3);
        // This changes the clause's own copy of the record. The caller's record still holds 3 for
        // SDA, which the buffer and the dialog below confirm.
        clause.setSignalChannel(1, 40);
        EXPECT_EQ(trigReadI32(clause.record(), 333), 1) << "stored as the fallback, not raw";
    }
    FwTrigBuffer buffer;
    QList<int> used;
    ASSERT_TRUE(buildI3CFwBuffer(*rec, &buffer, &used));
    EXPECT_EQ(used, (QList<int>{0, 3}));
    // 32 channels are offered here, so channel 20 exists on the device and the fallback comes from
    // the range of the masks.
    I3C_Trigger dlg(rec.get(), 0, 32, nullptr);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 0) << "the channel the buffer watches";
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->value(), 3);
    // OK writes the channel as shown, so the stored 20 is replaced by 0 in the caller's record.
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(trigReadI32(*rec, 329), 0);
    EXPECT_EQ(trigReadI32(*rec, 333), 3);
}

TEST(I3CTriggerEditor, SlotBytesOfEachChoice)
{
    QJsonArray cases;
    for (const EventCase& c : kEventCases)
        cases.append(packerCase(c));
    const QStringList packed = packer(cases);
    // Stops before the comparisons when the packer failed or lost a line, since results are paired
    // with cases by position.
    ASSERT_EQ(packed.size(), int(std::size(kEventCases)));
    int i = 0;
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        EditedEvent e(c.number);
        setUp(e.editor, c);
        auto rec = zeroRecord();
        e.event->transfer(true, rec.get());
        // Each event owns one slot of fixed size, so event n starts n slot sizes after the first.
        const quint8* s = rec->bytes() + Rec::Slots + Rec::SlotSize * c.number;
        EXPECT_EQ(hex(s, 18).toStdString(), compact(c.slot).toStdString());
        EXPECT_EQ(trigReadU16(*rec, 129 + 2 * c.number), c.cccIndex);
        // The packer's slot, then the per-event bytes 113, 121, 129, 145, 153, 161.
        const quint8* r = rec->bytes();
        // These bytes must be gathered in the order the packer prints them. The CCC index at 129
        // is 16 bits wide, so its two bytes step by 2 per event and the others by 1: event 3 reads
        // 116, 124, 135, 136, 148, 156 and 164.
        QByteArray extra;
        for (int o : {113, 121, 129, 130, 145, 153, 161})
            extra.append(char(r[o + (o == 129 || o == 130 ? 2 * c.number : c.number)]));
        EXPECT_EQ(packed.value(i++).toStdString(), (hex(s, 18) + extra.toHex()).toStdString());
    }
}

// Stores each case, loads it into a second editor and stores that again. Equal bytes show that the
// widgets can express everything the slot holds.
TEST(I3CTriggerEditor, EverySlotReopensOnTheSameChoice)
{
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        EditedEvent e(c.number);
        setUp(e.editor, c);
        auto rec = zeroRecord();
        e.event->transfer(true, rec.get());
        // Compared from offset 112 to the end of the record, so a byte written into another
        // event's place would show as well as one in the event's own slot.
        const QByteArray first = hex(rec->bytes() + 112, kTrigRecordSize - 112);

        EditedEvent again(c.number);
        again.event->transfer(false, rec.get());
        // Loading fills the event; its widgets follow with this call and must do so before they
        // are read or stored again.
        again.event->refreshEditor();
        EXPECT_EQ(child<QComboBox>(again.editor, "cbCCC")->currentIndex(), c.ccc) << "the CCC entry";
        // Starts from zeros again, so each matching byte was written by the second editor and not
        // left over from the first pass.
        auto rec2 = zeroRecord();
        again.event->transfer(true, rec2.get());
        EXPECT_EQ(hex(rec2->bytes() + 112, kTrigRecordSize - 112), first);
    }
}

TEST(I3CTriggerEditor, WhatEachCccChoiceShows)
{
    EditedEvent e0(0), e1(1);
    auto* ccc0 = child<QComboBox>(e0.editor, "cbCCC");
    // One "no CCC" entry, the 256 codes and the two "All" entries. Code n is found at entry n + 1,
    // so 95h is entry 150.
    ASSERT_EQ(ccc0->count(), 259);
    EXPECT_EQ(ccc0->itemText(0), QStringLiteral("XXh") + QString(23, QLatin1Char(' ')));
    EXPECT_EQ(ccc0->itemText(9), QStringLiteral("08h DEFSLVS(Broadcast)"));
    EXPECT_EQ(ccc0->itemText(14), QStringLiteral("0Dh MIPI Reserved         "));
    EXPECT_EQ(ccc0->itemText(141), QStringLiteral("8Ch GETMRL(Direct Get)"));
    EXPECT_EQ(ccc0->itemText(150), QStringLiteral("95h GETCAPS(Direct Get)"));
    EXPECT_EQ(ccc0->itemText(256), QStringLiteral("FFh MIPI Sensor WG Reserved"));
    EXPECT_EQ(ccc0->itemText(258), QStringLiteral("All Direct CCC"));

    auto* data0 = child<QGroupBox>(e0.editor, "gbData");
    auto* hdr0 = child<QGroupBox>(e0.editor, "gbHDRData");
    // Entered before the CCC changes, so that the XXh expected below shows a real clearing and not
    // the initial text.
    e0.editor->dataEdit(0)->setText(QStringLiteral("12h"));
    ccc0->setCurrentIndex(8);   // ENTDAA on event 0: no data
    EXPECT_FALSE(data0->isEnabled());
    EXPECT_EQ(e0.editor->dataEdit(0)->text(), QStringLiteral("XXh")) << "a new CCC clears the data texts";
    EXPECT_EQ(child<QLineEdit>(e0.editor, "edAddr_Value")->text(), QStringLiteral("7Eh"));
    EXPECT_EQ(child<QComboBox>(e0.editor, "cbAddr_RW")->currentText(), QStringLiteral("Write"));
    ccc0->setCurrentIndex(34);   // ENTHDR1: the HDR word, no preamble
    // isHidden is used because the editor is not shown in this test: isVisible would be false for
    // every child, while isHidden reports what the editor itself has hidden.
    EXPECT_TRUE(data0->isHidden());
    EXPECT_FALSE(hdr0->isHidden());
    EXPECT_FALSE(child<QComboBox>(e0.editor, "cbPreamble_HDR")->isEnabled());
    ccc0->setCurrentIndex(37);   // ENTHDR4: the data group shown but disabled
    EXPECT_FALSE(data0->isHidden());
    EXPECT_FALSE(data0->isEnabled());
    EXPECT_TRUE(hdr0->isHidden());
    ccc0->setCurrentIndex(0);
    EXPECT_TRUE(data0->isEnabled());
    EXPECT_EQ(child<QLineEdit>(e0.editor, "edAddr_Value")->text(), QStringLiteral("XXh"));

    // Event 1 differs from event 0 for the same entry: ENTDAA enables its data group here, under
    // another title and without T choices.
    auto* ccc1 = child<QComboBox>(e1.editor, "cbCCC");
    auto* data1 = child<QGroupBox>(e1.editor, "gbData");
    ccc1->setCurrentIndex(8);   // ENTDAA on event 1: the packed answer, no T choices
    EXPECT_TRUE(data1->isEnabled());
    EXPECT_EQ(data1->title(), QStringLiteral("Data (ENTDAA)"));
    EXPECT_TRUE(e1.editor->dataT(0)->isHidden());
    ccc1->setCurrentIndex(9);
    EXPECT_EQ(data1->title(), QStringLiteral("Data"));
    EXPECT_FALSE(e1.editor->dataT(0)->isHidden());
}

TEST(I3CTriggerEditor, Screenshots)
{
    QDir().mkpath(kShots);
    EditedEvent hdr(0), daa(1);
    // Fixed positions in the table: 9 is the ENTHDR0 word and 11 the ENTDAA answer. A row inserted
    // before them shifts both and changes the pictures.
    const EventCase& h = kEventCases[9];
    const EventCase& d = kEventCases[11];
    setUp(hdr.editor, h);
    setUp(daa.editor, d);
    hdr.editor->show();
    daa.editor->show();
    // Lets the layout and the first painting happen before the widgets are grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(hdr.editor->grab().save(kShots + QStringLiteral("/i3c-event-hdr.png")));
    EXPECT_TRUE(daa.editor->grab().save(kShots + QStringLiteral("/i3c-event-entdaa.png")));
}

// ---- the trigger dialog ------------------------------------------------------

TEST(I3CTriggerDialog, OpensAZeroedOrDefaultRecordWithItsDefaults)
{
    // A zeroed record has no valid flag, and a default record carries flag bits of its own; both
    // must open to the same settings and be stored by OK as the same clean flag bytes.
    for (bool useDefault : {false, true}) {
        SCOPED_TRACE(useDefault ? "default record" : "zeroed record");
        auto rec = zeroRecord();
        if (useDefault) {
            I3C_Trigger maker(rec.get(), 0, 16, nullptr);
            maker.defaultRecord(rec.get(), true);
            EXPECT_EQ(rec->bytes()[Rec::Simple], 0x20);
            EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0x10);
            EXPECT_EQ(rec->bytes()[Rec::PortFlag], 1);
            EXPECT_EQ(trigReadU32(*rec, 0), 0x006504F0u);
        }
        // Eight channels are offered, which limits the spin boxes to 0..7.
        I3C_Trigger dlg(rec.get(), 0, 8, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort")->isChecked());
        EXPECT_EQ(child<QSpinBox>(&dlg, "spSCK")->value(), 0);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->value(), 1);
        EXPECT_EQ(child<QSpinBox>(&dlg, "spSDA")->maximum(), 7);
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
            if (b->objectName().startsWith(QLatin1String("ck")) && b->parent() == child<QGroupBox>(&dlg, "gbErrTrig"))
                EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckStart")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckACK")->isHidden());
        EXPECT_TRUE(dlg.noticeLabel()->isHidden());
        EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 1);
        child<QPushButton>(&dlg, "bnOK")->click();
        // The 20h of the default record is gone, since OK rebuilds the condition bits from the
        // check boxes and ckStart is clear.
        EXPECT_EQ(rec->bytes()[Rec::Simple], 0x00);
        EXPECT_EQ(rec->bytes()[Rec::ViolationFlags], 0x00) << "no event uses ENTHDR0..2";
        EXPECT_EQ(rec->u16Format, kTrigFormatClause);
        EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
    }
}

TEST(I3CTriggerDialog, ConditionAndErrorBytes)
{
    struct Case {
        const char* name;
        QList<const char*> boxes;
        int eventCcc;   // CCC entry of event 3 (not in the program), -1 none
        // Expected bytes at record offsets 344, 345 and 346. TEn is bit 7 - n of byte 346, so TE0
        // and TE5 give 80h + 04h = 84h. In byte 345, 10h is set by the Read DDR NACK box or by an
        // event with ENTHDR0 to ENTHDR2, even one the program does not use; ENTHDR3 leaves it
        // clear.
        int b344, b345, b346;
        QJsonObject packer;
    } cases[] = {
        {"TE0 and TE5", {"ckTE0", "ckTE5"}, -1, 0, 0, 0x84, QJsonObject{{"te", QJsonArray{0, 5}}}},
        {"Read DDR NACK alone", {"ckReadDdrNackErr"}, -1, 0, 0x11, 0, QJsonObject{{"ddrnack", true}}},
        {"CRC alone", {"ckCRCErr"}, -1, 0, 0x08, 0, QJsonObject{{"crc", true}}},
        {"parity and preamble", {"ckParityErr", "ckPreambleErr"}, -1, 0, 0x06, 0,
         QJsonObject{{"parity", true}, {"preamble", true}}},
        {"start, repeat start, stop", {"ckStart", "ckRStart", "ckStop"}, -1, 0x38, 0, 0,
         QJsonObject{{"start", true}, {"rstart", true}, {"stop", true}}},
        {"an unused event with ENTHDR1", {}, 34, 0, 0x10, 0, QJsonObject{{"cccCodes", QJsonArray{0x21}}}},
        {"an unused event with ENTHDR3", {}, 36, 0, 0x00, 0, QJsonObject{{"cccCodes", QJsonArray{0x23}}}},
    };
    QJsonArray pcs;
    for (const Case& c : cases) {
        QJsonObject o = c.packer;
        o["kind"] = "flags";
        pcs.append(o);
    }
    const QStringList packed = packer(pcs);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = zeroRecord();
        // Preset bits show what OK preserves. Bits 0 and 7 here and bits 0 and 1 of byte 346
        // survive, while the C0h in the violation flags must disappear, because that byte is
        // compared without adding anything back.
        rec->bytes()[Rec::Simple] = 0x81;     // bits 0 and 7 are kept
        rec->bytes()[Rec::Byte346] = 0x03;    // bits 0 and 1 are kept
        rec->bytes()[Rec::ViolationFlags] = 0xC0;
        rec->u32Flags |= kTrigFlagValid;
        I3C_Trigger dlg(rec.get(), 0, 16, nullptr);
        for (const char* b : c.boxes)
            child<QCheckBox>(&dlg, b)->click();
        if (c.eventCcc >= 0) {
            auto* w = static_cast<I3C_TrigObjWidget*>(dlg.i3cClause()->event(3)->editor()->widget());
            child<QComboBox>(w, "cbCCC")->setCurrentIndex(c.eventCcc);
        }
        child<QPushButton>(&dlg, "bnOK")->click();
        const quint8* r = rec->bytes();
        EXPECT_EQ(r[Rec::Simple], c.b344 | 0x81);
        EXPECT_EQ(r[Rec::ViolationFlags], c.b345);
        EXPECT_EQ(r[Rec::Byte346], c.b346 | 0x03);
        // The packer knows nothing of the preset bits, so they are masked out before its three
        // bytes are compared.
        const QByteArray mine = QByteArray(1, char(r[Rec::Simple] & ~0x81)) + char(r[Rec::ViolationFlags])
                                + char(r[Rec::Byte346] & ~0x03);
        EXPECT_EQ(packed.value(i++).toStdString(), mine.toHex().toStdString());
    }
}

TEST(I3CTriggerDialog, ChannelsPortAndCancel)
{
    auto rec = zeroRecord();
    rec->u32Flags |= kTrigFlagValid;
    // A copy of the whole record, so that a change made by Cancel anywhere in it is noticed.
    const QByteArray before = hex(rec->bytes(), kTrigRecordSize);
    {
        I3C_Trigger dlg(rec.get(), 0, 16, nullptr);
        child<QCheckBox>(&dlg, "ckTE2")->click();
        child<QPushButton>(&dlg, "bnCancel")->click();
    }
    EXPECT_EQ(hex(rec->bytes(), kTrigRecordSize), before) << "Cancel leaves the caller's record";

    I3C_Trigger dlg(rec.get(), 0, 16, nullptr);
    child<QRadioButton>(&dlg, "raI2CPort")->click();
    EXPECT_FALSE(child<QSpinBox>(&dlg, "spSCK")->isEnabled());
    child<QPushButton>(&dlg, "bnOK")->click();
    // The buffer is a new array that the caller has to delete, hence the array form of unique_ptr.
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_EQ(dlg.fwBufferLength(), 279);
    // Two little-endian 16-bit masks, SCL first. 00 40 is 4000h, bit 14, and 00 80 is 8000h, bit
    // 15: the port uses fixed channels whatever the spin boxes hold.
    EXPECT_EQ(hex(buf.get(), 4), QByteArray("00400080"));
    EXPECT_EQ(dlg.usedChannels(), (QList<int>{14, 15}));
    EXPECT_TRUE(dlg.usesProtocolPort());

    I3C_Trigger la(rec.get(), 0, 16, nullptr);
    // The record now says I2C port, and in that mode the channel boxes are disabled, so the choice
    // goes back to the LA port before the channels are set.
    child<QRadioButton>(&la, "raLaPort")->click();
    child<QSpinBox>(&la, "spSCK")->setValue(3);
    child<QSpinBox>(&la, "spSDA")->setValue(9);
    child<QPushButton>(&la, "bnOK")->click();
    buf.reset(la.buildFwBuffer());
    // Channels 3 and 9 as masks: 0008h and 0200h, low byte first.
    EXPECT_EQ(hex(buf.get(), 4), QByteArray("08000002"));
    EXPECT_EQ(la.usedChannels(), (QList<int>{3, 9}));
    // The tail of the record is copied unchanged, 228 bytes lower in the buffer; 109 + 170 makes
    // the length of 279.
    EXPECT_EQ(std::memcmp(buf.get() + 109, rec->bytes() + 337, 170), 0) << "record 337..506 at 109..278";
}

TEST(I3CTriggerDialog, TimingLimitsFollowTheRate)
{
    struct Case {
        quint64 rate;
        // The record counts samples: 800 ns is 80 at 100 MHz and 40 at 50 MHz. Above 200 MHz the
        // count stays that of 200 MHz, so 250 MHz also stores 160.
        int stored;   // tSU;STA of 800 ns in the record
    } cases[] = {{100000000, 80}, {200000000, 160}, {50000000, 40}, {250000000, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto rec = zeroRecord(c.rate);
        rec->u32Flags |= kTrigFlagValid;
        {
            I3C_Trigger dlg(rec.get(), 0, 16, nullptr);
            // Armed before the click below, because that click does not return until the timing
            // dialog is closed.
            whenModal([](QWidget* w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Timing Violation Settings"));
                child<QCheckBox>(w, "ckSTAtSU")->click();
                child<QPushButton>(w, "bnOK")->click();
            });
            child<QPushButton>(&dlg, "bnTimingViolation")->click();
            // The timing dialog's OK hands the limits to the clause; this OK stores them in the
            // caller's record.
            child<QPushButton>(&dlg, "bnOK")->click();
        }
        EXPECT_EQ(rec->bytes()[Rec::ViolationFlags] & 0x20, 0x20);
        EXPECT_EQ(trigReadU16(*rec, Rec::TimingLimits), c.stored);
        // Reopened, the limit shows 800 ns again (above 200 MHz too).
        I3C_Trigger again(rec.get(), 0, 16, nullptr);
        // The clause keeps limits in units of 5 ns whatever the sample rate, so 160 stands for 800
        // ns in every case.
        EXPECT_EQ(again.i3cClause()->usTimingLimit[0], 160);
    }
}

TEST(I3CTriggerDialog, ThreeTriggerTypesThroughTheCaptureController)
{
    struct Case {
        qint32 type;
        const char* title;
        bool notice;
        quint32 mode;
    } cases[] = {{LaTrigI3C, "I3C Trigger Settings", true, 125},
                 {LaTrigMctpOverI3C, "MCTP over I3C Trigger Settings", true, 125},
                 {LaTrigMctpOverSMBus, "MCTP over SMBus/I2C Trigger Settings", false, 100}};
    // The buffer of the first type, against which the later ones are compared.
    QByteArray first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LaCapture cap;
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        QSignalSpy mapping(&cap, &LaCapture::sig_UpdateMappingPort);
        // Runs while on_TriggerSetting is blocked in the dialog, so the captured loop variable is
        // still alive. Its clicks are the same for all three types, which is what makes the
        // buffers comparable.
        whenModal([&c](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.title));
            auto* dlg = dynamic_cast<I3C_Trigger*>(w);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->noticeLabel()->isVisible(), c.notice);
            EXPECT_EQ(dlg->noticeLabel()->text(), I3CTrigger::trademarkNotice());
            child<QCheckBox>(dlg, "ckTE2")->click();
            auto* port = child<QRadioButton>(dlg, "raI2CPort");
            EXPECT_TRUE(port->isEnabled());
            port->click();
            auto* e0 = static_cast<I3C_TrigObjWidget*>(dlg->i3cClause()->event(0)->editor()->widget());
            child<QComboBox>(e0, "cbCCC")->setCurrentIndex(9);
            if (c.type == LaTrigI3C) {
                // Simulates the mouse moving over the first state button, so that the picture
                // shows the dialog in its hovered state.
                QEvent enter(QEvent::Enter);
                QApplication::sendEvent(dlg->stateButton(0), &enter);
                QApplication::processEvents();
                QDir().mkpath(kShots);
                dlg->grab().save(kShots + QStringLiteral("/i3c-trigger-dialog.png"));
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(c.type)) << cap.lastTriggerError().toStdString();
        EXPECT_EQ(cap.workMode(), c.mode);
        ASSERT_EQ(cap.trigBuffer().size(), 279u);
        const QByteArray buf(reinterpret_cast<const char*>(cap.trigBuffer().data()), 279);
        // Buffer byte 118 is record byte 346, and TE2 is bit 7 - 2 = 5.
        EXPECT_EQ(quint8(buf[118]), 0x20) << "TE2";
        EXPECT_EQ(buf.left(4).toHex(), QByteArray("00400080")) << "the I2C pins as the port";
        ASSERT_FALSE(mapping.isEmpty());
        EXPECT_TRUE(mapping.last().at(0).toBool());
        EXPECT_EQ(mapping.last().at(1).toStringList(), (QStringList{"SCL", "SDA"}));
        // SCL's channel on the port; SDA follows on 15, as the masks above show.
        EXPECT_EQ(mapping.last().at(2).toInt(), 14);
        // Slot 0 starts at buffer offset 135; these six bytes open the DEFSLVS row of the event
        // table too.
        EXPECT_EQ(buf.mid(135, 6).toHex(), QByteArray("02fc0800ffff")) << "DEFSLVS in event 0";
        if (first.isEmpty())
            first = buf;
        EXPECT_EQ(buf, first) << "the same buffer for every type";
    }
}

TEST(I3CTriggerDialog, DefaultRecordsOfTheProtocolModes)
{
    struct Case {
        qint64 mode;
        int type;
    } cases[] = {{125, 32}, {0x11005AA, 49}, {0x1100578, 50}, {0x11005DC, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Left uninitialised on purpose of the check: each field read below must have been written
        // by initProtocolTrigInfo.
        alignas(8) TRIG_RECORD rec;
        // Channel 5 is within the masks and is kept; 23 is not, so SDA falls back to 1.
        initProtocolTrigInfo(rec, c.mode, 0, 0, {5, 23});
        EXPECT_EQ(rec.i32TrigType, c.type);
        EXPECT_EQ(rec.u64SampleRate, 200000000u);
        EXPECT_EQ(rec.u32Flags & 1, 1u);
        EXPECT_EQ(trigReadU32(rec, Rec::SclChannel), 5u);
        EXPECT_EQ(trigReadU32(rec, Rec::SdaChannel), 1u) << "a channel the masks cannot name falls back";
        EXPECT_EQ(rec.bytes()[Rec::Simple], 0x20);
        EXPECT_EQ(rec.bytes()[Rec::ViolationFlags], 0x00) << "no HDR flag in a converted capture's record";
        EXPECT_EQ(rec.u64TimingRate, 200000000u);
    }
}

// ---- the single trigger dialog -------------------------------------------------

TEST(I3CSingleTrigger, ResetEditorOkAndCancel)
{
    for (int enable : {0, 1}) {
        SCOPED_TRACE(enable);
        quint8 slot[18] = {};
        // Mirrors the record from offset 112 on, so record offset 129, the CCC index of event 0,
        // is found at 17.
        quint8 area[128] = {};
        area[I3C_SingleTrigDlg::kAreaEnableByte] = quint8(enable);
        I3C_SingleTrigDlg dlg(slot, area, nullptr);
        // With the enable bit clear the dialog starts from a reset editor. OK must leave that bit
        // as it was given, whichever way the dialog started.
        if (!enable)
            EXPECT_EQ(child<QLineEdit>(dlg.editor(), "edAddr_Value")->text(), QStringLiteral("XXh"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // An address event with nothing to compare: 01h followed by 17 zero bytes.
        EXPECT_EQ(hex(dlg.slot().data(), 18), QByteArray("01") + QByteArray(34, '0'));
        EXPECT_EQ(dlg.area()[I3C_SingleTrigDlg::kAreaEnableByte] & 1, enable);
    }
    // A stored trigger reopens; All Direct CCC comes back as itself.
    quint8 slot[18] = {0x02, 0xFC, 0x80, 0, 0xFF, 0x80};
    quint8 area[128] = {};
    area[129 - 112] = 1;   // usCccIndex 257
    area[I3C_SingleTrigDlg::kAreaEnableByte] = 1;
    {
        I3C_SingleTrigDlg dlg(slot, area, nullptr);
        EXPECT_EQ(child<QComboBox>(dlg.editor(), "cbCCC")->currentText(), QStringLiteral("All Direct CCC"));
        // A visible change made before Cancel; without it, returning the original slot would prove
        // nothing.
        child<QComboBox>(dlg.editor(), "cbCCC")->setCurrentIndex(1);
        child<QPushButton>(&dlg, "bnCancel")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(hex(dlg.slot().data(), 18), hex(slot, 18)) << "Cancel keeps the caller's slot";
    }
    I3C_SingleTrigDlg dlg(slot, area, nullptr);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.slot()[2], 0x80);
    EXPECT_EQ(dlg.slot()[5], 0x80);
    EXPECT_EQ(qFromLittleEndian<quint16>(dlg.area().data() + 17), 257);

    // Null slot and area: the dialog opens without a stored trigger.
    I3C_SingleTrigDlg fresh(nullptr, nullptr, nullptr);
    child<QComboBox>(fresh.editor(), "cbCCC")->setCurrentIndex(258);
    fresh.show();
    QApplication::processEvents();
    QDir().mkpath(kShots);
    fresh.grab().save(kShots + QStringLiteral("/i3c-single-trigger.png"));
    child<QPushButton>(&fresh, "bnDefault")->click();
    EXPECT_EQ(child<QComboBox>(fresh.editor(), "cbCCC")->currentIndex(), 0);
    // Chosen once more after Default, so the bytes stored by OK come from an editor that has been
    // reset and set again.
    child<QComboBox>(fresh.editor(), "cbCCC")->setCurrentIndex(258);
    child<QPushButton>(&fresh, "bnOK")->click();
    EXPECT_EQ(fresh.slot()[2], 0x80);
    EXPECT_EQ(fresh.slot()[5], 0x80);
}

// ---- the timing-violation dialog -----------------------------------------------

TEST(I3CTimingViolation, OpeningDefaultsAndStoredUnits)
{
    auto rec = zeroRecord();
    I3C_ClauseStruct clause(rec.get());
    {
        cSetI3CTimingViolationDlg dlg(&clause, nullptr);
        // Limits in nanoseconds, shown for a clause with no timing violation set. The texts are
        // suggestions: the boxes are clear, and OK then leaves the violation flag at 0.
        const char* texts[8] = {"800", "800", "50", "50", "800", "2500", "800", "300"};
        for (int k = 0; k < 8; ++k) {
            EXPECT_FALSE(dlg.checkBox(k)->isChecked()) << k;
            EXPECT_FALSE(dlg.edit(k)->isEnabled()) << k;
            EXPECT_EQ(dlg.edit(k)->text(), QString::fromLatin1(texts[k])) << k;
        }
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(clause.fTimingViolation, 0);
    }
    clause.fTimingViolation = 1;
    // 60 units of 5 ns, shown as 300. A non-zero limit also checks its box.
    clause.usTimingLimit[7] = 60;
    {
        cSetI3CTimingViolationDlg dlg(&clause, nullptr);
        EXPECT_TRUE(dlg.checkBox(7)->isChecked());
        EXPECT_EQ(dlg.edit(7)->text(), QStringLiteral("300"));
        EXPECT_TRUE(dlg.edit(7)->isEnabled());
        EXPECT_FALSE(dlg.checkBox(3)->isChecked());
        // Once a violation is set, a limit of 0 shows 25 here, not the 50 of a first opening.
        EXPECT_EQ(dlg.edit(3)->text(), QStringLiteral("25"));
        EXPECT_FALSE(dlg.edit(3)->isEnabled());

        // 7 ns is one unit, 286,700 ns the largest; 4 ns is refused as typed.
        dlg.checkBox(2)->click();
        EXPECT_TRUE(dlg.edit(2)->isEnabled());
        // Emptied and then typed key by key, so the text passes through the validator as a user's
        // input does; setText does not consult it.
        dlg.edit(2)->setText(QString());
        QTest::keyClicks(dlg.edit(2), QStringLiteral("7"));
        dlg.checkBox(5)->click();
        dlg.edit(5)->setText(QStringLiteral("286700"));
        // validate takes the text and the cursor position by reference, so both need to be
        // variables. 4 ns is less than one 5 ns unit.
        QString four = QStringLiteral("4");
        int pos = 1;
        EXPECT_NE(dlg.edit(0)->validator()->validate(four, pos), QValidator::Acceptable);
        EXPECT_EQ(dlg.highlightRect(5).size(), QSize(22, 168));
        // Only the distance between two rectangles is compared, so the test does not depend on
        // where the picture sits in the dialog.
        EXPECT_EQ(dlg.highlightRect(5).topLeft() - dlg.highlightRect(0).topLeft(), QPoint(503 - 35, 50 - 90));
        dlg.show();
        QApplication::processEvents();
        QDir().mkpath(kShots);
        dlg.grab().save(kShots + QStringLiteral("/i3c-timing-violation.png"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(clause.fTimingViolation, 1);
    // 7 ns is stored as one whole unit of 5 ns, and 286,700 / 5 gives the 57340 below.
    EXPECT_EQ(clause.usTimingLimit[2], 1);
    EXPECT_EQ(clause.usTimingLimit[5], 57340);
    EXPECT_EQ(clause.usTimingLimit[7], 60);
    // Its box stayed clear, so the limit is stored as 0 although the field shows a number.
    EXPECT_EQ(clause.usTimingLimit[0], 0);

    // Default clears the record copy's limits at once; Cancel keeps the fields.
    trigWriteU16(clause.record(), Rec::TimingLimits, 99);
    clause.record().bytes()[Rec::ViolationFlags] |= 0x20;
    {
        cSetI3CTimingViolationDlg dlg(&clause, nullptr);
        child<QPushButton>(&dlg, "bnDefault")->click();
        EXPECT_FALSE(dlg.checkBox(7)->isChecked());
        child<QPushButton>(&dlg, "bnCancel")->click();
    }
    EXPECT_EQ(trigReadU16(clause.record(), Rec::TimingLimits), 0);
    EXPECT_EQ(clause.record().bytes()[Rec::ViolationFlags] & 0x20, 0);
    // The clause still has the limit from the earlier OK: Default emptied the dialog's boxes and
    // the record copy, and Cancel kept the rest from reaching the fields.
    EXPECT_EQ(clause.usTimingLimit[5], 57340);
}
