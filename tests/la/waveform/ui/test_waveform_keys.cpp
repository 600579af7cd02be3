// The keys of the waveform view: the key tool's table from a key and its
// modifiers to an action, and Escape ending the drag of whichever pointer
// tool holds one (and passing on when none does).

#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/waveform/ui/WaveformTools.h"
#include "WaveformAreaTestPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWriteLocker>

#include <memory>
#include <vector>

namespace {

using Action = WaveformKeyTool::Action;

struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    Action action;
    int cursor;
};

TEST(WaveformKeys, TableMapsKeysAndModifiersToActions)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    const KeyCase cases[] = {
        {Qt::Key_A, none, Action::GotoCursor, 0},
        {Qt::Key_Z, none, Action::GotoCursor, 25},
        {Qt::Key_C, alt, Action::GotoCursor, 2},
        {Qt::Key_B, shift, Action::PlaceCursor, 1},
        {Qt::Key_Z, shift | alt, Action::PlaceCursor, 25},
        // Control takes the letters away from the cursors.
        {Qt::Key_A, ctrl, Action::None, -1},
        {Qt::Key_B, ctrl | shift, Action::None, -1},
        {Qt::Key_Plus, none, Action::ZoomIn, -1},
        {Qt::Key_Plus, ctrl, Action::ZoomIn, -1},
        {Qt::Key_Minus, shift, Action::ZoomOut, -1},
        {Qt::Key_Escape, none, Action::CancelDrag, -1},
        {Qt::Key_Delete, none, Action::DeleteRows, -1},
        {Qt::Key_F2, ctrl, Action::RefuseWhileCapturing, -1},
        {Qt::Key_F2, none, Action::None, -1},
        {Qt::Key_F12, shift, Action::PulseStatistics, -1},
        {Qt::Key_F12, ctrl | shift, Action::PulseStatistics, -1},
        {Qt::Key_F12, ctrl, Action::None, -1},
        {Qt::Key_F3, ctrl, Action::PulseWidthSearch, -1},
        {Qt::Key_F3, none, Action::None, -1},
        {Qt::Key_9, ctrl, Action::HideCursors, -1},
        {Qt::Key_0, ctrl, Action::ShowCursors, -1},
        {Qt::Key_9, none, Action::None, -1},
        {Qt::Key_1, ctrl, Action::None, -1},
        {Qt::Key_Return, none, Action::None, -1},
    };
    for (const KeyCase &c : cases) {
        const WaveformKeyTool::Binding b = WaveformKeyTool::bindingFor(c.key, c.mods);
        EXPECT_EQ(int(b.action), int(c.action)) << "key " << std::hex << c.key << " mods " << int(c.mods);
        if (c.cursor >= 0) {
            EXPECT_EQ(b.cursor, c.cursor) << "key " << std::hex << c.key;
        }
    }
}

constexpr quint64 kDt = 2000;   // ps between stored samples

class WaveformEscape : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = makeShownTestArea(page, 1100, 600, 500000000);
        WFM_LIST *store = area->store();
        {
            QWriteLocker lock(&store->rwLock);
            store->clearEntries();
            store->i64LastTime = -1;
            const qint64 n = 200000;
            std::vector<quint64> t(static_cast<size_t>(n));
            std::vector<quint8> bytes(static_cast<size_t>(n) * 2);
            for (qint64 i = 0; i < n; ++i) {
                t[size_t(i)] = quint64(i) * kDt;
                bytes[size_t(2 * i)] = quint8((i / 1000) & 1);
            }
            store->appendEntries(t.data(), bytes.data(), n);
        }
        ASSERT_TRUE(area->onAddSpecifiedLabel(0, QStringLiteral("C0")));
        for (int i = 0; i < kLaCursorCount; ++i)
            area->cursorInfo()->fCursorOn[i] = 0;
        area->onStopCapture();
        ASSERT_TRUE(area->setTimeDivision(20000000ull));
        area->setViewStart(50000ull * kDt);
        area->renderToImage();
    }
    // Sends Escape; true when the view took it.
    bool pressEscape()
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
        return e.isAccepted();
    }
    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
};

TEST_F(WaveformEscape, EndsACursorDragWithoutItsUpdate)
{
    LPCURSOR_INFO cur = area->cursorInfo();
    cur->fCursorOn[0] = 1;
    cur->ui64CursorPos[0] = area->xToTimestamp(area->waveRect().left() + 200);
    const QPoint at(area->cursorPixel(0), area->rowTop(0) + area->label(0).iHeight / 2);
    QSignalSpy updated(area, &WaveformArea::sig_CursorUpdate);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(area->draggedCursor(), 0);
    EXPECT_TRUE(pressEscape());
    EXPECT_EQ(area->draggedCursor(), -1);
    const quint64 before = cur->ui64CursorPos[0];
    QTest::mouseMove(area, at + QPoint(150, 0));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, at + QPoint(150, 0));
    EXPECT_EQ(cur->ui64CursorPos[0], before);   // the move after Escape drags nothing
    EXPECT_EQ(updated.count(), 0);
}

TEST_F(WaveformEscape, EndsAPanAndPassesOnWhenNothingIsDragged)
{
    const QPoint at(area->waveRect().left() + 300, area->rowTop(0) + area->label(0).iHeight / 2);
    const quint64 start = area->viewStart();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(pressEscape());
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-120, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    EXPECT_EQ(area->viewStart(), start);   // no pan after Escape
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, at + QPoint(-120, 0));
    EXPECT_FALSE(pressEscape());
}

}   // namespace
