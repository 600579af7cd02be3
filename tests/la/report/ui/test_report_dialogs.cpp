#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/report/ui/LaCustomizeRptSettingDlg.h"
#include "la/report/ui/LaMeasReportEditors.h"
#include "core/storage/cBinStream.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {
template <class T>
T *child(QObject *o, const char *name)
{
    T *c = o ? o->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}
} // namespace

#include <cstring>

namespace {

// D0 (channel), BUS1 (bus on 2..3), I2C1 (protocol, plug-in I2C, fields Addr and Data), A0 (analog).
struct Labels {
    CHINFO l[4];
    Labels()
    {
        std::memset(static_cast<void *>(l), 0, sizeof(l));
        const qint32 c0[] = {0}, bus[] = {2, 3}, i2c[] = {4, 5}, an[] = {8192};
        l[0].setName("D0");
        l[0].setChannels(c0, 1);
        l[1].setName("BUS1");
        l[1].iLabelType = kLaRowBus;
        l[1].setChannels(bus, 2);
        l[2].setName("I2C1");
        l[2].iLabelType = kLaRowProtocol;
        l[2].setChannels(i2c, 2);
        std::strcpy(l[2].szDecodeName, "I2C");
        l[3].setName("A0");
        l[3].iLabelType = kLaRowMsoAnalog;
        l[3].setChannels(an, 1);
    }
    ~Labels()
    {
        for (auto &x : l)
            x.clear();
    }
    LaCustRptPage page()
    {
        LaCustRptPage p;
        p.source.labels = l;
        p.source.labelCount = 4;
        p.fieldNames = [](int row) { return row == 2 ? QStringList{"Addr", "Data"} : QStringList(); };
        return p;
    }
};

} // namespace

TEST(LaCustomizeRptSettingDlg, TreePreviewAndChosenColumns)
{
    Labels L;
    LaCustomizeRptSettingDlg dlg(L.page());
    QTreeWidget *t = child<QTreeWidget>(&dlg, "twSetup");
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(0), "D0");
    EXPECT_EQ(t->topLevelItem(1)->text(0), "BUS1");
    QTreeWidgetItem *dec = t->topLevelItem(2);
    EXPECT_EQ(dec->text(0), "I2C1(I2C)");
    ASSERT_EQ(dec->childCount(), 2);
    dec->child(1)->setCheckState(0, Qt::Checked);   // Data only
    EXPECT_EQ(dec->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(dlg.previewHeadings(), (QStringList{"Sample", "I2C1\nData"}));
    EXPECT_EQ(child<QLabel>(&dlg, "lbColumnUsed")->text(), "Column Selected:1");
    dec->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dec->checkState(0), Qt::Checked);
    dec->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dec->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dec->checkState(0), Qt::Unchecked);

    // An existing list: a column of a vanished label is dropped.
    QList<LaCustRptColumn> cols{LaCustomizeRptHandler::makeColumn("BUS1", "", "BUS1", true, 0),
                                LaCustomizeRptHandler::makeColumn("I2C1", "I2C", "Addr", false, 1),
                                LaCustomizeRptHandler::makeColumn("GONE", "", "GONE", true, 2)};
    dlg.checkColumns(cols);
    const QList<LaCustRptColumn> out = dlg.selectedColumns();
    ASSERT_EQ(out.size(), 2);
    EXPECT_STREQ(out[0].labelName, "BUS1");
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[0].order, 0);
    EXPECT_STREQ(out[1].fieldName, "Addr");
    EXPECT_STREQ(out[1].decoderName, "I2C");
    EXPECT_EQ(out[1].order, 1);
}

TEST(LaCustomizeRptSettingDlg, OkThroughTheRealButtonTakesTheChoice)
{
    Labels L;
    LaCustomizeRptHandler h;
    h.setColumns({LaCustomizeRptHandler::makeColumn("D0", "", "D0", true, 0)});
    h.setColumnWidths({80, 120});
    QSignalSpy cleared(&h, &LaCustomizeRptHandler::sig_UpdateDecodeReport);
    const bool ok = openCustomReportSettings(&h, L.page(), nullptr, [](LaCustomizeRptSettingDlg *d) {
        QTimer::singleShot(0, d, [d] {
            child<QTreeWidget>(d, "twSetup")->topLevelItem(1)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(child<QPushButton>(d, "bnOK"), Qt::LeftButton);
        });
        return d->exec();
    });
    EXPECT_TRUE(ok);
    ASSERT_EQ(h.columns().size(), 2);
    EXPECT_STREQ(h.columns()[1].labelName, "BUS1");
    EXPECT_TRUE(h.savedWidths().isEmpty());   // the choice changed
    ASSERT_GE(cleared.count(), 1);
    EXPECT_EQ(cleared.at(0).at(1).value<QAbstractTableModel *>(), nullptr);
    // Cancel changes nothing.
    EXPECT_FALSE(openCustomReportSettings(&h, L.page(), nullptr, [](LaCustomizeRptSettingDlg *d) {
        QTimer::singleShot(0, d, [d] { QTest::mouseClick(child<QPushButton>(d, "bnCancel"), Qt::LeftButton); });
        return d->exec();
    }));
    EXPECT_EQ(h.columns().size(), 2);
}

