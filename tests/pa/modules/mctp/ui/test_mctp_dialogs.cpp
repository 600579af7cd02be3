// The MCTP setting dialog (what OK stores, the SPDM checks, the address
// file import), its Address Configuration dialog, the filter panel of both
// tables and its condition dialog, pressed through their own buttons.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of them.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/ui/MCTPFilterWidget.h"
#include "pa/modules/mctp/ui/MCTPSetDlg.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QScrollBar>
#include <QWheelEvent>

using namespace pa::modules::mctp;
namespace P = MctpParamField;
namespace F = MctpFilterField;

namespace {

// Does nothing unless the environment variable is set and its folder exists or can be created. The
// result of save() is dropped, so a picture that can't be written doesn't fail a test.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// These three lookups go by object name and search the whole child tree. findChild returns null
// when no child has that name and type, and the tests use the result unchecked, so a control
// renamed in the dialog must be renamed here too.
QComboBox *frameCombo(QWidget *d) { return d->findChild<QComboBox *>(QStringLiteral("cbFrameFilter")); }
QComboBox *cmdCombo(QWidget *d) { return d->findChild<QComboBox *>(QStringLiteral("cbCmdFilter")); }
QPushButton *okOf(QWidget *d) { return d->findChild<QPushButton *>(QStringLiteral("bnOK")); }

QString dataFile(const char *name) { return QDir(GetUserDataDir()).filePath(QString::fromLatin1(name)); }

// Each test gets a fresh context on the I3C variant, but the files in the user data folder outlive
// a test, so what could leak from one test into the next is dealt with in SetUp and TearDown.
class MctpDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting dialog imports this file as it is constructed, and its OK writes it. A copy
        // left by an earlier test would add addresses nobody set here.
        QFile::remove(dataFile(MctpAddressFileName));
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the body
        // can rely on a selected module.
        ASSERT_EQ(SelectProtocol(&ctx, MctpOverI3cId), 2);
    }
    void TearDown() override
    {
        // The responder is switched through static calls, so a test that enabled it would leave it
        // on for the next one. The tests don't turn it off themselves.
        KvBoxResponder::disable();
        CloseModule(&ctx);
    }
    // The unchecked cast holds because SetUp selected an MCTP protocol. The pointer leads to the
    // live parameters, so a test sees what a dialog stores without fetching them again.
    cMCTPParam *param() { return static_cast<cMCTPParam *>(ctx.param); }
    PAModuleCtx ctx;
};

} // namespace

TEST_F(MctpDialogs, SettingOkStoresThePage)
{
    param()->Data()[PAParam::PortFlag] = 0;
    // The two channel numbers become the mask checked below: (1 << 3) | (1 << 5) = 0x28.
    param()->SetField(P::ClockChannel, 3);
    param()->SetField(P::DataChannel, 5);
    param()->SetField(P::StartupMode, 2);
    MCTPSetDlg dlg(param());
    dlg.show();
    keepShot(&dlg, QStringLiteral("mctp_setting_dialog"));
    EXPECT_EQ(param()->Field(P::RateIndex), 2);
    // Must come before SettingOK: the empty H field raises a message box, and the responder
    // answers and records it so that the test isn't held up.
    KvBoxResponder::enable();
    // Edits 0 to 3 are S, H, A and E in that order, as the field checks after OK show. They cover
    // a zero, an empty text, the upper limit 15 and an ordinary value.
    dlg.spdmEdit(0)->setText(QStringLiteral("0"));
    dlg.spdmEdit(1)->setText(QString());
    dlg.spdmEdit(2)->setText(QStringLiteral("15"));
    dlg.spdmEdit(3)->setText(QStringLiteral("3"));
    dlg.SettingOK();
    const quint8 *b = param()->Data();
    EXPECT_EQ(b[PAParam::PortFlag], 0);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), (1 << 3) | (1 << 5));
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 200000000u);
    EXPECT_EQ(param()->Field(P::FwModeShift), 5);
    EXPECT_EQ(param()->Field(P::StartupMode), 2);   // the I3C variant keeps the stored mode
    EXPECT_EQ(param()->Field(P::SpdmS), 0);          // 0 is accepted
    EXPECT_EQ(param()->Field(P::SpdmH), 2);          // empty: the default, with a warning
    EXPECT_EQ(param()->Field(P::SpdmA), 15);
    EXPECT_EQ(param()->Field(P::SpdmE), 3);
    const auto asked = KvBoxResponder::asked();
    // Exactly one box: neither the 0 in S nor the 15 in A, which is still inside the limit, raised
    // a warning.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Input Validation Error");
    EXPECT_EQ(asked[0].text, "HashCnt (H) must be between 1 and 15.");
    EXPECT_EQ(QFileInfo(dataFile(MctpStatAddrFileName)).size(), 32);
    // SetUp removed this file, so finding it here shows that the dialog wrote it.
    EXPECT_TRUE(QFile::exists(dataFile(MctpAddressFileName)));
    // A stored S of 0 shows as 256 when the page is opened again.
    MCTPSetDlg again(param());
    EXPECT_EQ(again.spdmEdit(0)->text(), "256");
}

