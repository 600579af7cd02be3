// Whole program: a label set whose decoder settings cannot be stored is not
// kept half (rows without their decoders' settings).

#include "support/LaPageFixture.h"

#include "core/settings/EnvSetting.h"
#include "la/config/LabelSetStore.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "widgets/GuiHelpers.h"

#include <QFile>
#include <QMessageBox>

#include <cstring>

namespace {

QStringList g_warnings;
int recordBox(QMessageBox *box)
{
    g_warnings << box->text();
    return QMessageBox::Ok;
}

} // namespace

class LaPageLabelSetTest : public LaPageFixture {};

TEST_F(LaPageLabelSetTest, ASetWhoseDecoderSettingsCannotBeStoredIsNotKept)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_GE(uart, 0);
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    WaveformArea *a = page->waveformArea();
    if (a->sampleRate() == 0)
        a->setSampleRate(200000000);
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.setName(QStringLiteral("SERIAL"));
    r.iLabelType = kLaRowProtocol;
    r.iDecodeIdx = uart;
    r.iHeight = 40;
    const qint32 ch = 6;
    r.setChannels(&ch, 1);
    ASSERT_TRUE(a->onAddLabel(&r));
    r.clear();
    const int row = a->labelCount() - 1;
    a->setQuietDecode(true);
    a->startDecoders(row);
    a->setQuietDecode(false);
    ASSERT_NE(a->decodeHandler(row), nullptr);

    // The decoder settings file is damaged; the row file is fine.
    LabelSetStore store(EnvSetting::workingDirectory());
    ASSERT_TRUE(store.clearAll());
    QFile f(store.decodeFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(1);
    const qint32 count = 1000000;
    f.write(reinterpret_cast<const char *>(&count), 4);
    f.close();

    g_warnings.clear();
    setMessageBoxResponder(recordBox);
    EXPECT_FALSE(page->saveLabelSet(*a, QStringLiteral("HALF"), false));
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(g_warnings.size(), 1);
    QString error;
    EXPECT_FALSE(store.listNames(&error).contains(QStringLiteral("HALF"))) << "the rows went again";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}