TEST(LaCustomizeRptHandler, ColumnStreamWidthsAndDefaults)
{
    Labels L;
    LaCustomizeRptHandler h;
    // Record size 80: bytes 80..95 stay zero; a version before the widths reads none.
    QByteArray bytes;
    {
        cBinStream s(&bytes, QIODevice::WriteOnly);
        s << qint32(2) << qint32(80);
        for (int i = 0; i < 2; ++i) {
            QByteArray rec(80, char(0x41 + i));
            s.writeRawData(rec.constData(), 80);
        }
    }
    {
        cBinStream s(&bytes, QIODevice::ReadOnly);
        ASSERT_TRUE(h.loadColumns(s, 20181224));
    }
    ASSERT_EQ(h.columns().size(), 2);
    EXPECT_EQ(h.columns()[1].fieldName[15], 'B');
    EXPECT_EQ(h.columns()[1].fieldName[16], 0);
    // Save and read back with widths.
    h.setColumns({LaCustomizeRptHandler::makeColumn("D0", "", "D0", true, 2),
                  LaCustomizeRptHandler::makeColumn("X", "", "X", true, -1),
                  LaCustomizeRptHandler::makeColumn("BUS1", "", "BUS1", true, 0)});
    ASSERT_EQ(h.columns().size(), 2);
    EXPECT_STREQ(h.columns()[1].labelName, "BUS1");
    h.setColumnWidths({80, 120, 140});
    EXPECT_EQ(h.savedWidths(), (QList<int>{120, 140}));
    QByteArray out;
    {
        cBinStream s(&out, QIODevice::WriteOnly);
        h.saveColumns(s);
    }
    LaCustomizeRptHandler g;
    {
        cBinStream s(&out, QIODevice::ReadOnly);
        ASSERT_TRUE(g.loadColumns(s, LaCustomizeRptHandler::kWidthVersion));
    }
    EXPECT_EQ(g.savedWidths(), (QList<int>{120, 140}));
    EXPECT_EQ(std::memcmp(&g.columns()[0], &h.columns()[0], sizeof(LaCustRptColumn)), 0);
    // A damaged count is refused.
    QByteArray bad;
    {
        cBinStream s(&bad, QIODevice::WriteOnly);
        s << qint32(5) << qint32(96);
    }
    cBinStream s(&bad, QIODevice::ReadOnly);
    EXPECT_FALSE(g.loadColumns(s, 20181225));
    EXPECT_EQ(g.columns().size(), 2);
    // Selectable columns: channel and bus rows, then each decoder field.
    const QList<LaCustRptColumn> d = LaCustomizeRptHandler::defaultColumns(L.page());
    ASSERT_EQ(d.size(), 4);
    EXPECT_STREQ(d[2].fieldName, "Addr");
    EXPECT_EQ(d[2].order, -1);
    EXPECT_EQ(d[0].kind, 1);
}

TEST(LaMeasReportEditors, ChoicesAndThePopupEditor)
{
    Labels L;
    CURSOR_INFO cur;
    cur.reset();   // A..E exist
    LaMeasReport r;
    r.setSource(L.l, 4, &cur);
    r.setDecoderChannels([](int label) { return label == 2 ? std::vector<int>{4, 5} : std::vector<int>(); });
    r.setData(r.index(0, 0), 11);
    const LaMeasChoiceList labels = r.choices(0, 1);
    EXPECT_EQ(labels.texts, (QStringList{"D0", "BUS1 (Ch 2)", "BUS1 (Ch 3)", "I2C1 (Ch 4)", "I2C1 (Ch 5)"}));
    EXPECT_EQ(labels.values[2], 1u | (1u << 16));
    const LaMeasChoiceList from = r.choices(0, 3);
    EXPECT_EQ(from.texts, (QStringList{"Begin", "Cursor T", "Cursor A", "Cursor B", "Cursor C", "Cursor D", "Cursor E"}));
    EXPECT_EQ(from.values[1], 20u);
    EXPECT_EQ(r.choices(0, 4).texts.first(), "End");
    EXPECT_EQ(r.choices(0, 0).texts.size(), 16);
    r.setData(r.index(1, 0), 1290);   // an analog code lists analog rows only
    EXPECT_EQ(r.choices(1, 1).texts, (QStringList{"A0"}));

    QTableView view;
    view.setModel(&r);
    LaMeasRptItemDelegate d(&r);
    d.setOpenPopup(false);
    view.setItemDelegate(&d);
    view.show();
    view.edit(r.index(0, 3));
    auto *box = view.findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "Begin");
    EXPECT_FALSE(r.index(0, 3).data(Qt::DecorationRole).isValid());
    box->setCurrentIndex(3);   // Cursor B: written at once
    EXPECT_EQ(r.item(0).iFrom, 2);
    EXPECT_EQ(r.editingRow(), -1);
}

TEST(LaMeasReportEditors, DescriptionDialogThroughItsButtons)
{
    LaMeasReport r;
    r.setUserInfo(3, "old");
    QSignalSpy changed(&r, &LaMeasReport::sig_UserInfoBtnChange);
    EXPECT_FALSE(editMeasUserInfo(&r, 3, QString(), [](QDialog *d) {
        auto *dd = static_cast<LaMeasReport_Description *>(d);
        EXPECT_EQ(child<QLineEdit>(dd, "edUserInfo")->text(), "old");
        QTimer::singleShot(0, d, [dd] { QTest::mouseClick(child<QDialogButtonBox>(dd, "bnOKCancel")->button(QDialogButtonBox::Cancel), Qt::LeftButton); });
        return d->exec();
    }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(r.userInfo(3), "old");
    EXPECT_TRUE(editMeasUserInfo(&r, 3, QString(), [](QDialog *d) {
        auto *dd = static_cast<LaMeasReport_Description *>(d);
        QTimer::singleShot(0, d, [dd] {
            child<QLineEdit>(dd, "edUserInfo")->setText("new text");
            QTest::mouseClick(child<QDialogButtonBox>(dd, "bnOKCancel")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        return d->exec();
    }));
    EXPECT_EQ(r.userInfo(3), "new text");
    ASSERT_EQ(changed.count(), 1);
}
