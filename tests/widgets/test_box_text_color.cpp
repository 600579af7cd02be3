// A box marked red shows red text inside the program's window, whose style
// sheet names the boxes' text colour (black) and so wins over a palette:
// the marks of the trigger dialogs and the settings panels were set in the
// palette only and stayed black on screen.

#include "widgets/BoxTextColor.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Pixels of the box drawn in a strong red.
int redPixels(QWidget *box)
{
    QApplication::processEvents();
    const QImage image = box->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

} // namespace

TEST(BoxTextColor, RedShowsUnderAWindowSheetThatNamesTheTextColour)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { color: black; background: white; }"));
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLineEdit(QStringLiteral("zz zz zz"));
    auto *text = new QPlainTextEdit(QStringLiteral("twelve twelve"));
    auto *own = new QLineEdit(QStringLiteral("zz zz zz"));
    own->setStyleSheet(QStringLiteral("border: 2px solid blue;"));
    for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(text), static_cast<QWidget *>(own)})
        layout->addWidget(w);
    window.resize(300, 200);
    window.show();
    for (QWidget *box : {static_cast<QWidget *>(line), static_cast<QWidget *>(text), static_cast<QWidget *>(own)}) {
        SCOPED_TRACE(box->metaObject()->className());
        ASSERT_EQ(redPixels(box), 0);
        setBoxTextColor(box, QColor(255, 0, 0));
        EXPECT_GT(redPixels(box), 10) << "the text is drawn red";
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
        setBoxTextColor(box, QColor(0, 0, 0));
        EXPECT_EQ(redPixels(box), 0) << "black again";
    }
    EXPECT_EQ(own->styleSheet(), QStringLiteral("border: 2px solid blue;")) << "the box's own sheet stays";
}
