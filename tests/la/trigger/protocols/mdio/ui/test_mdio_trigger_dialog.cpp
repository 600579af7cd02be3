// The MDIO trigger dialog and its event editor, driven through their
// widgets: a fresh record, the event slot an edited event writes, the
// operators the editor offers, reopening, and Cancel.

#include "la/trigger/protocols/mdio/MdioClause.h"
#include "la/trigger/protocols/mdio/ui/MDIO_TrigObjWidget.h"
#include "la/trigger/protocols/mdio/ui/MDIO_Trigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace MdioTrig;

namespace {

std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigMDIO;
    r->u64SampleRate = 200000000;
    return r;
}

void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

QStringList items(QComboBox* b)
{
    QStringList l;
    for (int i = 0; i < b->count(); ++i)
        l << b->itemText(i);
    return l;
}

} // namespace

TEST(MDIOTriggerDialog, FreshRecordAndOK)
{
    auto rec = zeroRecord();
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    EXPECT_EQ(dlg.mdcBox()->value(), 0);
    EXPECT_EQ(dlg.mdioBox()->value(), 1);
    EXPECT_EQ(dlg.preambleBox()->value(), 32);
    EXPECT_EQ(dlg.mdcBox()->maximum(), 15);
    dlg.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rec->bytes()[Rec::Preamble], 31);
    EXPECT_EQ(rec->bytes()[Rec::Flags], 0);
    EXPECT_EQ(rec->u16Format, kTrigFormatClause);
}

TEST(MDIOTriggerDialog, EventEditorWritesTheSlot)
{
    auto rec = zeroRecord();
    {
        MDIO_Trigger dlg(rec.get(), 16, nullptr);
        dlg.show();
        MDIO_TrigObjWidget* ed = dlg.eventEditor(0);
        ASSERT_TRUE(ed);
        EXPECT_EQ(items(ed->phyOperatorBox()),
                  (QStringList{"=", "!=", "In Range", "Not In Range"}))
            << "no operator the slot cannot tell from another";
        ed->stBox()->setCurrentIndex(1);
        EXPECT_EQ(items(ed->opBox()), (QStringList{"Any", "00 (Address)", "01 (Write)", "10 (Post Read Inc Addr)",
                                                   "11 (Read)"}));
        ed->stBox()->setCurrentIndex(0);
        EXPECT_EQ(items(ed->opBox()), (QStringList{"Any", "00", "01", "10", "11"}));
        ed->stBox()->setCurrentIndex(2);
        ed->opBox()->setCurrentIndex(3);
        ed->phyEdit(0)->setText(QStringLiteral("1Fh"));
        EXPECT_FALSE(ed->regEdit(1)->isVisibleTo(ed));
        ed->regOperatorBox()->setCurrentIndex(2);
        EXPECT_TRUE(ed->regEdit(1)->isVisibleTo(ed));
        ed->regEdit(0)->setText(QStringLiteral("2h"));
        ed->regEdit(1)->setText(QStringLiteral("8h"));
        ed->dataEdit()->setText(QStringLiteral("XXXXh"));
        ed->saveToObject();
        QApplication::processEvents();
        shot(&dlg, "mdio-trigger");
        dlg.mdcBox()->setValue(4);
        dlg.mdioBox()->setValue(7);
        dlg.findChild<QCheckBox*>(QStringLiteral("ckTAErr"))->setChecked(true);
        dlg.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
        quint8* b = dlg.buildFwBuffer();
        ASSERT_TRUE(b);
        EXPECT_EQ(b[0], 0x10);
        EXPECT_EQ(b[2], 0x80);
        EXPECT_EQ(b[109], 0x01);
        delete[] b;
    }
    const quint8* slot = rec->bytes() + Rec::Slots;
    EXPECT_EQ(std::vector<quint8>(slot, slot + 9), (std::vector<quint8>{0x34, 0x1F, 0x1F, 0x02, 0x08, 0, 0, 0, 0}));
    EXPECT_EQ(rec->bytes()[Rec::RegOperators], 4);
    EXPECT_EQ(rec->bytes()[Rec::PhyOperators], 0);

    // Reopened, the editor shows what it saved.
    MDIO_Trigger again(rec.get(), 16, nullptr);
    MDIO_TrigObjWidget* ed = again.eventEditor(0);
    EXPECT_EQ(ed->stBox()->currentIndex(), 2);
    EXPECT_EQ(ed->opBox()->currentIndex(), 3);
    EXPECT_EQ(ed->phyEdit(0)->text(), QStringLiteral("1Fh"));
    EXPECT_EQ(ed->regOperatorBox()->currentText(), QStringLiteral("In Range"));
    EXPECT_EQ(ed->regEdit(1)->text(), QStringLiteral("08h"));
    EXPECT_EQ(again.mdcBox()->value(), 4);

    // Not In Range 3h .. 10h on the PHY.
    ed->phyOperatorBox()->setCurrentIndex(3);
    ed->phyEdit(0)->setText(QStringLiteral("3h"));
    ed->phyEdit(1)->setText(QStringLiteral("10h"));
    ed->saveToObject();
    again.findChild<QPushButton*>(QStringLiteral("bnOK"))->click();
    EXPECT_EQ(slot[1], 0x83);
    EXPECT_EQ(slot[2], 0x10);
    EXPECT_EQ(rec->bytes()[Rec::PhyOperators], 5);
}

TEST(MDIOTriggerDialog, OlderGreaterOrEqualShowsAsTheRangeItIs)
{
    auto rec = zeroRecord();
    SetDefaultRecord(*rec);
    quint8* r = rec->bytes();
    r[Rec::Slots + 1] = 0x05;
    r[Rec::Slots + 2] = 0x1F;
    r[Rec::PhyOperators] = OpAtLeast;
    r[Rec::EnabledBits] = 1;
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    MDIO_TrigObjWidget* ed = dlg.eventEditor(0);
    ed->loadFromObject();
    EXPECT_EQ(ed->phyOperatorBox()->currentText(), QStringLiteral("In Range"));
    EXPECT_EQ(ed->phyEdit(0)->text(), QStringLiteral("05h"));
    EXPECT_EQ(ed->phyEdit(1)->text(), QStringLiteral("1Fh"));
}

TEST(MDIOTriggerDialog, CancelKeepsTheRecord)
{
    auto rec = zeroRecord();
    const QByteArray before(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD));
    MDIO_Trigger dlg(rec.get(), 16, nullptr);
    dlg.mdcBox()->setValue(9);
    dlg.findChild<QPushButton*>(QStringLiteral("bnCancel"))->click();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.get()), sizeof(TRIG_RECORD)), before);
}