TEST_F(MctpDialogs, DefaultsAndTheSmbusVariant)
{
    // A second context beside the fixture's. TearDown closes just the fixture's ctx, so this one
    // is closed at the end of the test.
    PAModuleCtx i2c;
    ASSERT_EQ(SelectProtocol(&i2c, MctpOverI2cId), 2);
    auto *p = static_cast<cMCTPParam *>(i2c.param);
    // Give SettingDefault something to clear: one endpoint with a class. The raw write shows that
    // the class table holds one byte per address.
    p->SetEndpointBit(0x30, true);
    p->Data()[P::AddressClass + 0x30] = 2;
    MCTPSetDlg dlg(p);
    KvBoxResponder::enable();
    // The address checks that follow run before SettingOK, so the defaults reach the address maps
    // in the parameters at once and don't wait for OK.
    dlg.SettingDefault();
    EXPECT_FALSE(p->EndpointBit(0x30));
    EXPECT_EQ(p->AddressClass(0x30), 0);
    EXPECT_EQ(dlg.spdmEdit(0)->text(), "256");
    dlg.SettingOK();
    EXPECT_EQ(p->Field(P::StartupMode), 1);   // SMBus/I2C: "I2C Mode"
    // Bits 14 and 15, by the same rule as in the test above: (1 << 14) | (1 << 15) = 0xC000.
    EXPECT_EQ(PAGetLE<quint16>(p->Data(), PAParam::ChannelMask), 0xC000);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    CloseModule(&i2c);
}

TEST_F(MctpDialogs, AddressFileImport)
{
    // The lines try blanks around the fields, an address without 0x, a lower-case type and an
    // empty address. "80" is read as hex, which is 128 and past the last address 127; read as
    // decimal it would have set 50h and spoiled the count of 3 below.
    ASSERT_TRUE(testenv::writeFile(dataFile(MctpAddressFileName),
                                   "# comment\n0x1D , PLDM\n  1e,StaticI2C\n80,PLDM\n0x21,pldm\n,Control\n0x22,Reserved\n"));
    // Constructing the dialog is enough to import the file; nothing is pressed.
    MCTPSetDlg dlg(param());
    EXPECT_TRUE(param()->EndpointBit(0x1D));
    // One bit per address, lowest bit first: 0x1D = 29 = 3 * 8 + 5. The static map has the same
    // layout, so 0x1E = 30 is bit 6 of its byte 3.
    EXPECT_EQ(param()->Data()[P::EndpointBitmap + 3] & (1 << 5), 1 << 5);   // bit 5 of byte 3
    EXPECT_EQ(param()->Data()[P::StaticBitmap + 3] & (1 << 6), 1 << 6);
    EXPECT_TRUE(param()->StaticBit(0x1E));
    EXPECT_TRUE(param()->EndpointBit(0x21));   // only "StaticI2C" and "Reserved" are special
    EXPECT_FALSE(param()->EndpointBit(0x22));
    // Counts both maps over every address. 1Dh and 21h as endpoints and 1Eh as static make 3, so
    // the rejected lines set nothing and no address landed in both maps.
    int set = 0;
    for (int a = 0; a < 128; ++a)
        set += param()->EndpointBit(a) + param()->StaticBit(a);
    EXPECT_EQ(set, 3);
}

