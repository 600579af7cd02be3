// The generator export wizard: choices per model and working frequency, the
// range and model accessors, Browse, and Finish through the real buttons.

#include "la/generator/GeneratorExport.h"
#include "la/generator/ui/NTVExpWizard.h"
#include "la/waveform/LaWaveformRecords.h"

#include "core/settings/RecentFiles.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Entry i holds (i + 1) * 1000, so no two cursors share a position and a timestamp read back names
// its cursor: 1000 is entry 0, 5000 is entry 4, 20000 is entry 19.
CURSOR_INFO cursors()
{
    CURSOR_INFO c;
    c.reset();
    for (int i = 0; i < kLaCursorCount; ++i)
        c.ui64CursorPos[i] = quint64(i + 1) * 1000;
    return c;
}

// Turns a model id into its row in the table, or -1 when no entry has that id. The tests pass the
// result to cbModel, so they rely on the combo box listing the models in table order.
int rowOfModel(int id)
{
    const QVector<GeneratorModel> &t = generatorModelTable();
    for (int i = 0; i < t.size(); ++i)
        if (t[i].id == id)
            return i;
    return -1;
}

// A control of the wizard's form by its object name.
struct Form {
    // Held by reference, not owned: a Form must not outlive its wizard. It keeps no other state,
    // so a temporary Form{w} works as well as a named one.
    QWidget &w;
    template <class T>
    T *get(const char *name) const
    {
        // The search needs both the object name and the type T to match, and it runs again on each
        // call. A control renamed in the form still compiles here and shows up only as a failure
        // at run time, with the name printed.
        T *c = w.findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QStackedWidget *stackedWidget() const { return get<QStackedWidget>("stackedWidget"); }
    QComboBox *cbModel() const { return get<QComboBox>("cbModel"); }
    QRadioButton *raUseIdleCmp() const { return get<QRadioButton>("raUseIdleCmp"); }
    QSpinBox *spIdleConv() const { return get<QSpinBox>("spIdleConv"); }
    QCheckBox *ckRepeat() const { return get<QCheckBox>("ckRepeat"); }
    QComboBox *cbRangeEnd() const { return get<QComboBox>("cbRangeEnd"); }
    QComboBox *cbRangeStart() const { return get<QComboBox>("cbRangeStart"); }
    QPushButton *bnNext() const { return get<QPushButton>("bnNext"); }
    QPushButton *bnPrevious() const { return get<QPushButton>("bnPrevious"); }
    QRadioButton *raSlowerSig() const { return get<QRadioButton>("raSlowerSig"); }
    QLabel *lbSampleRate() const { return get<QLabel>("lbSampleRate"); }
    QLabel *lbChRemap() const { return get<QLabel>("lbChRemap"); }
    QRadioButton *raTimestamp() const { return get<QRadioButton>("raTimestamp"); }
    QLabel *lbCmdResource() const { return get<QLabel>("lbCmdResource"); }
    QComboBox *cbWorkFreq() const { return get<QComboBox>("cbWorkFreq"); }
    QRadioButton *raNoIdleCmp() const { return get<QRadioButton>("raNoIdleCmp"); }
    QLabel *lbConvertInfo() const { return get<QLabel>("lbConvertInfo"); }
    QRadioButton *raRealSample() const { return get<QRadioButton>("raRealSample"); }
    QPushButton *bnBrowse() const { return get<QPushButton>("bnBrowse"); }
    QComboBox *cbFileDir() const { return get<QComboBox>("cbFileDir"); }
};

} // namespace

