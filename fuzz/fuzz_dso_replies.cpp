// What an oscilloscope answers a SCPI device of the generic stack: byte 0
// picks the brand (mod 5: Tektronix, Keysight, Rohde & Schwarz, LeCroy, GW
// Instek), byte 1 the model line, bytes 2-3 the capacity and byte 4 the
// leading-byte limit of a lone block read; the rest is the instrument's byte
// stream (replies are its lines, binary reads its next bytes). The device
// connects, probes, sets up, arms, polls and reads through the session, which
// copies the channels into records; then one block read on its own.

#include "dso/devices/gwinstek/GwInstekDsoDevice.h"
#include "dso/devices/keysight/KeysightDsoDevice.h"
#include "dso/devices/lecroy/LeCroyDsoDevice.h"
#include "dso/devices/rohdehameg/RohdeHamegDsoDevice.h"
#include "dso/devices/tektronix/TekDsoDevice.h"
#include "dso/DsoSettings.h"
#include "dso/DsoStackSession.h"
#include "fuzz/FuzzDsoTransport.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

using namespace DsoStackV2;

namespace {

QByteArray g_stream;
int g_brand = 8;

IDsoDevice *fuzzDevice(int)
{
    ScpiDsoDevice *d = nullptr;
    switch (g_brand) {
    case BrandTektronix: d = new TekDsoDevice; break;
    case BrandKeysight: d = new KeysightDsoDevice(BrandKeysight); break;
    case BrandRohdeSchwarz: d = new RohdeHamegDsoDevice(BrandRohdeSchwarz); break;
    case BrandLeCroy: d = new LeCroyDsoDevice; break;
    default: d = new GwInstekDsoDevice; break;
    }
    d->setTransport(new FuzzDsoTransport(g_stream));
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    FuzzInput in(data, size);
    static const int brands[] = {BrandTektronix, BrandKeysight, BrandRohdeSchwarz, BrandLeCroy, BrandGwInstek};
    g_brand = brands[in.u8() % 5];
    const uint8_t line = in.u8();
    const int capacity = 1 + in.u16() % 4096;
    const int leading = in.u8();
    g_stream = in.rest();
    // The model line changes the order of the alternatives tried (a variant
    // id that is not the brand's reads as automatic).
    // Written only when it changes, and to a settings file in the scratch
    // folder (memory where the run has one): a write per input would sync a
    // file to the disk each time.
    static const bool settingsInScratch = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
        return true;
    }();
    Q_UNUSED(settingsInScratch);
    static int written[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    const int variant = line % 7;
    if (written[g_brand] != variant) {
        setVariantSetting(g_brand, variant);
        written[g_brand] = variant;
    }

    DsoStackSession session;
    session.setDeviceFactoryForTest(&fuzzDevice);
    DsoConnectParams p;
    p.brandId = g_brand;
    if (session.connect(p)) {
        FUZZ_CHECK(session.channelCount() >= 1 && session.channelCount() <= 12);
        DsoCaptureSetup setup;
        setup.sampleRate = 200000000;
        setup.triggerType = line & 0x80 ? 7 : 0;
        if (session.setupCapture(setup)) {
            for (int i = 0; i < 3 && !session.isCaptured(); ++i)
                session.pollCapture(i == 2);
            DsoChannelWaveform rec[12];
            if (session.readWaveform(rec, 12)) {
                for (const DsoChannelWaveform &r : rec) {
                    FUZZ_CHECK(r.byteCount == r.samples.size());
                    FUZZ_CHECK(r.byteCount == 0 || r.brandId == g_brand);
                }
            }
        }
    }
    // One block read on its own, from the start of the stream.
    auto *dev = static_cast<ScpiDsoDevice *>(fuzzDevice(0));
    QByteArray buf(capacity, '\0');
    qint64 declared = -1;
    QByteArray lead;
    const int got = dev->readBlock(buf.data(), capacity, &declared, leading, &lead);
    FUZZ_CHECK(got <= capacity);
    FUZZ_CHECK(lead.size() <= leading);
    FUZZ_CHECK(got < 0 || declared >= 1);
    dev->drainErrorQueue(4);
    delete dev;
    return 0;
}