TEST_F(MctpDialogs, AddressDialogThroughItsButton)
{
    param()->SetEndpointBit(0x7C, true);   // kept as 7Ch, never clamped
    param()->SetStaticBit(0x52, true);
    MCTPSetDlg dlg(param());
    dlg.show();
    QStringList seen;
    // Registered before the click, because the click returns after the dialog has closed. The
    // texts are collected in `seen` and compared once that has happened.
    modalanswer::whenModal([&](QWidget *w) {
        auto *address = qobject_cast<MCTPAddressDlg *>(w);
        ASSERT_TRUE(address);
        keepShot(address, QStringLiteral("mctp_address_dialog"));
        QTableWidget *t = address->table();
        ASSERT_EQ(t->rowCount(), 2);
        // Column 0 holds a spin box and column 1 the type combo. Rows come in address order: 52h
        // is first although 7Ch was set before it.
        seen << qobject_cast<QSpinBox *>(t->cellWidget(0, 0))->text()
             << qobject_cast<QComboBox *>(t->cellWidget(0, 1))->currentText()
             << qobject_cast<QSpinBox *>(t->cellWidget(1, 0))->text()
             << qobject_cast<QComboBox *>(t->cellWidget(1, 1))->currentText() << address->status()->text();
        // The new row takes 08h, the lowest address of the range 08h..77h, since just 52h and 7Ch
        // are in use.
        QTest::mouseClick(address->addButton(), Qt::LeftButton);
        seen << qobject_cast<QSpinBox *>(t->cellWidget(2, 0))->text() << address->status()->text();
        // The third type ends up as address class 2 and as "Control" in the file, while the
        // untouched 7Ch row ends up as class 1 and "VENDOR_PCI".
        qobject_cast<QComboBox *>(t->cellWidget(2, 1))->setCurrentIndex(2);
        QTest::mouseClick(address->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.addressButton(), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"0x52", "Static I2C", "0x7c", "MCTP (I3C)", "2 device(s) configured.", "0x8",
                                 "3 device(s) configured."}));
    EXPECT_TRUE(param()->StaticBit(0x52));
    EXPECT_TRUE(param()->EndpointBit(0x7C));
    EXPECT_EQ(param()->AddressClass(0x7C), 1);
    EXPECT_TRUE(param()->EndpointBit(0x08));
    EXPECT_EQ(param()->AddressClass(0x08), 2);
    // The file's line number equals the address, so unused addresses have a line too. value()
    // gives an empty string for a missing line, which makes the comparison fail instead of
    // crashing.
    const QStringList lines = QString::fromLatin1(testenv::readFile(dataFile(MctpAddressFileName))).split('\n');
    EXPECT_EQ(lines.value(0x7C), "0x7C,VENDOR_PCI");
    EXPECT_EQ(lines.value(0x08), "0x08,Control");
    EXPECT_EQ(lines.value(0x52), "0x52,StaticI2C");
}

TEST_F(MctpDialogs, AddressDialogRowsAndStatus)
{
    MCTPAddressDlg dlg(param());
    EXPECT_EQ(dlg.status()->text(), QStringLiteral("No devices configured — decoder uses MCTP spec defaults."));
    // 77h - 08h + 1 = 112 rows, which fills the range that Add chooses from.
    for (int a = 0x08; a <= 0x77; ++a)
        dlg.addRow(a, 0);
    dlg.onAdd();   // every address 08h..77h used: a second 30h
    const int last = dlg.table()->rowCount() - 1;
    EXPECT_EQ(qobject_cast<QSpinBox *>(dlg.table()->cellWidget(last, 0))->value(), 0x30);
    // onRemove takes the current row, so one must be made current first. 112 rows plus the added
    // one, less this one, leaves 112.
    dlg.table()->setCurrentCell(0, 0);
    dlg.onRemove();
    EXPECT_EQ(dlg.table()->rowCount(), 112);
    // Cancel changes nothing.
    dlg.reject();
    // 08h was the row just removed, so 09h is checked: it was still in the table at reject() and
    // yet didn't reach the parameters.
    EXPECT_FALSE(param()->StaticBit(0x09));
}