TEST(NTVExpWizard, StartsOnTheDefaultModelWithItsChoices)
{
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    // The first argument is the sample rate in Hz (500000000 is shown as 500MHz below). The cursor
    // record goes in by address, so it is declared before the wizard and outlives it.
    NTVExpWizard w(500000000, &c);
    const Form f{w};
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VR/NT File Export Setting Wizard"));
    EXPECT_EQ(f.stackedWidget()->currentIndex(), 0);
    EXPECT_EQ(f.cbModel()->currentIndex(), 2);
    EXPECT_EQ(f.cbModel()->count(), 10);
    EXPECT_TRUE(f.raUseIdleCmp()->isChecked());
    EXPECT_EQ(f.spIdleConv()->value(), 10);
    EXPECT_TRUE(f.ckRepeat()->isChecked());
    EXPECT_EQ(f.cbRangeEnd()->currentText(), QStringLiteral("Device Limitation"));
    EXPECT_EQ(f.bnNext()->text(), QStringLiteral("Next >"));
    EXPECT_FALSE(f.bnPrevious()->isEnabled());
    // The sample rate (500 MHz) is above the model's clock (200 MHz): the first
    // listed frequency, the slower replay offered.
    EXPECT_EQ(w.workFrequency(), 200000000);
    EXPECT_TRUE(f.raSlowerSig()->isEnabled());
    EXPECT_EQ(f.lbSampleRate()->text(), QStringLiteral("500MHz"));
    // The expected depth is read from the table, at the same row 2 that the combo box starts on,
    // so a changed table entry does not break the test.
    EXPECT_EQ(w.modelMemoryDepth(), generatorModelTable()[2].memoryDepth);
    EXPECT_EQ(w.rangeEndTimestamp(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(w.rangeStartTimestamp(), 0u);
    EXPECT_FALSE(w.modelIsKind5());
    EXPECT_FALSE(w.modelIsKind6to9());
    // isHidden() rather than isVisible(): this wizard is never shown, so isVisible() would be
    // false for every control and prove nothing.
    EXPECT_TRUE(f.lbChRemap()->isHidden());
}

TEST(NTVExpWizard, RangeChoicesReadTheCursors)
{
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    NTVExpWizard w(100000000, &c);
    // Choice 0 leaves the range open, from 0 to the largest quint64. Choice 1 reads entry 19
    // (20000), choice 2 entry 0 (1000) and choice 6 entry 4 (5000), so the last two cases fit
    // entry = index - 2.
    struct Case {
        int index;
        quint64 start, end;
    } cases[] = {{0, 0, std::numeric_limits<quint64>::max()}, {1, 20000, 20000}, {2, 1000, 1000}, {6, 5000, 5000}};
    for (const Case &k : cases) {
        Form{w}.cbRangeStart()->setCurrentIndex(k.index);
        Form{w}.cbRangeEnd()->setCurrentIndex(k.index);
        EXPECT_EQ(w.rangeStartTimestamp(), k.start) << k.index;
        EXPECT_EQ(w.rangeEndTimestamp(), k.end) << k.index;
        // None of these end choices is limited by the model's memory, so the depth reads 0 even
        // where the end timestamp is the largest quint64.
        EXPECT_EQ(w.modelMemoryDepth(), 0) << k.index;
    }
}

TEST(NTVExpWizard, ModelsAndWorkingFrequenciesSetTheOptions)
{
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    NTVExpWizard w(1000000000, &c);
    const Form f{w};
    w.show();
    // A timestamped model: the loop option hidden, timestamps chosen; back to
    // a model without them: the loop option again.
    f.cbModel()->setCurrentIndex(rowOfModel(9));
    EXPECT_TRUE(f.raTimestamp()->isChecked());
    EXPECT_TRUE(f.raUseIdleCmp()->isHidden());
    EXPECT_TRUE(f.spIdleConv()->isHidden());
    EXPECT_TRUE(w.isTimestampFormat());
    EXPECT_TRUE(w.modelIsKind6to9());
    f.cbModel()->setCurrentIndex(rowOfModel(1));
    EXPECT_TRUE(f.raUseIdleCmp()->isChecked());
    EXPECT_FALSE(f.raUseIdleCmp()->isHidden());
    EXPECT_EQ(f.raUseIdleCmp()->text(), QStringLiteral("Convert to Loop when idle time >="));
    // A waveform model: holds instead of loops, and the command budget note.
    f.cbModel()->setCurrentIndex(rowOfModel(8));
    EXPECT_EQ(f.raUseIdleCmp()->text(), QStringLiteral("Convert to Hold Command when idle time >="));
    EXPECT_FALSE(f.lbCmdResource()->isHidden());
    // 800 and 400 MHz: conventional format only.
    for (const qint64 mhz : {800, 400}) {
        // The item data is the frequency in Hz, so 800 becomes 800000000. findData() gives -1 for
        // a frequency the current model does not list, which would clear the selection.
        f.cbWorkFreq()->setCurrentIndex(f.cbWorkFreq()->findData(mhz * 1000000));
        EXPECT_TRUE(f.raNoIdleCmp()->isChecked()) << mhz;
        EXPECT_FALSE(f.raUseIdleCmp()->isEnabled()) << mhz;
        // -1 stands for no idle conversion, whatever number the spin box holds.
        EXPECT_EQ(w.idleConversionThreshold(), -1) << mhz;
    }
    // Sample rate 1 GHz, 100 MHz: the slower replay at 1/10, or a red warning.
    f.cbWorkFreq()->setCurrentIndex(f.cbWorkFreq()->findData(qint64(100000000)));
    f.raSlowerSig()->click();
    EXPECT_EQ(f.lbConvertInfo()->text(), QStringLiteral("Convert ratio:    1/10 speed to origin signals"));
    // click() does nothing on a disabled button, so this also shows that the slower replay was on
    // offer.
    EXPECT_TRUE(w.isSlowerSignalMode());
    f.raRealSample()->click();
    // 10ns is one period of the 100 MHz working frequency, while the 1 GHz samples are 1ns apart,
    // so a shorter pulse can fall between two replayed steps.
    EXPECT_EQ(f.lbConvertInfo()->text(), QStringLiteral("Signals smaller than 10ns might be lost during the convertion!"));
    EXPECT_TRUE(f.lbConvertInfo()->styleSheet().contains(QStringLiteral("255, 0, 0")));
}

TEST(NTVExpWizard, AWorkingFrequencyAtTheSampleRateKeepsRealTime)
{
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    NTVExpWizard w(100000000, &c);
    w.show();
    const Form f{w};
    f.cbModel()->setCurrentIndex(rowOfModel(1));
    EXPECT_EQ(w.workFrequency(), 100000000);   // the sample rate is listed: chosen
    EXPECT_TRUE(f.raRealSample()->isChecked());
    EXPECT_FALSE(f.raSlowerSig()->isEnabled());
    EXPECT_TRUE(f.lbConvertInfo()->isHidden());
}

TEST(NTVExpWizard, BrowseAddsTheModelsExtension)
{
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    NTVExpWizard w(100000000, &c);
    // The extension is compared with its case: x.ntv does not end in .NTV and gets it appended, y
    // has none and gets .VRV, and z.VRW stays as typed.
    struct Case {
        int model;
        QString typed, expected, filter;
    } cases[] = {
        {0, QStringLiteral("x.ntv"), QStringLiteral("x.ntv.NTV"), QStringLiteral("NT Vector Files(.NTV)")},
        {5, QStringLiteral("y"), QStringLiteral("y.VRV"), QStringLiteral("VR Vector Files(.VRV)")},
        {7, QStringLiteral("z.VRW"), QStringLiteral("z.VRW"), QStringLiteral("VR Waveform Files(.VRW)")},
    };
    for (const Case &k : cases) {
        QString seenFilter;
        // Stands in for the file dialog, which would block the test. It captures seenFilter and k
        // by reference, so it may only be called within this pass; the next pass, or the
        // cancelling chooser after the loop, replaces it before Browse is clicked again.
        w.setSaveFileChooser([&](QWidget *, const QString &caption, const QString &, const QString &filter) {
            EXPECT_EQ(caption, QStringLiteral("Save file"));
            seenFilter = filter;
            return k.typed;
        });
        // The model is chosen before the click because both the filter and the extension depend on
        // it.
        Form{w}.cbModel()->setCurrentIndex(rowOfModel(k.model));
        Form{w}.bnBrowse()->click();
        EXPECT_EQ(w.filePath(), k.expected) << k.model;
        EXPECT_EQ(seenFilter, k.filter) << k.model;
    }
    // A cancelled dialog changes nothing.
    w.setSaveFileChooser([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    Form{w}.bnBrowse()->click();
    EXPECT_EQ(w.filePath(), QStringLiteral("z.VRW"));
}

TEST(NTVExpWizard, FinishWithAnEmptyPathWarnsAndStays)
{
    // Through the real buttons: Next, Finish, the warning box's OK; then a
    // path, Finish accepts and remembers it.
    testenv::ScopedTestFolder folder;
    const CURSOR_INFO c = cursors();
    NTVExpWizard w(100000000, &c);
    // Cleared explicitly, so the test does not depend on a path the wizard offers at the start.
    Form{w}.cbFileDir()->setCurrentText(QString());
    QString warning;
    int pressed = 0;
    // exec() blocks until the wizard closes, so the button presses are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(Form{w}.bnNext(), Qt::LeftButton);
        EXPECT_EQ(Form{w}.bnNext()->text(), QStringLiteral("Finish"));
        EXPECT_TRUE(Form{w}.bnPrevious()->isEnabled());
        // Armed before Finish is clicked, because that click returns only once the warning box is
        // closed. The box's own event loop fires this timer, which then closes it.
        QTimer::singleShot(50, [&] {
            // Without a warning box the active modal widget would be the wizard itself, the cast
            // would give null, and pressed would stay 0.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The texts are copied before OK is clicked, since the box may be gone afterwards.
            warning = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
            ++pressed;
        });
        QTest::mouseClick(Form{w}.bnNext(), Qt::LeftButton);   // Finish: the box, then back here
        // Still on the second page: the warning has not closed the wizard or moved it back.
        EXPECT_EQ(Form{w}.stackedWidget()->currentIndex(), 1);
        Form{w}.cbFileDir()->setCurrentText(folder.file(QStringLiteral("out.NTV")));
        // This accepted Finish is what ends exec() below; if the path were refused, the event loop
        // would go on running.
        QTest::mouseClick(Form{w}.bnNext(), Qt::LeftButton);
    });
    EXPECT_EQ(w.exec(), int(QDialog::Accepted));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(warning, QStringLiteral("Error|File directory is empty!"));
    QStringList recent;
    loadRecentFileList(QStringLiteral("ExportNTV"), recent);
    // value(0) gives an empty string for an empty list, so a path that was not remembered fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(recent.value(0), folder.file(QStringLiteral("out.NTV")));
    // The next wizard offers it first.
    NTVExpWizard again(100000000, &c);
    EXPECT_EQ(again.filePath(), folder.file(QStringLiteral("out.NTV")));
}
