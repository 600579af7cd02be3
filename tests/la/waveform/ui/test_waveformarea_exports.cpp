// The waveform area's exports: its label rows (channel, bus, oscilloscope) and
// its trigger reach the files, read from the area's own store.

#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWriteLocker>

#include <cstring>

// Builds a small waveform area with three rows, puts four samples and a trigger straight into it,
// and runs its exporters on that one store. The VCD, timestamp and Matlab files are read back and
// compared with those samples. The last export runs with the stop flag set, so it comes after
// those that must finish.
TEST(WaveformAreaExports, LabelRowsAndTriggerReachTheFiles)
{
    testenv::ScopedTestFolder folder;
    QWidget page;
    // The parent widget on the stack deletes the area.
    auto *area = new WaveformArea(1, 16, 1, &page);
    area->setBatchMode(true);
    // Starting with no rows makes A the first VCD variable, L0.
    while (area->labelCount() > 0)
        area->onDelLabel(0);
    area->onAddSpecifiedLabel(0, QStringLiteral("A"));
    CHINFO row;
    std::memset(static_cast<void *>(&row), 0, sizeof row);
    // The first channel listed is the lowest bit: 0x04 sets channel 2 and gives b01, 0x02 sets
    // channel 1 and gives b10.
    const qint32 busChannels[2] = {2, 1};
    row.iLabelType = kLaRowBus;
    row.setChannels(busChannels, 2);
    row.setName(QStringLiteral("B"));
    area->onAddLabel(&row);
    row.iLabelType = kLaRowExtDso;
    row.setName(QStringLiteral("Scope"));
    area->onAddLabel(&row);
    row.clear();
    area->setBatchMode(false);
    ASSERT_EQ(area->labelCount(), 3);
    {
        WFM_LIST *w = area->store();
        QWriteLocker lock(&w->rwLock);
        const quint8 s0[2] = {0x01, 0}, s1[2] = {0x04, 0}, s2[2] = {0x02, 0};
        w->append(1000, s0, 2);
        w->append(6000, s1, 2);
        w->append(11000, s2, 2);
        w->append(16000, s0, 2);
    }
    area->onTrigCursorPosChanged(6000, true);

    int progress = 0;
    volatile quint8 stop = 0;
    // At 200 MHz a step is 5000 ps, so 1000, 6000, 11000 and 16000 become #0 to #3.
    ASSERT_TRUE(area->onSaveVCDFile("a.vcd", &progress, -1, -1, 200000000, 0, false, &stop));
    const QByteArray vcd = testenv::readFile("a.vcd");
    EXPECT_TRUE(vcd.contains("$var reg 1 L0 A $end\r\n$var reg 2 L1 B $end\r\n$upscope")) << vcd.constData();
    EXPECT_TRUE(vcd.contains("#0\r\n1L0\r\nb00 L1\r\n#1\r\n0L0\r\nb01 L1\r\n#2\r\nb10 L1\r\n#3\r\n"))
        << vcd.constData();
    EXPECT_EQ(progress, 10000);

    // Timestamp records are written relative to the trigger.
    ASSERT_TRUE(area->onSaveTrBinFile("t.bin", &progress, -1, -1, 16, 0, false, &stop));
    const QByteArray t = testenv::readFile("t.bin");
    // Ten bytes per sample: an 8-byte signed time, then 2 more.
    ASSERT_EQ(t.size(), 4 * 10);
    qint64 first = 0;
    std::memcpy(&first, t.constData(), 8);
    EXPECT_EQ(first, -5000);

    ASSERT_TRUE(area->onSaveMatlabFile("m.m", &progress, -1, -1, 200000000, 0, false, &stop));
    EXPECT_EQ(testenv::readFile("m.m"), QByteArray("A=[1, 0, ];\r\nB=[0, 1, ];\r\nScope=[];\r\n"));
    EXPECT_EQ(area->GetEstimateBinFileSize(-1, -1, 200000000, false), 2u * 3);

    // Stopped and not kept: the file is not there.
    stop = 1;
    // A stopped export still returns true.
    EXPECT_TRUE(area->onSaveBinFile("b.bin", &progress, -1, -1, 200000000, 0, false, &stop));
    EXPECT_FALSE(QFile::exists("b.bin"));
}