TEST_F(MctpDialogs, MessageFilterPanel)
{
    auto *filter = static_cast<cMCTPFilter *>(ctx.filter2);
    // The second argument picks the kind of panel: 1 with filter2 is the message table, 0 with
    // filter the packet table.
    MCTPFilterWidget w(filter, 1);
    w.show();
    auto *add = w.findChild<QPushButton *>(QStringLiteral("bnAddCondition"));
    auto *del = w.findChild<QPushButton *>(QStringLiteral("bnDelete"));
    auto *show = w.findChild<QRadioButton *>(QStringLiteral("raShow"));
    ASSERT_TRUE(add && del && show);
    EXPECT_TRUE(w.findChild<QRadioButton *>(QStringLiteral("raHide"))->isChecked());
    // Hide is preselected, so this click is a real change. The condition dialog's title, "Show
    // Items Settings", follows it.
    QTest::mouseClick(show, Qt::LeftButton);
    QString title;
    modalanswer::whenModal([&](QWidget *d) {
        title = d->windowTitle();
        auto *dlg = qobject_cast<MCTPFilterSettingDlg *>(d);
        ASSERT_TRUE(dlg);
        // isVisibleTo tells whether the combo was hidden itself, whatever the state of its
        // parents. A message condition has no command part.
        EXPECT_FALSE(cmdCombo(dlg)->isVisibleTo(dlg));
        EXPECT_EQ(frameCombo(dlg)->count(), 13);
        keepShot(dlg, QStringLiteral("mctp_condition_dialog_message"));
        // The choice is kept as a list position: entry 2 reads "PLDM (01h)" and is stored as 2,
        // not as 1.
        frameCombo(dlg)->setCurrentIndex(2);
        QTest::mouseClick(okOf(dlg), Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(title, "Show Items Settings");
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.model()->item(0, 0)->text(), "PLDM (01h)");
    EXPECT_TRUE(w.isEdited());
    keepShot(&w, QStringLiteral("mctp_filter_message"));
    // Until here the condition is just in the panel's model; FilterApply writes it to the blob.
    w.FilterApply();
    // Taken once and read again after FilterClear, so the test counts on the blob staying at one
    // address.
    const quint8 *b = filter->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, F::Enabled), 1);
    EXPECT_EQ(b[F::Show], 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::First), 2);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Second), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, 0), MctpFilterBlobSize);
    // Clear disables the filter and empties the list; the blob's show flag stays.
    w.FilterClear();
    EXPECT_EQ(PAGetLE<qint32>(b, F::Enabled), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 0);
    EXPECT_EQ(b[F::Show], 1);
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_FALSE(del->isEnabled());
    // Reloads the controls from the blob, where the show flag was still 1.
    w.FilterUpdate2UI();
    EXPECT_TRUE(show->isChecked());
}

TEST_F(MctpDialogs, PacketFilterPanelAndConditionDialog)
{
    {
        // Both numbers are list positions: command entry 8 is ENTDAA, whose code is 07h.
        MCTPFilterSettingDlg dlg(MctpFilterCondition{3, 8}, 0);
        EXPECT_TRUE(cmdCombo(&dlg)->isEnabled());
        EXPECT_EQ(cmdCombo(&dlg)->currentText(), "ENTDAA (07h)");
        // A frame type without commands resets the command to entry 0 as well as disabling it, so
        // no stale command is stored with it.
        frameCombo(&dlg)->setCurrentIndex(7);   // IBI
        EXPECT_FALSE(cmdCombo(&dlg)->isEnabled());
        EXPECT_EQ(cmdCombo(&dlg)->currentIndex(), 0);
        frameCombo(&dlg)->setCurrentIndex(4);   // Direct
        EXPECT_TRUE(cmdCombo(&dlg)->isEnabled());
        // A negative position must come up as entry 0, not as an empty selection.
        MCTPFilterSettingDlg clamped(MctpFilterCondition{-3, 999}, 0);
        EXPECT_EQ(frameCombo(&clamped)->currentIndex(), 0);
    }
    auto *filter = static_cast<cMCTPFilter *>(ctx.filter);
    MCTPFilterWidget w(filter, 0);
    w.show();
    auto *add = w.findChild<QPushButton *>(QStringLiteral("bnAddCondition"));
    auto *del = w.findChild<QPushButton *>(QStringLiteral("bnDelete"));
    EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal).toString(), "Type");
    EXPECT_EQ(w.model()->headerData(1, Qt::Horizontal).toString(), "Command");
    // Adds one condition through the real button and dialog. The inner lambda copies frame and
    // command.
    auto addOne = [&](int frame, int command) {
        modalanswer::whenModal([=](QWidget *d) {
            auto *dlg = qobject_cast<MCTPFilterSettingDlg *>(d);
            ASSERT_TRUE(dlg);
            if (frame == 3)
                keepShot(dlg, QStringLiteral("mctp_condition_dialog_packet"));
            // Frame before command: choosing a frame can reset and disable the command combo, so
            // the other order could lose the command.
            frameCombo(dlg)->setCurrentIndex(frame);
            cmdCombo(dlg)->setCurrentIndex(command);
            QTest::mouseClick(okOf(dlg), Qt::LeftButton);
        });
        QTest::mouseClick(add, Qt::LeftButton);
    };
    addOne(3, 8);    // Broadcast, ENTDAA
    addOne(5, 8);    // Private: the command is reset
    addOne(0, 0);    // "---" alone is dropped
    ASSERT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.model()->item(0, 0)->text(), "Broadcast");
    EXPECT_EQ(w.model()->item(0, 1)->text(), "ENTDAA (07h)");
    EXPECT_EQ(w.model()->item(1, 1)->text(), "---");
    keepShot(&w, QStringLiteral("mctp_filter_packet"));
    // Two rows plus six make eight, the limit at which Add is disabled. Deleting one enables it
    // again.
    for (int i = 0; i < 6; ++i)
        addOne(4, 46);
    EXPECT_EQ(w.model()->rowCount(), 8);
    EXPECT_FALSE(add->isEnabled());
    auto *view = w.findChild<QTableView *>(QStringLiteral("tbCondition"));
    // Delete works on the current row. Removing row 1, the Private one, moves the first Direct
    // condition up to position 1.
    view->setCurrentIndex(w.model()->index(1, 0));
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_TRUE(add->isEnabled());
    w.FilterApply();
    const quint8 *b = filter->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 7);
    EXPECT_EQ(PAGetLE<qint32>(b, F::First), 3);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Second), 8);
    // First and Second are arrays of 32-bit numbers, so + 4 is condition 1. It holds 4 and 46,
    // which shows that the deleted row left no gap.
    EXPECT_EQ(PAGetLE<qint32>(b, F::First + 4), 4);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Second + 4), 46);
    EXPECT_EQ(b[F::Show], 0);
}

TEST_F(MctpDialogs, TheWheelOverAnAddressRowScrollsTheListUnlessTheRowsBoxHasTheFocus)
{
    MCTPAddressDlg dlg(param());
    // 89 rows, far more than fit in a window 300 pixels high, so the list has room to scroll.
    for (int a = 0x08; a <= 0x60; ++a)
        dlg.addRow(a, 2);
    dlg.resize(500, 300);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTableWidget *t = dlg.table();
    auto *type = qobject_cast<QComboBox *>(t->cellWidget(0, 1));
    auto *address = qobject_cast<QSpinBox *>(t->cellWidget(0, 0));
    ASSERT_TRUE(type && address);
    // Sends one wheel notch straight to a widget; -120 is down, 120 up. sendEvent returns after
    // delivery, and Qt passes a wheel event that the widget ignores on to its parent, which is how
    // the list gets it.
    const auto wheel = [](QWidget *w, int delta = -120) {
        const QPoint at = w->rect().center();
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Unfocused: the boxes keep their values, the list scrolls.
    dlg.okButton()->setFocus();
    ASSERT_EQ(t->verticalScrollBar()->value(), 0);
    wheel(type);
    EXPECT_EQ(type->currentIndex(), 2);
    EXPECT_GT(t->verticalScrollBar()->value(), 0);
    // Kept so that the second notch, over the spin box, must scroll further and can't pass on the
    // first one's movement.
    const int scrolled = t->verticalScrollBar()->value();
    wheel(address);
    EXPECT_EQ(address->value(), 0x08);
    EXPECT_GT(t->verticalScrollBar()->value(), scrolled);
    // A box the user clicked into takes the wheel.
    t->verticalScrollBar()->setValue(0);
    type->setFocus();
    // Without real focus the last notch would just repeat the unfocused case.
    ASSERT_TRUE(type->hasFocus());
    // One notch up selects the previous entry, 2 to 1.
    wheel(type, 120);
    EXPECT_EQ(type->currentIndex(), 1);
}
