// Writes the seed inputs of every harness with the project's own writers, into
// <folder>/<harness>/ (scripts/fuzz --seeds writes fuzz/corpus). Each seed is
// prefixed with the harness's own leading bytes as its source file describes.

#include "core/settings/cKeyFile.h"
#include "dso/devices/gwinstek/GwInstekDsoDevice.h"
#include "dso/devices/keysight/KeysightDsoDevice.h"
#include "dso/devices/lecroy/LeCroyDsoDevice.h"
#include "dso/devices/rohdehameg/RohdeHamegDsoDevice.h"
#include "dso/devices/tektronix/TekDsoDevice.h"
#include "dso/DsoFlow.h"
#include "dso/DsoStackSession.h"
#include "sim/dso/DsoSimScope.h"
#include "core/storage/cBinStream.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/media/MediaStreamCache.h"
#include "ethernet/report/EthPacketStore.h"
#include "la/capture/LaFrameLayout.h"
#include "la/decode/LaDecoderPlugin.h"
#include "la/config/LaNotes.h"
#include "la/config/LaSettingsBlock.h"
#include "la/config/LabelSetStore.h"
#include "la/files/LaLoggerConvert.h"
#include "la/files/CaptureFile.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/trigger/LaTrigInfoArray.h"
#include "fuzz/FuzzModulePages.h"
#include "la/trigger/json/JsonTrigger.h"
#include "pa/framework/KvGraphicSection.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/window/PAFileBody.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/pa/I3CWords.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/pwm/PWMModule.h"
#include "sim/pa/BisscWordSource.h"
#include "sim/pa/PwmWordSource.h"
#include "la/trigger/protocols/bissc/BissCClause.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/DpAuxEdid.h"
#include "sim/pa/DpAuxWords.h"
#include "sim/pa/WordClock.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/pa/MctpNetTraffic.h"
#include "sim/pa/LtpiWords.h"
#include "sim/pa/T1SWordSource.h"
#include "sim/pa/CANWords.h"
#include "sim/pa/SPIWords.h"
#include "remote/RemoteFrame.h"
#include "remote/RemoteParams.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/UARTWords.h"
#include "widgets/ValueText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>
#include <QDataStream>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/sent/SentClause.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "pa/modules/lin/LINModule.h"
#include "la/trigger/protocols/lin/LinClause.h"
#include "sim/pa/LinWordSource.h"
#include "sim/pa/ProfibusWordSource.h"
#include "pa/modules/i2s/I2SModule.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/MdioBus.h"
#include "sim/pa/MctpWords.h"
#include "sim/pa/Usb11Traffic.h"
#include "sim/pa/UsbPdWords.h"
#include "sim/pa/I2SWords.h"
#include "sim/pa/MdioWords.h"
#include "dso/legacy/gwinstek/GwDso.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace pa::modules::i2c;

namespace {

// Holds the folder that seed() writes under. main sets it and g_tmp, registers the decoder modules
// that the capture groups select, and then calls one group function after another. A group builds
// its inputs in memory, or through a writer that needs a path in the scratch folder, puts the
// harness's leading bytes in front and hands the result to seed(). The groups take no arguments
// and pass nothing to each other, so a new one needs just its call in main, after the
// registrations.
QString g_out;
// Borrowed pointer to the scratch folder that lives in main's frame, so it is valid only while
// main runs. Groups reuse a few file names in it (seed.PLW, stream_cache.bin, flow.json) and read
// a file back before the next write replaces it.
QTemporaryDir *g_tmp = nullptr;

// A seed is known by its harness and name: a second call with the same pair truncates the first
// file and leaves one seed, so names must differ within a harness. A new run replaces files of the
// same name and leaves others in the folder alone. A failed open or a short write ends the whole
// process with status 1.
void seed(const char *harness, const char *name, const QByteArray &bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(harness);
    // mkpath also succeeds when the folder is already there. Its result needs no look here,
    // because a folder that could not be made lets the open below fail, and that ends the run.
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Used on files a writer has just made in the scratch or output folder. A file that cannot be
// opened gives an empty array and no error, so the seed would then hold only its leading bytes.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Low byte first, and only the low 16 bits: 0x1234 becomes 34 12, and 70000 (0x11170) becomes 70
// 11. As a length prefix it therefore fits blobs of at most 65535 bytes.
QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
// Low half first, so 0x12345678 becomes 78 56 34 12. The packet-store seeds write the same four
// bytes as le16(n) followed by le16(n >> 16).
QByteArray le32(quint32 v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }

// A module's settings and filter blobs as a new page holds them.
void moduleDefaults(qint32 id, int paramSize, int filterSize, QByteArray *param, QByteArray *filter)
{
    // The defaults come from a module opened for a moment, so its registerModule must have run
    // before. Both blobs are zero-filled to their full size first, which leaves a zero wherever
    // the getter writes nothing. Only table 0's filter is read; the LTPI and MCTP groups, which
    // need a second table's filter too, open the context themselves.
    PAModuleCtx ctx;
    SelectProtocol(&ctx, id);
    *param = QByteArray(paramSize, '\0');
    PAGetParam(&ctx, param->data(), param->size());
    *filter = QByteArray(filterSize, '\0');
    PAGetFilter(&ctx, filter->data(), filter->size(), 0);
    CloseModule(&ctx);
}

// Copies the words in the host's byte order, four bytes each: on a little-endian host 0x7FFFFFFF
// gives FF FF FF 7F. The result owns its bytes, so the vector may change or go away afterwards.
QByteArray wordBytes(const std::vector<quint32> &words)
{
    return QByteArray(reinterpret_cast<const char *>(words.data()), int(words.size() * 4));
}

// A seed of a module decoder's harness (fuzz/FuzzPaModule.h): the settings and
// the filter, each behind its u16 length, the block split, the words.
void moduleSeed(const char *harness, const char *name, const QByteArray &param, const QByteArray &filter, char split,
                const QByteArray &words)
{
    // The words carry no length and run to the end of the input, so they must stay last. For a
    // settings blob of 300 bytes the seed begins 2C 01, then come the 300 bytes, the filter's two
    // length bytes, the filter, the split byte and the words.
    seed(harness, name, le16(param.size()) + param + le16(filter.size()) + filter + QByteArray(1, split) + words);
}

// One I2C transaction: the write bytes, a repeated start and the read bytes
// (when there are any), the stop and a pause.
void i2cTransaction(std::vector<quint32> &words, std::initializer_list<int> write, std::initializer_list<int> read)
{
    // Appends to the caller's vector, so several calls build one capture. The first value of each
    // list is the address byte with its direction bit, for example 0x58 to write and 0x59 to read
    // at address 0x2C. {0xB0, 0x20} with {0xB1, 0x17, 0xE4} gives nine words: start, two bytes,
    // repeated start, three bytes, stop, pause.
    words.push_back(simpa::I2CStartWord());
    for (int b : write)
        words.push_back(simpa::I2CByteWord(quint8(b)));
    // With an empty read list the repeated start must be left out too, or the transaction would
    // show a second start with no address after it.
    if (read.size()) {
        words.push_back(simpa::I2CStartWord(true));
        for (int b : read)
            words.push_back(simpa::I2CByteWord(quint8(b)));
    }
    words.push_back(simpa::I2CStopWord());
    words.push_back(simpa::EncodeTimeWord(25));
}

// Makes two key files at one path. The first holds a negative number, a text with a character
// outside ASCII, a byte list with zeros in it and a 64-bit number; the second holds a single
// unsigned entry.
void keyFiles()
{
    const QString path = g_tmp->filePath(QStringLiteral("seed.kvr"));
    cKeyFile f;
    f.open(path);
    f.writeInt(QStringLiteral("Int"), -12);
    f.writeString(QStringLiteral("Name"), QStringLiteral("Kanal \u00b5 1"));
    const quint8 list[20] = {1, 2, 3, 0xAB, 0xCD, 0, 255, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    f.writeList(QStringLiteral("List"), list, int(sizeof list));
    // 1 << 40 is 1099511627776, which does not fit 32 bits, so a reader that took the entry as a
    // plain int would lose it.
    f.writeInt64(QStringLiteral("Big"), Q_INT64_C(1) << 40);
    seed("keyfile", "four-entries", fileBytes(path));
    // The old file goes away before the second open, so that the next seed starts without the four
    // entries written above.
    f.remove();
    f.open(path);
    // 4000000000 is above 2147483647, the largest signed 32-bit value. The entry has the same name
    // as the signed one of the first seed, so the harness meets "Int" in both forms.
    f.writeUInt(QStringLiteral("Int"), 4000000000u);
    seed("keyfile", "one-entry", fileBytes(path));
}

// Nine operation codes stand for the nine values that one round writes, in the same order. Add,
// drop or move a value in the loop and the code string must change with it, or the harness reads
// the data with the wrong types.
void binStreams()
{
    // Operation codes of fuzz_binstream.cpp in the order written below.
    const QByteArray ops = QByteArray::fromHex("020a09030708 0b0604");
    for (bool blocks : {false, true}) {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        // The mode is set before the first value is written, and the seed's first byte repeats it
        // (1 for blocks, 0 for plain), because the harness has to set its reader the same way
        // before it reads.
        out.setBlockMode(blocks);
        for (int round = 0; round < 2; ++round) {
            // Two rounds write the same kinds of values; only the first number differs (-5, then
            // -6). The byte array is built with its length, 7, since it holds a zero at index 5
            // and would otherwise end after "bytes".
            out << qint32(-5 - round) << QStringLiteral("Text \u00e4") << QByteArray("bytes\0x", 7) << qint64(1) << 3.25
                << "zero-terminated" << QRect(1, 2, 30, 40) << true << quint8(9);
        }
        // The stream is finished before data goes into the seed, here and in the other groups that
        // write through a cBinStream.
        out.finish();
        seed("binstream", blocks ? "blocks" : "plain",
             QByteArray(1, char(blocks ? 1 : 0)) + QByteArray(1, char(ops.size() - 1)) + ops + data);
    }
}

void captureFiles()
{
    // Both rounds use the same path. That works because the file is read back into the seed before
    // the next writer opens it.
    for (bool blocks : {true, false}) {
        const QString path = g_tmp->filePath(QStringLiteral("seed.PLW"));
        CaptureFileWriter w(path);
        if (!w.open())
            std::exit(1);
        CaptureFileHeader h;
        h.pageKind = 2;
        h.protocolId = 100;
        h.deviceCount = 2;
        h.deviceTexts = QStringList{QStringLiteral("Demo 1"), QStringLiteral("Demo 2")};
        // The header goes in first and is told whether blocks are used. The three values after it
        // stand in for a page body: a number, a byte array and a text.
        writeCaptureFileHeader(*w.stream(), h, blocks);
        *w.stream() << qint32(3) << QByteArray("body") << QStringLiteral("page");
        // The file is read only after commit has reported success; any failure to open or commit
        // ends the run, so no seed is made from half a file.
        if (!w.commit())
            std::exit(1);
        seed("capture_file", blocks ? "v12-blocks" : "v12-no-blocks", QByteArray("\x01\x01", 2) + fileBytes(path));
    }
}

// A capture-settings block of another family member's layout (index as in
// the foreign-file harness: 0 layout 0, 1 layout 1, 2 layout 4, 7 none).
void foreignSettings(cBinStream &s, int layoutIndex)
{
    // Stands in for a trigger record of 1264 bytes, all zero but one. It is written raw, without a
    // length, so its size is part of the layouts that use it.
    QByteArray trig(1264, '\0');
    trig[28] = 5;
    // Writes the oscilloscope part shared by the layouts. They differ in two points, which are the
    // parameters: the width of the byte count and the numbers that close the part. Layouts 0 and 4
    // use a 64-bit count, layout 1 a 32-bit one; layout 4 closes with two numbers, the others with
    // one.
    auto dso = [&s](qint64 size, bool int64Size, std::initializer_list<qint32> tail) {
        s << 1.0 << 2.0 << 3.0 << 4.0 << qint32(1) << qint32(2);
        // The overload of << is picked by the operand's type, so the cast decides how many bytes
        // reach the stream. Both branches write the same number, but everything after it moves by
        // four bytes.
        if (int64Size)
            s << size;
        else
            s << qint32(size);
        s << qint64(7) << qint16(1) << qint16(2);
        for (qint32 v : tail)
            s << v;
    };
    // Order and type of each value make up the layout, so nothing here can be reordered or widened
    // without turning the seed into another format.
    switch (layoutIndex) {
    case 0:
        s << qint32(257) << qint32(111) << qint32(1) << qint32(2) << qint64(3) << qint32(4);
        s.writeRawData(trig.constData(), trig.size());
        s << qint64(500000000);
        s.writeRawData(QByteArray(24, 'g').constData(), 24);
        s << qint32(1);
        s.writeRawData(trig.constData(), trig.size());
        s << qint64(5) << qint64(6) << qint64(7) << true << qint32(8) << qint64(9) << qint32(10) << qint32(1);
        dso(2, true, {3});
        dso(3, true, {1});
        s.writeRawData("abcdxyz", 7);
        s << "scope";
        break;
    case 1:
        s << qint32(257) << qint32(110) << qint32(1) << qint32(2) << qint32(2) << qint32(10) << qint32(11)
          << qint64(3) << qint32(4);
        s.writeRawData(trig.constData(), trig.size());
        s << qint32(5);
        s.writeRawData(QByteArray(36, 'x').constData(), 36);
        s << qint8(7);
        s.writeRawData(QByteArray(24, 'g').constData(), 24);
        s << qint32(0) << qint64(8) << qint64(9) << qint32(10) << qint32(1);
        dso(2, false, {3});
        dso(1, false, {1});
        s.writeRawData("abcde", 5);
        s << "scope";
        break;
    case 2: {
        // Layout 4 carries its trigger part as one byte array with a length, not as raw record
        // bytes. Here it is five 32-bit numbers, 20 bytes, written high byte first as QDataStream
        // does by default. The inner block ends that stream before the array is used.
        QByteArray array;
        {
            QDataStream a(&array, QIODevice::WriteOnly);
            for (int i = 0; i < 5; ++i)
                a << qint32(i);
        }
        s << qint32(257) << qint32(110) << array << qint32(1);
        dso(2, true, {0, 0});
        s.writeRawData("wxyz", 4);
        s << qint64(1) << qint32(2) << qint32(0) << "scope";
        break;
    }
    // Index 7 writes no settings at all, so that body goes straight from the waveform block to the
    // cursor measurement.
    default:
        break;
    }
}

// Waveform blocks (plain and compressed) and a page body around one.
void waveformBlocks()
{
    // One store, two rows and one set of cursors serve all the seeds of this function. The source
    // structure only points at them, so they have to stay alive and unchanged until the last block
    // is written.
    WFM_LIST store;
    store.resetToRam();
    // Forty samples of two bytes: the times run from 1000 to 1780 in steps of 20, and the values
    // from 0 to 39 * 37 = 1443, so nothing wraps at 16 bits.
    for (quint64 i = 0; i < 40; ++i) {
        const quint16 v = quint16(i * 37);
        store.append(1000 + 20 * i, reinterpret_cast<const quint8 *>(&v), 2);
    }
    CHINFO rows[2];
    // The rows are zeroed before their first setter runs, so that the setters do not find stray
    // pointers in them. They are given clear() at the end of the function, when no source points
    // at them any more.
    std::memset(static_cast<void *>(rows), 0, sizeof(rows));
    rows[0].setName(QStringLiteral("CLK"));
    const qint32 c0[] = {0};
    rows[0].setChannels(c0, 1);
    rows[1].setName(QStringLiteral("UART"));
    rows[1].iLabelType = 2;
    const qint32 c1[] = {1, 2};
    rows[1].setChannels(c1, 2);
    std::strcpy(rows[1].szDecodeName, "UART");
    CURSOR_INFO cursors{};
    cursors.reset();
    la::files::WaveformBlockSource src;
    src.rows = rows;
    src.rowCount = 2;
    src.cursors = &cursors;
    src.store = &store;
    // Only row 1, the UART row, reports a decoder. The writer callback below ignores the row
    // number it gets, so it would write the same 9600 and "8N1" for any row that did.
    src.hasDecoder = [](int row) { return row == 1; };
    src.writeDecoder = [](int, cBinStream &s) { s << qint32(9600) << QStringLiteral("8N1"); };
    src.notes = {{QByteArray(la::files::kNoteRecordBytes, '\0'), QByteArray("note")}};
    // The bits build the seed and are also its first byte: 1 is block mode, 2 wraps the block in a
    // page body, 4 keeps the decoder row. So 5 is a bare block with a decoder in block mode, and 6
    // is a page body with a decoder in the plain form.
    for (int opts : {0, 1, 2, 4, 5, 6}) {
        QByteArray bytes;
        cBinStream s(&bytes, QIODevice::WriteOnly);
        s.setBlockMode(opts & 1);
        if (opts & 2)
            la::files::writePageBodyHead(s, 0);
        // A copy, so that dropping the decoder callback for one seed does not drop it for the
        // next.
        la::files::WaveformBlockSource one = src;
        if (!(opts & 4))
            one.hasDecoder = {};
        la::files::writeWaveformBlock(s, one, la::files::SampleIo());
        if (opts & 2)
            la::files::writeTaggedBlocks(s, la::files::LaWindowState().encode(), QByteArray("trig"));
        s.finish();
        seed("la_waveform_block", qPrintable(QStringLiteral("block-%1").arg(opts)), QByteArray(1, char(opts)) + bytes);
    }

    // Foreign page bodies, one per settings layout the loader reads (options:
    // bits 1..3 the layout's index in the harness), and one whole file.
    src.writeDecoder = [](int, cBinStream &s) {
        // From here on the decoder row writes the longer form of the foreign files. The values
        // alone take 2 + 8 + 288 * 4 + 8 + 4 = 1174 bytes; of the 288 numbers, the first 32 count
        // from 0 to 31 and the other 256 are -1.
        s << qint16(1) << qint64(2);
        for (int i = 0; i < 32 + 256; ++i)
            s << qint32(i < 32 ? i : -1);
        s << qint64(3) << qint32(4);
    };
    for (int layoutIndex : {0, 1, 2, 7}) {
        for (bool file : {false, true}) {
            // Only layout 0 is also made as a whole file, so this loop gives five seeds: body-0,
            // file-0, body-1, body-2 and body-7.
            if (file && layoutIndex != 0)
                continue;
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            cBinStream s(&buf);
            if (file) {
                // Two 32-bit numbers put the 64-bit one at offset 8. It is the file's size, which
                // is not known yet, so a zero keeps its place until the stream is finished.
                s << qint32(12) << qint32(0x16118B03) << qint64(0);
                // Block mode starts after these 16 bytes. They stay outside any block, which is
                // what lets the size be patched at a fixed offset later.
                s.setBlockMode(true);
                s << QStringLiteral("Tavik PA files") << qint32(20) << qint32(1) << QStringLiteral("SN")
                  << qint32(0x1100) << qint32(3) << qint32(77) << qint32(0x020100) << qint32(1);
            }
            la::files::writePageBodyHead(s, 0);
            la::files::writeWaveformBlock(s, src, la::files::SampleIo());
            foreignSettings(s, layoutIndex);
            // The part after the settings holds fixed-size raw records. The 96-byte record has its
            // size written in front of it and the 88-byte one has not, so a reader has to know
            // that length itself.
            s << qint32(1) << qint32(1) << qint32(0) << qint32(1);   // cursor measurement: one pair
            s << qint32(0x160419) << qint32(1);
            s.writeRawData(QByteArray(88, 'm').constData(), 88);
            s << qint32(1) << qint32(96);
            s.writeRawData(QByteArray(96, 'c').constData(), 96);
            s << qint32(1) << qint32(80) << qint32(2);
            la::files::writeTaggedBlocks(s, la::files::LaWindowState().encode(), QByteArray());
            s.finish();
            // The size counts the whole file, its own 16 leading bytes included, and is stored low
            // byte first. This must follow finish(), since bytes written later would make it
            // wrong; overwriting eight bytes in place does not change the length.
            if (file)
                qToLittleEndian<qint64>(bytes.size(), reinterpret_cast<uchar *>(bytes.data()) + 8);
            // Bit 4 marks a whole file. A body carries its layout index one bit up, so the indexes
            // 0, 1, 2 and 7 give the bytes 0, 2, 4 and 14.
            const int opts = file ? 0x10 : layoutIndex << 1;
            seed("la_foreign_file", qPrintable(QStringLiteral("%1-%2").arg(file ? "file" : "body").arg(layoutIndex)),
                 QByteArray(1, char(opts)) + bytes);
        }
    }
    // Last use of the rows is behind us here; clearing them earlier would leave the sources above
    // pointing at emptied rows.
    for (CHINFO &r : rows)
        r.clear();
}

QByteArray i2cParamBlob(PAModuleCtx &ctx)
{
    // The caller must have selected I2C in ctx and still has to close it. The blob keeps its full
    // size even where the getter writes nothing.
    QByteArray p(I2CParamBlobSize, '\0');
    PAGetParam(&ctx, p.data(), p.size());
    return p;
}

// The blobs are copied out and the module is closed before the store is built, so the store needs
// no context and gets a null one.
void settingsStores()
{
    PAModuleCtx ctx;
    SelectProtocol(&ctx, I2CProtocolId);
    const QByteArray param = i2cParamBlob(ctx);
    QByteArray filter(I2CFilterBlobSize, '\0');
    PAGetFilter(&ctx, filter.data(), filter.size(), 0);
    CloseModule(&ctx);
    // Two places, but only the first protocol gets blobs. The second has an id and nothing saved,
    // so the written store covers both a filled place and a bare one.
    PAProtocolSettingsStore store(nullptr, 2);
    store.SetId(0, 100);
    store.SetId(1, 310);
    store.SaveParam(100, param.constData(), param.size());
    store.SaveFilter(100, filter.constData(), filter.size(), 0);
    for (bool blocks : {false, true}) {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        out.setBlockMode(blocks);
        store.Write(out);
        out.finish();
        seed("pa_settings_store", blocks ? "i2c-blocks" : "i2c-plain", QByteArray(1, char(blocks ? 1 : 0)) + data);
    }
}

void chartSections()
{
    // Two views, three series, both stream modes.
    KvGraphicSeries a(QStringLiteral("PWM #1")), b(QStringLiteral("PWM #2")), c(QStringLiteral("PWM #3"));
    // The value climbs from 0 to 99 and falls back, three times over 300 points. The two shorter
    // series below add negative values and a time step twice as wide.
    for (int i = 0; i < 300; ++i)
        a.AddPoint({quint64(i + 1) * 1000000, double(i % 100)});
    for (int i = 0; i < 20; ++i) {
        b.AddPoint({quint64(i + 1) * 1000000, -double(i)});
        c.AddPoint({quint64(i + 1) * 2000000, 0.5 * i});
    }
    KvGraphicHeader h;
    h.mainViewMode = 1;
    // A series names its view by index, and each view states how many series it has. Views 0 and 1
    // declare 2 and 1, which matches the view indexes 0, 0, 1 in the list below; the two have to
    // be changed together.
    std::vector<KvGraphicViewRecord> views(2);
    views[0].valueUnit = QStringLiteral("%");
    views[0].seriesCount = 2;
    views[1].valueUnit = QStringLiteral("KHz");
    views[1].mode = 2;
    views[1].lastPeriod = 5000000000;
    views[1].seriesCount = 1;
    // The list holds pointers to the series objects, so a, b and c must outlive both rounds of the
    // write loop.
    std::vector<KvGraphicSectionSeries> series{{0, {{QColor(155, 155, 155), 0, 1}, false}, &a},
                                               {0, {{QColor(237, 28, 36), 0, 2}, true}, &b},
                                               {1, {{QColor(0, 162, 232), 3, 1}, false}, &c}};
    for (bool blocks : {false, true}) {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        out.setBlockMode(blocks);
        KvGraphicWriteSection(out, h, views, series);
        out.finish();
        seed("pa_chart_section", blocks ? "two-views-blocks" : "two-views-plain", QByteArray(1, char(blocks ? 1 : 0)) + data);
    }
    // A small one: one view, one series of three points.
    KvGraphicSeries d(QStringLiteral("x"));
    for (int i = 0; i < 3; ++i)
        d.AddPoint({quint64(i), double(i)});
    QByteArray data;
    cBinStream out(&data, QIODevice::WriteOnly);
    KvGraphicWriteSection(out, KvGraphicHeader(), {views[0]}, {{0, {{QColor(24, 234, 2), 0, 1}, false}, &d}});
    out.finish();
    seed("pa_chart_section", "one-series", QByteArray(1, char(0)) + data);
}

void paFileBodies()
{
    // No protocol is selected in this context. The settings store gets two ids and no blobs, so
    // the body is written with a settings part that holds ids alone.
    PAModuleCtx ctx;
    PAProtocolSettingsStore settings(&ctx, 2);
    settings.SetId(0, 100);
    settings.SetId(1, 102);
    PARowStore store;
    QMutex lock;
    PTC_STAT_LIST stats;
    PTC_STAT item;
    item.SetName("Address 50");
    item.v1 = 2;
    item.rows = {1, 2};
    stats.append(item);
    // Four rows at times 0, 1000, 2000 and 3000. Row 2 alone has the flag byte 0x80, the others
    // 15, and the cells take a text, a byte array and two numbers.
    for (int i = 0; i < 4; ++i) {
        PAReportRecord r;
        r.time = 1000 * i;
        r.flags = quint8(i == 2 ? 0x80 : 15);
        r.cells[0] = QString("A%1").arg(i);
        r.cells[1] = QByteArray(3, char(i));
        r.cells[2] = qint64(i);
        r.cells[3] = qint64(i * 7);
        store.Append(r);
    }
    // The body only points at the settings, the store, the lock and the statistics. It is reused
    // after rows are added to the store, and the later seeds then hold those rows without any
    // change to the body.
    PAPageBody body;
    body.settings = &settings;
    body.tables[0].store = &store;
    body.tables[0].lock = &lock;
    body.tables[0].stats = &stats;
    body.tables[0].titles = QStringList{"Time", "Text", "Data", "Word", "Value"};
    // Titles and kinds run in step, one entry for each column. The time is column 0 and has no
    // cell, so cells[k] belongs to column k + 1: cells[1] is the "Data" column and cells[3] the
    // "Value" column.
    body.tables[0].kinds = QVector<int>{1, 2, 3, 6, 10};
    body.tables[0].bookmarks[0] = {1};
    body.bookmarkRecords[0] = {PABookmarkRecord{48, 1, 0, 0, "b"}};
    body.docks = {PADockSize{100, 50, 0, 0, "detailWidget"}};
    for (PAResultListState &r : body.resultLists)
        r.present = true;
    // Form 0 is plain, form 1 uses blocks and form 2 is the swap form, so the leading byte is 0, 1
    // or 2 and the two options are never combined here.
    for (int form = 0; form < 3; ++form) {
        const bool blocks = form == 1;
        const bool swap = form == 2;
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        out.setBlockMode(blocks);
        PASaveBody(out, body, swap, -1, -1);
        out.finish();
        const char *names[3] = {"full-plain", "full-blocks", "swap"};
        seed("pa_file_body", names[form], QByteArray(1, char((blocks ? 1 : 0) | (swap ? 2 : 0))) + data);
    }
    // The capture's notes in columns that keep no text (a number, bytes): the notes section.
    for (const char *text : {"*** Capture Started", "*** Demo mode"}) {
        // These rows are appended only now, so the three seeds above do not hold them. They have
        // no time and put text where the column expects bytes or a number.
        PAReportRecord r;
        r.time = PANoTime;
        r.flags = 1;
        r.cells[1] = QString::fromLatin1(text);   // a byte column
        r.cells[3] = QString::fromLatin1(text);   // a number column
        store.Append(r);
    }
    for (const bool swap : {false, true}) {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        PASaveBody(out, body, swap, -1, -1);
        out.finish();
        seed("pa_file_body", swap ? "notes-swap" : "notes-full", QByteArray(1, char(swap ? 2 : 0)) + data);
    }
    // The body still points at this tree during each save, so it is freed only after the last one.
    FreeStatTree(stats);
}

// Writes one capture and gives it to the decoder twice, with the default filter and with the
// filter switched on but otherwise unchanged.
void i2cCaptures()
{
    using namespace simpa;
    PAModuleCtx ctx;
    SelectProtocol(&ctx, I2CProtocolId);
    const QByteArray param = i2cParamBlob(ctx);
    QByteArray filter(I2CFilterBlobSize, '\0');
    PAGetFilter(&ctx, filter.data(), filter.size(), 0);
    CloseModule(&ctx);
    // The third transaction uses a ten-bit address. 0xF4 is 11110 10 0: the prefix, the two high
    // address bits and the write direction; with 0x34 this makes 0x234. After the repeated start
    // 0xF5 turns to reading. The capture ends inside this transaction, without a stop.
    const std::vector<quint32> words = {
        I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x1A), I2CByteWord(0x2B), I2CStopWord(), EncodeTimeWord(40),
        I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord(), EncodeTimeWord(3, true),
        I2CStartWord(), I2CByteWord(0xF4), I2CByteWord(0x34), I2CStartWord(true), I2CByteWord(0xF5),
        I2CByteWord(0x99, false, true), 0x7FFFFFFFu};
    QByteArray w = wordBytes(words);
    moduleSeed("i2c_decoder", "defaults", param, filter, '\x03', w);
    QByteArray enabled = filter;
    // The change is made in a copy, because the first seed's filter has to stay at the defaults.
    enabled[I2CFilterField::Enabled] = 1;
    moduleSeed("i2c_decoder", "filter-enabled", param, enabled, '\0', w);
}

// Plays a HID over I2C device at address 0x2C (bytes 0x58 and 0x59) from its descriptor to its
// reports, then one device with a ten-bit address.
void hidCaptures()
{
    using namespace simpa;
    namespace hid = pa::modules::hid_i2c;
    QByteArray param, filter;
    moduleDefaults(hid::HidOverI2CProtocolId, hid::HidParamBlobSize, hid::HidFilterBlobSize, &param, &filter);
    std::vector<quint32> words;
    auto tx = [&](std::initializer_list<int> write, std::initializer_list<int> read) { i2cTransaction(words, write, read); };
    // Register 1 is read for the HID descriptor. Its first field, 0x001E, is its own length: the
    // 30 bytes after 0x59. The fields are low byte first: a report descriptor of 64 bytes at
    // register 2, input at 3, output at 4, commands at 5, data at 6. The later transactions use
    // these register numbers, so a change here has to be followed there.
    tx({0x58, 0x01, 0x00}, {0x59, 0x1E, 0x00, 0x00, 0x01, 0x40, 0x00, 0x02, 0x00, 0x03, 0x00, 0x20, 0x00, 0x04,
                            0x00, 0x11, 0x00, 0x05, 0x00, 0x06, 0x00, 0x5E, 0x04, 0x34, 0x12, 0x07, 0x01, 0, 0, 0, 0});
    // Reads the report descriptor from register 2. Its items carry different amounts of data: 05
    // has one byte, 06 has two (00 FF) and 27 has four (1, 2, 3, 4). The item 85 03 sets report ID
    // 3, which the reports below carry.
    tx({0x58, 0x02, 0x00}, {0x59, 0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x03, 0x06, 0x00, 0xFF, 0x27, 1, 2, 3, 4,
                            0xC0, 0xF0, 0x55, 0x0E});
    // Command 0x0233 at register 5: operation 2 reads a report, and 0x33 asks for type 3 (feature)
    // and ID 3. The answer comes through data register 6. Its length field, 5, counts itself: two
    // length bytes, the ID and two bytes of data.
    tx({0x58, 0x05, 0x00, 0x33, 0x02, 0x06, 0x00}, {0x59, 0x05, 0x00, 0x03, 0xAA, 0xBB});
    tx({0x58, 0x05, 0x00, 0x00, 0x08}, {});
    // An input report, read without naming a register first. It stands in the write list because
    // that list is simply what follows the first start; the direction is in the address byte 0x59.
    // The length 6 again counts its own two bytes.
    tx({0x59, 0x06, 0x00, 0x03, 0x01, 0x10, 0x20}, {});
    tx({0x58, 0x04, 0x00, 0x05, 0x00, 0x01, 0x02}, {});
    tx({0x08}, {0x58, 0x05, 0x00, 0x01, 0x00});
    // The address bytes 0xF4 and 0xA5 give 0x2A5: the bits 10 from the first byte above the eight
    // bits of the second. The ten-bit settings of the second seed are meant for this transaction.
    tx({0xF4, 0xA5, 0x01, 0x00}, {0xF5, 0x1E, 0x00, 0x00, 0x01});
    QByteArray w = wordBytes(words);
    moduleSeed("hid_i2c_decoder", "defaults", param, filter, '\x03', w);
    QByteArray tenBit = param;
    PASetLE<qint32>(tenBit.data(), hid::HidParamField::AddressMode, 2);
    QByteArray enabled = filter;
    enabled[hid::HidFilterField::Enabled] = 1;
    PASetLE<qint32>(enabled.data(), hid::HidFilterField::HideWrite, 3);
    moduleSeed("hid_i2c_decoder", "ten-bit-filter", tenBit, enabled, '\0', w);
}

// The transactions use address 0x0B for the battery (bytes 0x16 and 0x17), 0x50 for the memory
// module's SPD (0xA0 and 0xA1) and 0x20 for block transfers (0x40 and 0x41).
void smbusCaptures()
{
    using namespace simpa;
    namespace smb = pa::modules::smbus;
    QByteArray param, filter;
    moduleDefaults(smb::SMBusProtocolId, smb::SMBusParamBlobSize, smb::SMBusFilterBlobSize, &param, &filter);
    std::vector<quint32> words;
    auto tx = [&](std::initializer_list<int> write, std::initializer_list<int> read) { i2cTransaction(words, write, read); };
    // Battery reads and writes (with their PEC bytes), SPD reads, block transfers.
    tx({0x16, 0x09}, {0x17, 0x10, 0x2E, 0xF6});
    tx({0x16, 0x16}, {0x17, 0xC0, 0x00, 0x00});
    tx({0x16, 0x03, 0x01, 0x20, 0x00}, {});
    // A block read: the device first sends the count, 4, then that many bytes ("Acme"), then one
    // more byte in the place of the PEC. The count and the text must agree, or the last byte would
    // be taken as data.
    tx({0x16, 0x20}, {0x17, 0x04, 'A', 'c', 'm', 'e', 0x00});
    tx({0xA0, 0x0A}, {0xA1, 0x01, 0x00});
    tx({0xA0, 0x0B}, {0xA1, 0x08, 0x00});
    tx({0xA0, 0x0C}, {0xA1, 0x0A, 0x00});
    tx({0xA0, 0x75}, {0xA1, 0x02, 0x00});
    tx({0xA0, 0x76}, {0xA1, 0x9E, 0x00});
    tx({0x40, 0x20, 0x03, 0x41, 0x42, 0x43, 0x7A}, {});
    // A block process call: two bytes written behind the count 2, then a repeated start and a
    // block of two read back. Both directions have a count of their own.
    tx({0x40, 0x30, 0x02, 0x01, 0x02}, {0x41, 0x02, 0x0A, 0x0B, 0x00});
    // A host notify: 0x10 is the host's address, 0x08, and the byte after it is the sender's
    // address, 0x16 for the battery, where another write would have its command. Two data bytes
    // follow.
    tx({0x10, 0x16, 0x00, 0x00}, {});
    // An address with nothing after it, which is a quick command. The decoder has to make a row
    // without a command code.
    tx({0x40}, {});
    QByteArray w = wordBytes(words);
    // Both seeds use the same words. Here only the PEC setting is on, so the last byte of a
    // transfer is to be read as its check byte; the second seed leaves that at its default and so
    // gives those bytes another reading.
    QByteArray pec = param;
    PASetLE<qint32>(pec.data(), smb::SMBusParamField::Pec, 1);
    moduleSeed("smbus_decoder", "pec", pec, filter, '\x03', w);
    QByteArray eight = param;
    PASetLE<qint32>(eight.data(), smb::SMBusParamField::AddressMode, 1);
    QByteArray enabled = filter;
    enabled[smb::SMBusFilterField::Enabled] = 1;
    // The command condition needs its switch, a count and the list. Only the first entry is
    // filled, with 0x09, the command of the first transaction above, so the filter has something
    // to match.
    enabled[smb::SMBusFilterField::CommandOn] = 1;
    PASetLE<qint32>(enabled.data(), smb::SMBusFilterField::CommandCount, 1);
    PASetLE<qint32>(enabled.data(), smb::SMBusFilterField::Commands, 0x09);
    moduleSeed("smbus_decoder", "eight-bit-filter", eight, enabled, '\0', w);
}

void pmbusCaptures()
{
    using namespace simpa;
    namespace pmb = pa::modules::pmbus;
    QByteArray param, filter;
    moduleDefaults(pmb::PMBusProtocolId, pmb::PMBusParamBlobSize, pmb::PMBusFilterBlobSize, &param, &filter);
    std::vector<quint32> words;
    auto tx = [&](std::initializer_list<int> write, std::initializer_list<int> read) { i2cTransaction(words, write, read); };
    // A power stage at 0x58: VOUT_MODE, readings, status, block reads and an extended command.
    tx({0xB0, 0x20}, {0xB1, 0x17, 0xE4});
    // VOUT_MODE, read just before, was 0x17: linear mode with the five-bit exponent 10111, which
    // is -9. The output voltage word here is 0x0C00 = 3072, so it means 3072 / 512 = 6 V. Without
    // the earlier read a decoder has no exponent for it.
    tx({0xB0, 0x8B}, {0xB1, 0x00, 0x0C, 0xDF});
    // This word has its exponent inside. 0xD340 has the top five bits 11010, which is -6, and the
    // low eleven bits 0x340 = 832, so the input voltage is 832 / 64 = 13 V. The temperature below
    // works the same way: 0xE21A is 538 / 16 = 33.625.
    tx({0xB0, 0x88}, {0xB1, 0x40, 0xD3, 0x00});
    tx({0xB0, 0x8D}, {0xB1, 0x1A, 0xE2, 0x00});
    tx({0xB0, 0x79}, {0xB1, 0x43, 0x08, 0x00});
    tx({0xB0, 0x01, 0x80, 0x76}, {});
    // Reads a command on a given page: the block of two bytes names page 0 and command 0x8B. The
    // answer is a block too, with its count 2 in front of the word 0x0C00.
    tx({0xB0, 0x06, 0x02, 0x00, 0x8B}, {0xB1, 0x02, 0x00, 0x0C, 0x00});
    // Asks for the coefficients of command 0x8B. Five bytes come back behind their count: m = 1
    // and b = 2 as 16-bit words, low byte first, and R = 3 as one byte; the last byte is in the
    // PEC's place.
    tx({0xB0, 0x30, 0x02, 0x8B, 0x01}, {0xB1, 0x05, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00});
    tx({0xB0, 0x1A, 0x01, 0x8B}, {0xB1, 0x01, 0xB0, 0x00});
    // 0xFF announces an extended command, so the command proper is the byte after it, 0x12.
    tx({0xB0, 0xFF, 0x12, 0x01, 0x02, 0x00}, {});
    tx({0xB0}, {});
    // The capture ends on a start that nothing follows, so the decoder is left with an open
    // transaction.
    words.push_back(I2CStartWord());
    QByteArray w = wordBytes(words);
    QByteArray pec = param;
    PASetLE<qint32>(pec.data(), pmb::PMBusParamField::Pec, 1);
    moduleSeed("pmbus_decoder", "pec", pec, filter, '\x03', w);
    QByteArray eight = param;
    PASetLE<qint32>(eight.data(), pmb::PMBusParamField::AddressMode, 1);
    QByteArray enabled = filter;
    // Enabled is a 32-bit field in this filter, while the SMBus filter above has one byte for it,
    // so the two cannot share one way of setting it.
    PASetLE<qint32>(enabled.data(), pmb::PMBusFilterField::Enabled, 1);
    enabled[pmb::PMBusFilterField::CommandOn] = 1;
    PASetLE<qint32>(enabled.data(), pmb::PMBusFilterField::CommandValue, 0x8B);
    moduleSeed("pmbus_decoder", "eight-bit-filter", eight, enabled, '\0', w);
}

// The demonstration I3C bus (bus start, one cycle with its faults) and an
// HDR-DDR frame of its own, with the default settings and a filter.
void i3cCaptures()
{
    namespace i3c = pa::modules::i3c;
    QByteArray param, filter;
    moduleDefaults(i3c::I3CProtocolId, i3c::I3CParamBlobSize, i3c::I3CFilterBlobSize, &param, &filter);
    std::vector<quint32> words;
    // Segment 0 is the bus start and segment 1 the cycle. The script's own times (e.first) are
    // dropped, and each event gets the same pause of 7, so the seed keeps the order of the events
    // but not their spacing.
    for (uint64_t k = 0; k < 2; ++k) {
        const simpa::I3cSegment s = simpa::I3cScriptSegment(5, true, k);
        for (const auto &e : s.events) {
            words.push_back(simpa::EncodeTimeWord(7));
            words.push_back(e.second);
        }
    }
    QByteArray w = wordBytes(words);
    moduleSeed("i3c_decoder", "demo-bus", param, filter, '\x07', w);
    QByteArray old = param;
    old[i3c::I3CParamField::LayoutVersion] = 1;
    PASetLE<qint32>(old.data(), i3c::I3CParamField::StartupMode, 2);
    QByteArray enabled = filter;
    enabled[i3c::I3CFilterField::Enabled] = 1;
    enabled[i3c::I3CFilterField::Mode] = 1;
    PASetLE<qint32>(enabled.data(), i3c::I3CFilterField::Count, 2);
    PASetLE<qint32>(enabled.data(), i3c::I3CFilterField::Frame, 2);
    // The command list has 32-bit entries, so + 4 is the second of the two that Count announces;
    // the first keeps its default value.
    PASetLE<qint32>(enabled.data(), i3c::I3CFilterField::Command + 4, 9);
    // Cut at 4000 bytes, which is 1000 whole words. The cut has to stay a multiple of four to end
    // on a word.
    moduleSeed("i3c_decoder", "hdr-start-filter", old, enabled, '\0', w.left(4000));
}

void uartCaptures()
{
    using namespace simpa;
    using namespace pa::modules::uart;
    QByteArray param, filter;
    moduleDefaults(UARTProtocolId, UARTParamBlobSize, UARTFilterBlobSize, &param, &filter);
    std::vector<quint32> words;
    // Nineteen characters, each behind a time word. The low bit of a character chooses the second
    // argument, false for 'H' (0x48) and true for 'e' (0x65), so the text is spread over both
    // values. The three letters 'o' carry a parity error.
    for (const char *s = "Hello, demo board\r\n"; *s; ++s) {
        words.push_back(EncodeTimeWord(10));
        words.push_back(UARTCharWord(quint8(*s), (*s & 1) != 0, *s == 'o' ? UARTParityError : UARTNoError));
    }
    // After the text come a break, a time word of the other form and a nine-bit character, 0x1FF,
    // with a stop bit error.
    words.push_back(UARTBreakWord());
    words.push_back(EncodeTimeWord(3, true));
    words.push_back(UARTCharWord(0x1FF, true, UARTStopBitError));
    const QByteArray w = wordBytes(words);
    // This seed must be written before the settings below, since they are changed in place in the
    // same two arrays.
    moduleSeed("uart_decoder", "defaults", param, filter, '\x03', w);
    // Stamped settings: wrap length 4, idle wrap, two-byte pattern 0D 0A; the filter hides Rx.
    PASetLE<qint32>(param.data(), UARTParamField::Stamp, UARTWrapStamp);
    // Wrap length 4 is short against the 19 characters of the text, and the pattern 0D 0A is the
    // text's own ending, so both reasons for a new row occur in this capture.
    PASetLE<qint32>(param.data(), UARTParamField::WrapLength, 4);
    param[UARTParamField::IdleWrap] = 1;
    param[UARTParamField::PatternOn] = 1;
    param[UARTParamField::TwoBytePattern] = 1;
    PASetLE<qint32>(param.data(), UARTParamField::Pattern1, 0x0D);
    PASetLE<qint32>(param.data(), UARTParamField::Pattern2, 0x0A);
    filter[UARTFilterField::Enabled] = 1;
    PASetLE<qint32>(filter.data(), UARTFilterField::HiddenLine, 2);
    moduleSeed("uart_decoder", "pattern-wrap", param, filter, '\0', w);
}

void spiCaptures()
{
    using namespace simpa;
    using namespace pa::modules::spi;
    QByteArray param, filter;
    moduleDefaults(SPIProtocolId, SPIParamBlobSize, SPIFilterBlobSize, &param, &filter);
    std::vector<quint32> words{SPIDataWord(0x55, 0xAA)};   // before the first frame: ignored
    // Frames of 5, 9 and 13 data words, so rows of different lengths appear. The first data value
    // runs up from 0x9F and the second from 0x30, which keeps the two lines apart: even in the
    // longest frame they reach only 0xAB and 0x3C.
    for (int frame = 0; frame < 3; ++frame) {
        words.push_back(EncodeTimeWord(10));
        words.push_back(SPIFrameStartWord());
        for (int i = 0; i < 5 + 4 * frame; ++i) {
            words.push_back(EncodeTimeWord(10));
            words.push_back(SPIDataWord(quint8(0x9F + i), quint8(0x30 + i)));
        }
        words.push_back(SPIFrameEndWord());
    }
    // The last frame starts and gets one word but no end, so the decoder still has an open frame
    // when the words run out.
    words.push_back(EncodeTimeWord(3, true));
    words.push_back(SPIFrameStartWord());
    words.push_back(SPIDataWord(0x41, 0x7F));
    const QByteArray w = wordBytes(words);
    moduleSeed("spi_decoder", "defaults", param, filter, '\x03', w);
    // LSB first, whole-block wrap, four data bits; the filter keeps SDI rows holding 0xA0 or 0xA1.
    PASetLE<qint32>(param.data(), SPIParamField::BitOrder, 1);
    PASetLE<qint32>(param.data(), SPIParamField::WordWrap, 1);
    PASetLE<qint32>(param.data(), SPIParamField::DataBits, 4);
    filter[SPIFilterField::Enabled] = 1;
    // 0xA0 and 0xA1 are the second and third word of each of the three full frames on the line
    // that starts at 0x9F; the other line never reaches them. The list has 32-bit entries, so the
    // second value is 4 bytes on, and the count has to match the entries filled.
    PASetLE<qint32>(filter.data(), SPIFilterField::SdiValues, 0xA0);
    PASetLE<qint32>(filter.data(), SPIFilterField::SdiValues + 4, 0xA1);
    PASetLE<qint32>(filter.data(), SPIFilterField::SdiCount, 2);
    filter[SPIFilterField::SdiPresent] = 1;
    // This flag turns the condition round: rows that match are kept, not hidden. The CAN filter
    // uses its range flag in the same way.
    filter[SPIFilterField::NotSdi] = 1;
    moduleSeed("spi_decoder", "lsb-filter", param, filter, '\0', w);
}

// I2S and MDIO: words of the demonstration board's kinds, with a glitch byte,
// a TA error and a short frame.
void i2sMdioCaptures()
{
    using namespace simpa;
    {
        using namespace pa::modules::i2s;
        QByteArray param, filter;
        moduleDefaults(I2SProtocolId, I2SParamBlobSize, I2SFilterBlobSize, &param, &filter);
        std::vector<quint32> words;
        // Eight 16-bit samples, 0x1234 and then 77 more each time, sent byte by byte. The channel
        // changes with each sample: k odd is left and k even is right.
        for (int k = 0; k < 8; ++k)
            for (const quint8 b : I2SWireBytes(quint32(0x1234 + 77 * k), 16, false)) {
                words.push_back(EncodeTimeWord(16));
                I2SEvent e;
                e.data = b;
                e.left = k % 2;
                e.marker = words.size() % 4 == 0;
                words.push_back(EncodeI2SEvent(e));
            }
        words.push_back(EncodeTimeWord(3, true));
        // Taken once, before the settings change, and used for both seeds: the second one reads
        // the same wire bytes with another word length and bit order.
        const QByteArray w = wordBytes(words);
        moduleSeed("i2s_decoder", "defaults", param, filter, '\x02', w);
        PASetLE<qint32>(param.data(), I2SParamField::WordLength, 11);
        PASetLE<qint32>(param.data(), I2SParamField::BitOrder, 1);
        filter[I2SFilterField::Enabled] = 1;
        PASetLE<qint32>(filter.data(), I2SFilterField::HiddenChannel, 2);
        moduleSeed("i2s_decoder", "lsb-12bit", param, filter, '\0', w);
    }
    {
        using namespace pa::modules::mdio;
        QByteArray param, filter;
        moduleDefaults(MDIOProtocolId, MDIOParamBlobSize, MDIOFilterBlobSize, &param, &filter);
        std::vector<quint32> words;
        // Each frame is four bytes, 32 bits, behind its start word. The first two bytes hold the
        // start, operation, the two addresses and the turnaround: 2 + 2 + 5 + 5 + 2 = 16 bits. The
        // last two are the data.
        const std::array<quint8, 4> frames[3] = {MdioFrameBytes(1, 2, 1, 2, 0x0141), MdioFrameBytes(0, 0, 2, 1, 0x8005),
                                                 MdioFrameBytes(0, 2, 2, 3, 0x0006)};
        for (const auto &f : frames) {
            words.push_back(EncodeTimeWord(40));
            words.push_back(MdioStartWord());
            for (int i = 0; i < 4; ++i) {
                words.push_back(EncodeTimeWord(8));
                // The second argument marks the last byte of a frame, here index 3.
                words.push_back(MdioByteWord(f[size_t(i)], i == 3));
                // Comparing addresses picks out the third frame. The error word goes in after byte
                // 1, because that byte ends with the turnaround bits the error is about.
                if (i == 1 && &f == &frames[2])
                    words.push_back(MdioTaErrorWord());
            }
        }
        // The short frame: its first byte is already marked as the last one.
        words.push_back(MdioStartWord());
        words.push_back(MdioByteWord(0x6A, true));
        const QByteArray w = wordBytes(words);
        moduleSeed("mdio_decoder", "defaults", param, filter, '\x03', w);
        param[PAParam::ModuleByte] = 0;
        filter[MDIOFilterField::Enabled] = 1;
        filter[MDIOFilterField::PhyOn] = 1;
        PASetLE<qint32>(filter.data(), MDIOFilterField::PhyValue, 2);
        PASetLE<qint32>(filter.data(), MDIOFilterField::HideRead, 1);
        moduleSeed("mdio_decoder", "numeric-filter", param, filter, '\0', w);
    }
}

void canCaptures()
{
    using namespace simpa;
    using namespace pa::modules::can;
    QByteArray param, filter;
    moduleDefaults(CANProtocolId, CANParamBlobSize, CANFilterBlobSize, &param, &filter);
    // One 10 ms episode of the demonstration bus: every frame kind, a damaged CRC.
    std::vector<quint32> words;
    // Inside this loop seed is a number and hides the function of that name, so no seed can be
    // written here; the words of all three runs are collected into one capture first. The time
    // span of 10000000000 ps is 10 ms for each run.
    for (uint64_t seed : {1, 2, 3}) {
        for (const CANFrame &f : CANFramesIn(seed, 0, 10000000000ull)) {
            // A frame is split into byte events that carry their own start and end marks and error
            // code, so the loop need not know the frame's kind. The spacing is a fixed 10 before
            // each byte, not the bus's real timing.
            for (const CANByteEvent &e : CANFrameEvents(f)) {
                words.push_back(EncodeTimeWord(10));
                words.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
            }
        }
    }
    const QByteArray w = wordBytes(words);
    moduleSeed("can_decoder", "demo-frames", param, filter, '\x03', w);
    // Non-ISO CRC, LA channel; the filter keeps identifiers 100..1FF and hides errors.
    param[PAParam::PortFlag] = 0;
    // The words were made once and are now read with other CRC rules, so frames that were good in
    // the first seed can come out as CRC errors in this one.
    param[CANParamField::IsoCrc] = 0;
    param[CANParamField::FdEnabled] = 1;
    filter[CANFilterField::Enabled] = 1;
    filter[CANFilterField::Range1On] = 1;
    filter[CANFilterField::Range1Not] = 1;
    PASetLE<qint32>(filter.data(), CANFilterField::Range1Low, 0x100);
    PASetLE<qint32>(filter.data(), CANFilterField::Range1High, 0x1FF);
    filter[CANFilterField::ErrorCondition] = 1;
    moduleSeed("can_decoder", "non-iso-filter", param, filter, '\0', w);
}

void bisscAndPwmCaptures()
{
    // Two episodes of the demonstration BiSS-C slave (every frame kind, both
    // CRC errors), with the defaults and with a filter on three addresses.
    {
        using namespace pa::modules::bissc;
        QByteArray param, filter;
        moduleDefaults(BissCProtocolId, BissCParamBlobSize, BissCFilterBlobSize, &param, &filter);
        sim::PaStreamConfig cfg;
        cfg.seed = 3;
        cfg.sampleRate = 50000000;
        std::vector<uint32_t> words;
        // The source appends words up to the given end time, here two episodes of 10 ms each.
        simpa::makeBisscWordSource(cfg)->produce(2 * sim::kEpisodePs, words);
        const QByteArray w = wordBytes(words);
        moduleSeed("bissc_decoder", "demo-frames", param, filter, '\x07', w);
        filter[BissCFilterField::Enabled] = 1;
        filter[BissCFilterField::AddressOn] = 1;
        // Three 32-bit entries, 4 bytes apart, with the count set to 3 to match. The broadcast
        // condition is switched on beside them, so a row can meet one, both or neither.
        PASetLE<qint32>(filter.data(), BissCFilterField::Addresses, 0x12);
        PASetLE<qint32>(filter.data(), BissCFilterField::Addresses + 4, 0x2A);
        PASetLE<qint32>(filter.data(), BissCFilterField::Addresses + 8, 0x7E);
        PASetLE<qint32>(filter.data(), BissCFilterField::AddressCount, 3);
        PASetLE<qint32>(filter.data(), BissCFilterField::AddressNot, 1);
        PASetLE<qint32>(filter.data(), BissCFilterField::HideBroadcast, 1);
        moduleSeed("bissc_decoder", "address-filter", param, filter, '\0', w);
    }
    // 40 ms of the six demonstration PWM signals at 1 MHz, in the duty chart
    // with directions and in the RPM chart.
    {
        using namespace pa::modules::pwm;
        // The PWM seeds have no filter and no split byte, only the settings behind their length
        // and then the words. That is why this block fetches the settings itself and writes with
        // seed() and not moduleSeed().
        PAModuleCtx ctx;
        SelectProtocol(&ctx, PWMProtocolId);
        QByteArray param(PWMParamBlobSize, '\0');
        PAGetParam(&ctx, param.data(), param.size());
        CloseModule(&ctx);
        for (int j = 0; j < PWMSignals; ++j) {
            param[PWMParamField::Enabled + j] = 1;
            param[PWMParamField::DirEnabled + j] = j % 2;
            param[PWMParamField::Lines + 2 * j] = char(2 * j);
            param[PWMParamField::Lines + 2 * j + 1] = char(2 * j + 1);
        }
        PASetLE<qint32>(param.data(), PWMParamField::EnabledCount, PWMSignals);
        sim::PaStreamConfig cfg;
        cfg.seed = 4;
        cfg.sampleRate = 1000000;
        std::vector<uint32_t> words;
        auto source = simpa::makePwmWordSource(cfg);
        // produce is given an end time, not a length, so k grows and the same source goes on from
        // where it stopped. Making a new source in the loop would repeat the first stretch.
        for (int k = 1; k <= 4; ++k)
            source->produce(uint64_t(k) * sim::kEpisodePs, words);
        const QByteArray w = wordBytes(words);
        seed("pwm_decoder", "six-signals-duty", le16(param.size()) + param + w);
        // Only the two chart switches change, so both seeds hold the same words and differ in the
        // chart alone.
        param[PWMParamField::ChartDuty] = 0;
        param[PWMParamField::ChartRpm] = 1;
        seed("pwm_decoder", "six-signals-rpm", le16(param.size()) + param + w);
    }
    // BiSS-C trigger records: the defaults, and a program of a command and a
    // register-communication event saved at 200 MHz.
    {
        using namespace BissCTrig;
        auto rec = std::make_unique<TRIG_RECORD>();
        std::memset(rec->bytes(), 0, sizeof(TRIG_RECORD));
        // The sample rate is set before the defaults are made and is part of the saved record, so
        // the record is cleared first and the rate comes next.
        rec->u64SampleRate = 200000000;
        SetDefaultRecord(*rec);
        seed("bissc_trigger_records", "defaults", QByteArray(reinterpret_cast<const char *>(rec->bytes()), sizeof(TRIG_RECORD)));
        BissC_ClauseStruct c(rec.get());
        // false reads the record into the clause and true writes the clause back. Fields set
        // before the read would be overwritten, and fields set after the write would be missing
        // from the record.
        c.transferProtocol(false);
        c.crc4Error = true;
        BissC_TrigObj *e = c.event(0);
        e->valueWord = 0x16A;
        // The mask 0x3FF has ten bits set, so ten bits of the value word are compared in each of
        // the two events.
        e->maskWord = 0x3FF;
        e->ctsCompared = 1;
        e->setConfigured(true);
        BissC_TrigObj *r = c.event(1);
        r->valueWord = 0x192;
        r->maskWord = 0x3FF;
        r->ctsValue = r->ctsCompared = 1;
        r->dataCount = 2;
        r->dataValue[0] = 0xA5;
        r->dataMask[0] = 0xFF;
        r->bypassOn = 1;
        r->bypassCount = 3;
        r->setConfigured(true);
        c.transferProtocol(true);
        // A copy of the saved record. The two events are then written into the copy, and it is the
        // copy that becomes the seed; the clause's own record stays as the clause saved it.
        TRIG_RECORD out = c.record();
        c.event(0)->transfer(true, &out);
        c.event(1)->transfer(true, &out);
        seed("bissc_trigger_records", "two-events", QByteArray(reinterpret_cast<const char *>(out.bytes()), sizeof(TRIG_RECORD)));
    }
}

void modbusCaptures()
{
    using namespace simpa;
    using namespace pa::modules::modbus;
    PAModuleCtx ctx;
    SelectProtocol(&ctx, MODBUSProtocolId);
    // The baud rate is changed in the live settings and the row break is repaired after it, so the
    // blob read out below holds a pair that fits together. Patching the blob afterwards would skip
    // that repair, so moduleDefaults is not used here.
    static_cast<cMODBUSParam *>(ctx.param)->SetField(MODBUSParamField::Baud, 115200);
    static_cast<cMODBUSParam *>(ctx.param)->RepairRowBreak();
    QByteArray param(MODBUSParamBlobSize, '\0');
    PAGetParam(&ctx, param.data(), param.size());
    QByteArray filter(MODBUSFilterBlobSize, '\0');
    PAGetFilter(&ctx, filter.data(), filter.size(), 0);
    CloseModule(&ctx);
    // The demonstration board's first transactions, RTU and ASCII, at 115200 baud and 5 MHz.
    for (bool ascii : {false, true}) {
        std::vector<quint32> words;
        uint64_t tick = 0;
        const uint64_t charPs = ModbusCharPs(115200);
        // The end time 120000000000 ps is 120 ms. Times start at zero again for each of the two
        // modes, which is why tick is declared inside the outer loop.
        for (const ModbusFrame &f : ModbusFramesIn(2, 115200, ascii, 0, 120000000000ull)) {
            for (size_t i = 0; i < f.chars.size(); ++i) {
                // Turns the end of a character into ticks of 200000 ps, one period at 5 MHz. A
                // character that ends at 1095000000 ps is on tick 5475, and one 95000000 ps later
                // on tick 5950, so its time word holds 475. Dividing the absolute time and
                // subtracting afterwards keeps the rounding of single characters from adding up.
                const uint64_t at = (f.startPs + (i + 1) * charPs) / 200000;
                words.push_back(EncodeTimeWord(quint32(at - tick)));
                tick = at;
                words.push_back(ModbusCharWord(f.chars[i], f.response, i == 3));
            }
        }
        const QByteArray w = wordBytes(words);
        QByteArray p = param;
        if (ascii) {
            PASetLE<qint32>(p.data(), MODBUSParamField::Mode, 2);
            PASetLE<qint32>(p.data(), MODBUSParamField::DataBits, 3);
            PASetLE<qint32>(p.data(), MODBUSParamField::Parity, 2);
            // Rows break on the pair CR LF; the filter hides address 01.
            p[MODBUSParamField::BreakOn] = 1;
            p[MODBUSParamField::BreakPair] = 1;
            PASetLE<qint32>(p.data(), MODBUSParamField::Delimiter1, 0x30);
            PASetLE<qint32>(p.data(), MODBUSParamField::Delimiter2, 0x31);
        }
        QByteArray fl = filter;
        // The filter is touched only in the ASCII seed: one address in the list, the value 1, and
        // a count of 1.
        if (ascii) {
            fl[MODBUSFilterField::Enabled] = 1;
            PASetLE<qint32>(fl.data(), MODBUSFilterField::AddressCount, 1);
            PASetLE<qint32>(fl.data(), MODBUSFilterField::Addresses, 1);
        }
        moduleSeed("modbus_decoder", ascii ? "ascii-frames" : "rtu-frames", p, fl, ascii ? '\x07' : '\x03', w);
    }
}

// Takes the first frames of a scenario whose seed is always 7, so repeated runs give the same
// bytes. The mode must be one the layout table knows, since its entry is used without a look at
// the pointer.
QByteArray demoFrames(quint32 mode, qint64 rate, size_t maxBytes)
{
    const sim::TrafficScenario scenario(7);
    const LaFrameLayout &layout = *laFrameLayoutForMode(mode);
    simla::LaFrameEncoder enc(scenario, layout, rate, 0x3FFF);
    QByteArray out(int(maxBytes), '\0');
    // The buffer is made as large as allowed and then cut to what the encoder says it has filled,
    // so no zero tail is left behind the frames.
    out.resize(int(enc.fill(reinterpret_cast<uint8_t *>(out.data()), maxBytes)));
    return out;
}

void laFrames()
{
    // Picks of FuzzLaFrames.h: layout 1 = plain 32-bit frames, 2 = 16-bit frames;
    // rate 6 = 100 MHz, 4 = 10 MHz.
    const QByteArray plain = demoFrames(kLaModePlain, 100000000, 2048);
    const QByteArray narrow = demoFrames(201, 10000000, 1024);
    // Three pick bytes and three 32-bit numbers, 15 bytes in all, stand before the frames. The
    // pick bytes are built with an explicit length because some of them are zero, and a plain
    // string would end there.
    seed("la_convert", "plain-100MHz", QByteArray("\x01\x06\x01", 3) + le32(0) + le32(quint32(plain.size())) + le32(64) + plain);
    // The same frames with other numbers, 1024, 512 and 8, in the three places, so that reading
    // starts inside the buffer and passes its end.
    seed("la_convert", "wrapped-ring", QByteArray("\x01\x06\x00", 3) + le32(1024) + le32(512) + le32(8) + plain);
    seed("la_convert", "narrow-10MHz", QByteArray("\x02\x04\x01", 3) + le32(0) + le32(0) + le32(0) + narrow);
    seed("la_live", "plain-100MHz", QByteArray("\x01\x06\x35\x12", 4) + plain);
    seed("la_live", "narrow-10MHz", QByteArray("\x02\x04\x07\x00", 4) + narrow);
}

void triggerArrays()
{
    // The array's stream form (count, then raw records), here with three records.
    TRIG_RECORD recs[3];
    std::memset(recs, 0, sizeof recs);
    for (int i = 0; i < 3; ++i) {
        recs[i].u16Size = kTrigRecordSize;
        recs[i].u16Format = i == 2 ? kTrigFormatClause : kTrigFormatDefault;
        // Each record gets its own pattern, so a mix-up of records shows. In record 0 the bytes
        // are multiples of 3 cut to 8 bits: byte 85 is 255 and byte 86 is 258 - 256 = 2.
        for (int b = 0; b < kTrigProgramSize; ++b)
            recs[i].programBytes()[b] = quint8(b * (i + 3));
    }
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        // QDataStream writes the count high byte first, 00 00 00 03, and the raw records follow
        // with nothing between them. The leading byte 0 tells the harness to use this plain
        // reader.
        out << qint32(3);
        for (const TRIG_RECORD &r : recs)
            out.writeRawData(reinterpret_cast<const char *>(&r), kTrigRecordSize);
        seed("trigger_array", "data-stream", QByteArray(1, '\0') + data);
    }
    {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        out.setBlockMode(true);
        out << qint32(3);
        for (const TRIG_RECORD &r : recs)
            out.writeRawData(reinterpret_cast<const char *>(&r), kTrigRecordSize);
        out.finish();
        // 3 sets both flag bits of the harness, the typed stream and block mode. With only one of
        // them it would read the blocks in the wrong way.
        seed("trigger_array", "binary-stream-blocks", QByteArray(1, '\x03') + data);
    }
    QByteArray empty;
    {
        cBinStream out(&empty, QIODevice::WriteOnly);
        // The array class writes its own empty form here, so this seed follows the class if that
        // form changes.
        LaTrigInfoArray::saveEmpty(out);
        out.finish();
    }
    seed("trigger_array", "empty", QByteArray(1, '\x01') + empty);
}

void valueTexts()
{
    // Texts written from bit strings, read back by pick 0 (lengths 8 and 64).
    VALUE_BITS bits;
    std::memset(&bits, 0, sizeof bits);
    bits.len = 8;
    std::memcpy(bits.bits, "1X0110X1", 8);
    char out[VALUE_BITS_MAX + 3];
    int n = 0;
    // The writer may refuse a base for a given bit string. Then no seed is made and n does not
    // move, so the numbers in the names have no gaps; n also runs on into the second loop, which
    // keeps the names apart.
    for (int radix : {2, 16}) {
        if (ValueTextHexToBinary(&bits, out, radix))
            seed("value_text", qPrintable(QStringLiteral("bits-%1").arg(n++)), QByteArray(1, char(7 << 3)) + out);
    }
    bits.len = 64;
    // The comparison is the index into "10": true takes the '0', false the '1'. So every third
    // bit, from bit 0, is 0, and the string starts 011011.
    for (int i = 0; i < 64; ++i)
        bits.bits[i] = "10"[i % 3 == 0];
    for (int radix : {10, 16}) {
        if (ValueTextHexToBinary(&bits, out, radix))
            seed("value_text", qPrintable(QStringLiteral("bits-%1").arg(n++)), QByteArray(1, char(63 << 3)) + out);
    }
    seed("value_text", "parts", QByteArray(1, '\0') + "1Fh, 10X1b 3");
    // These bytes pick the harness's readers: 1 a number with a multiplier, 2 a size, 3 a time,
    // and 4 and 5 the two unit lists. The last two use volts and hertz because those are the units
    // their lists hold.
    seed("value_text", "multiplier", QByteArray(1, '\x01') + "19.2K");
    seed("value_text", "size", QByteArray(1, '\x02') + "10KB");
    seed("value_text", "time", QByteArray(1, '\x03') + "2.5 us");
    // C2 B5 is the micro sign in UTF-8, the encoding in which the harness reads the text.
    seed("value_text", "volts", QByteArray(1, '\x04') + "100\xc2\xb5V");
    seed("value_text", "hertz", QByteArray(1, '\x05') + "12.5MHz");
}

// The documents go in as plain text with no leading byte, since the harness uses the whole input
// as the document.
void triggerJson()
{
    // No writer of these documents exists in the program (they come from other
    // tools); the seeds are documents of the import's own tests.
    seed("trigger_json", "two-keys", R"({"importSchema":"Trigger","protocol":"MIPI I3C"})");
    // The pieces are raw strings that the compiler joins, so the braces have to balance over all
    // of them together. The address "5Xh" has one digit that may be anything, next to a read
    // direction and a refused acknowledge.
    seed("trigger_json", "config-and-clause",
         R"({"importSchema": "Trigger", "protocol": "MIPI I3C", "protocol config": {"Channel": {"SCK": 4, "SDA": 7},)"
         R"( "Simple Trigger": {"Start of frame": true}, "Timing Violation": {"tHIGH": 400}},)"
         R"( "clause trigger": [{"Event": {"Address": {"value": "5Xh", "R/W": "read", "ACK": "nack"}}}]})");
    // Nested to the bound of a trigger document (the root object and 31 more levels).
    seed("trigger_json", "nested-at-the-bound",
         QByteArray(R"({"importSchema": "Trigger", "protocol": "SPI", "x": )") + QByteArray(kTriggerJsonMaxDepth - 1, '[') +
             QByteArray(kTriggerJsonMaxDepth - 1, ']') + "}");
}

// Seeds of the report harness: a measurement block with rows and user info,
// a column list with widths, a few search conditions and decoder report data.
void laReports()
{
    {
        LaMeasReport r;
        r.setData(r.index(0, 0), 3);
        r.setData(r.index(1, 0), 11);
        r.setData(r.index(1, 3), 2);
        r.setUserInfo(1, QStringLiteral("clock to data"));
        // Bit 7 of the leading byte stands for block mode and the low bits choose the reader, here
        // 0. The capture-settings seeds use the same scheme.
        for (bool blocks : {false, true}) {
            QByteArray data;
            cBinStream s(&data, QIODevice::WriteOnly);
            s.setBlockMode(blocks);
            r.saveSettings(s);
            s.finish();
            seed("la_reports", blocks ? "measurement-blocks" : "measurement", QByteArray(1, blocks ? '\x80' : '\0') + data);
        }
    }
    {
        LaCustomizeRptHandler h;
        h.setColumns({LaCustomizeRptHandler::makeColumn("D0", "", "D0", true, 0),
                      LaCustomizeRptHandler::makeColumn("I2C1", "I2C", "Data", false, 1)});
        h.setColumnWidths({110, 80, 120});
        QByteArray data;
        cBinStream s(&data, QIODevice::WriteOnly);
        h.saveColumns(s);
        s.finish();
        // The version stands in front of the stream as four bytes copied as they lie in memory, so
        // the harness can offer the reader any version with the same columns behind it.
        QByteArray v(4, 0);
        const quint32 version = LaCustomizeRptHandler::kWidthVersion;
        std::memcpy(v.data(), &version, 4);
        seed("la_reports", "columns", QByteArray(1, '\x01') + v + data);
    }
    // Each entry is written byte by byte in the order 2, kind, flags, logic, separator, 0xFF,
    // text. The first one starts 02 02 12 01 2C FF and goes on with "a|abc". The second has a
    // bracket that is never closed, so its expression cannot be compiled; the last has an empty
    // part between two separators.
    struct Cond {
        const char *name;
        quint8 kind, flags, logic;
        char sep;
        const char *text;
    } conds[] = {{"search-regex", 2, 0x12, 1, ',', "a|abc"},
                 {"search-bad-regex", 4, 0x10, 1, ',', "(ab"},
                 {"search-values", 6, 0x01, 1, ',', "1F|20"},
                 {"search-columns", 4, 0x01, 3, ',', "A,,C"}};
    for (const Cond &c : conds) {
        QByteArray b;
        b += '\x02';
        b += char(c.kind);
        b += char(c.flags);
        b += char(c.logic);
        b += c.sep;
        b += '\xFF';
        b += c.text;
        seed("la_reports", c.name, b);
    }
    seed("la_reports", "decoder-report",
         QByteArray("\x03||0000FFFFFFFF||Time,Addr,Data\r\n|@F700X1|@5,\"a\\,b\",\\\\\r\n|@F7|@9,50,\"q\"\r\n"));
}

} // namespace

// Low half first, so 20 becomes 14 and seven zero bytes. Unlike le16 and le32 it stands outside
// the unnamed namespace, as do the functions after it, so their names must be unique in the
// program.
QByteArray le64(quint64 v) { return le32(quint32(v)) + le32(quint32(v >> 32)); }

// Plug-in results: count, declared length, last sample index, drawing items
// (opcode, length field, x, y), the result arrays, then report data as our
// decoders write it.
void decodeResults()
{
    // Three results are announced, with room for three, and 100000 is the last sample. The final
    // byte, 2, counts the drawing items that follow; add an item and this byte has to change. The
    // head takes 17 bytes and each item 13, 43 in all.
    QByteArray head = le32(3) + le32(3) + le64(100000) + QByteArray(1, '\x02');
    head += QByteArray(1, char(LA_DRAW_TEXT)) + le32(5) + le32(10) + le32(2);
    head += QByteArray(1, char(LA_DRAW_LINE)) + le32(0) + le32(20) + le32(4);
    // Three result values of 4 bytes and then three positions of 8, 36 bytes, which has to match
    // the count of 3 in the head. The last two positions are equal, so two results fall on one
    // sample, and the third value has a bit above its low 16.
    const QByteArray arrays = le32(0x41) + le32(0x42) + le32(0x10043) + le64(10) + le64(20) + le64(20);
    seed("decode_results", "uart-report", head + arrays + "Sample,Data,Error\r\n10,41,\r\n20,42,\r\n20,43,Framing\r\n");
    // The same head and arrays with another report: the rows are at samples 500 and 900, places
    // that the result arrays do not name.
    seed("decode_results", "i2c-report", head + arrays +
         "Sample,Address,R/W,Data,ACK\r\n500,0x50,Write,\"10 33\",ACK\r\n900,0x2A5,Read,\"A5 5A\",NACK\r\n");
    // This report begins with a colour table and repeats a colour field in single rows. The cells
    // hold an escaped comma and an escaped quote, so splitting at commas alone gives the wrong
    // columns.
    seed("decode_results", "colour-table", head + arrays +
         "||0000FFFFFFFF00FF00000000|Sample,A,B\r\n5,||FF0000000000|\"x\\,y\",z\\\"q\r\n6,|@01|w,v\r\n");
}

void remoteFrames()
{
    // Leading bytes: the reading side, then the seed of the read sizes.
    const QByteArray idn = encodeRemoteText(QStringLiteral("*IDN?"));
    // Three frames stand back to back, so the reader has to find the end of one to get to the
    // next. The two leading bytes are given with their length, since the first is zero.
    seed("remote_frames", "local-commands", QByteArray("\x00\x05", 2) + idn
                                                + encodeRemoteText(QStringLiteral("*FILE:SAVE -WAVEFILE \"/tmp/a b\""))
                                                + encodeRemoteJson("{\"importSchema\":\"Trigger\"}"));
    seed("remote_frames", "tcp-with-json", QByteArray("\x01\x09", 2) + encodeRemoteJson("{}") + idn);
    // An answer of 3000 bytes, a short one and an empty one. The sizes differ so that the read
    // sizes drawn by the harness cut the frames in different places.
    seed("remote_frames", "client-answers", QByteArray("\x02\x03", 2)
                                                + encodeRemoteAnswer(1, 0, QByteArray(3000, 'r'), true)
                                                + encodeRemoteAnswer(1, 0, "Pellucast", true)
                                                + encodeRemoteAnswer(2, 9998, QByteArray(), true));
    // Bytes that do not form a frame come first and a good frame after them, so the reader has to
    // get past the bad part to see the command.
    seed("remote_frames", "garbage-then-frame", QByteArray("\x00\x07", 2) + QByteArray("\x05\xC7\x48\x29garbage") + idn);
}

// The harness takes the whole input as the command line, so these seeds have no leading byte. The
// first has a quoted path with a blank, an empty quoted argument and a double blank, the places
// where splitting into words goes wrong.
void remoteCommands()
{
    seed("remote_command", "save", "*FILE:SAVE -WAVEFILE \"/tmp/a b.kvd\" \"\"  x");
    seed("remote_command", "regexp", "*la:ch12:label \"clock\"");
    seed("remote_command", "branch", "*LA:CAPTURE");
}

// The leading bytes of fuzz_remote_params.cpp (reader, rows), then a command line.
void remoteParams()
{
    // The low part of choice names the reader, from 0 to 4, and 1 | 8 adds a further bit to reader
    // 1. The second byte is the number of rows, 120 for each line, so the row numbers in the lines
    // (2 to 50, and 3) lie inside the table.
    const struct {
        const char *name;
        int choice;
        const char *line;
    } lines[] = {
        {"table-save", 0, "*PA:REPORT:SAVE \"a b.csv\" -SAVESPLIT 100 -SAVERANGE 2 50 0 3 -ADVRPT"},
        {"report-save", 1 | 8, "*LA:TRANSITIONREPORT:SAVE \"t.csv\" -BEGIN CursorA -END cursorb -DURATION 10us -NOHEADER"},
        {"report-rows", 1, "*LA:MEASUREMENTREPORT:SAVE m.txt -BEGIN 3 -END x -NOTS -USESEC"},
        {"number", 2, "*LA:I_CAPTURE:SAMPLERATE 2.5 MHz"},
        {"time", 3, "*LA:VIEW:SCALE 1.5us"},
        {"cursor", 4, "*LA:VIEW:MOVETO CursorC"},
    };
    for (const auto &l : lines)
        seed("remote_params", l.name, QByteArray(1, char(l.choice)) + QByteArray(1, char(120)) + QByteArray(l.line));
}

// The texts come from the program's own function, once by protocol name and once by number: 0x66
// is 102. It needs the modules that main has registered by then.
void paSettingsJson()
{
    seed("pa_settings_json", "saved", remotePaSettingsText(QStringLiteral("I2C")));
    QByteArray byNumber = remotePaSettingsText(QStringLiteral("0x66"));
    seed("pa_settings_json", "by-number", byNumber);
    // Starts with the UTF-8 byte order mark, EF BB BF, which a reader has to step over before the
    // first brace.
    seed("pa_settings_json", "channels",
         QByteArray("\xEF\xBB\xBF{\"importSchema\":\"PA Setting\",\"protocol\":100,\"settings\":{\"channels\":[1,2]}}"));
}

void laConfig()
{
    // One settings object serves the plain and block seeds and the oscilloscope section further
    // down, so it is filled completely before the first write.
    LaCaptureSettings s;
    s.workMode = 0x110041A;
    s.trigger.u16Size = kTrigRecordSize;
    s.trigger.i32TrigType = 9;
    s.trigger.u64SampleRate = 200000000;
    s.glitch.channels[0] = 0x0F;
    s.glitch.value = 3;
    s.swFilter.enables[1] = 1;
    s.swFilter.width = 3;
    s.dsoPairs = 1;
    // Each entry states its byte count and holds the samples, and the two have to agree: 8 and 8
    // bytes, then 2 and 2. The entries differ in length, so a reader cannot reuse the first one's
    // size for the second.
    s.dso.resize(2);
    s.dso[0].byteCount = 8;
    s.dso[0].brandId = 3;
    s.dso[0].samples = QByteArray(8, 'a');
    s.dso[1].byteCount = 2;
    s.dso[1].samples = QByteArray(2, 'b');
    s.dsoIdentity = QStringLiteral("SCOPE");
    for (bool blocks : {false, true}) {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        out.setBlockMode(blocks);
        writeLaSettings(out, s, false);
        out.finish();
        seed("la_config", blocks ? "settings-blocks" : "settings", QByteArray(1, blocks ? '\x80' : '\0') + data);
    }
    {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        TRIG_RECORD t;
        std::memset(&t, 0, sizeof t);
        // The older form has a writer of its own, which takes its few values directly and not from
        // the settings object.
        writeLaSettingsV106(out, 100, 150000000, 1800, t);
        out.finish();
        seed("la_config", "settings-v106", QByteArray(1, '\0') + data);
    }
    {
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        writeDsoWaveforms(out, s);
        out.finish();
        seed("la_config", "dso-section", QByteArray(1, '\x01') + data);
    }
    {
        // Label sets written by the store itself.
        QTemporaryDir dir;
        // The store gets its folder with the closing slash. It is a scratch folder of its own,
        // which goes away at the end of this block, after the two files have been read.
        const QString folder = dir.path() + QLatin1Char('/');
        LabelSetStore store(folder);
        CHINFO rows[2];
        std::memset(static_cast<void *>(rows), 0, sizeof rows);
        const qint32 bus[3] = {4, 5, 6}, one[1] = {2};
        rows[0].setName(QStringLiteral("BUS"));
        rows[0].iLabelType = 1;
        rows[0].setChannels(bus, 3);
        rows[1].setName(QStringLiteral("CLK"));
        rows[1].setChannels(one, 1);
        // Set A holds both rows. Set B starts at rows + 1 with a count of 1 and so holds only CLK.
        store.saveLabels(rows, 2, QStringLiteral("A"));
        store.saveLabels(rows + 1, 1, QStringLiteral("B"));
        store.saveDecodeSettings(QByteArray(kLabelSetDecodeBlockSize, 'd'), 1, QStringLiteral("A"));
        // Both sets are on disk by now, so the rows can be emptied.
        rows[0].clear();
        rows[1].clear();
        QFile rf(store.rowFilePath()), df(store.decodeFilePath());
        // A file that cannot be opened just gives no seed here and the run goes on, unlike a seed
        // that cannot be written.
        if (rf.open(QIODevice::ReadOnly))
            seed("la_config", "label-sets", QByteArray(1, '\x02') + rf.readAll());
        if (df.open(QIODevice::ReadOnly))
            seed("la_config", "label-decoders", QByteArray(1, '\x03') + df.readAll());
    }
    // The good list has a single channel, a falling range and a quoted pair. The quotes keep "1,2"
    // one field, though the comma also separates the fields. The second list has a number of 128,
    // a point where a range would have two, and a line without a channel.
    seed("la_config", "csv-labels", QByteArray(1, '\x04') + QByteArray("CLK,5\r\nBUS,7..0\r\nD,\"1,2\"\r\n"));
    seed("la_config", "csv-bad", QByteArray(1, '\x04') + QByteArray("A,128\nB,0.7\nC\n"));
    {
        LaNoteList notes;
        // The callback turns a screen position into a sample position. Here that is the number
        // itself, with anything left of zero taken as 0, so that the conversion to an unsigned
        // type cannot make a huge position out of it.
        notes.add(0, 10, 10, 50, 40, 0, [](int x, void *) { return quint64(qMax(0, x)); }, nullptr);
        LaNoteList::setDescription(notes.at(0), QStringLiteral("a note"));
        notes.add(1, 60, 10, 90, 40, 0, [](int x, void *) { return quint64(qMax(0, x)); }, nullptr);
        // Six bytes of a picture's signature, given with their length. It is enough to make the
        // note carry a picture, but it is not an image that could be shown.
        LaNoteList::setPicture(notes.at(1), QByteArray("\x89PNG\r\n", 6));
        QByteArray data;
        cBinStream out(&data, QIODevice::WriteOnly);
        notes.write(out);
        out.finish();
        seed("la_config", "notes", QByteArray(1, '\x05') + data);
        QByteArray records(1, '\x06');
        const auto list = notes.records();
        // The number of records takes one byte, so this form holds at most 255 notes. Each record
        // follows as raw bytes, then the length of its text or picture in two bytes, low byte
        // first, and the data.
        records.append(char(list.size()));
        for (const auto &r : list) {
            records.append(r.first);
            records.append(char(r.second.size() & 0xFF)).append(char(r.second.size() >> 8));
            records.append(r.second);
        }
        seed("la_config", "note-records", records);
    }
}

void loggerRecordings()
{
    // Recordings written by the logger writer: two sections of 16 channels,
    // one of 3-byte samples, and an empty table.
    auto make = [](int width, int channels, const std::vector<int> &counts) {
        la::files::LoggerRecording head;
        head.sampleBytes = width;
        head.channels = channels;
        std::vector<std::vector<qint64>> times;
        std::vector<QByteArray> samples;
        // Declared outside the section loop, so time runs on from one section to the next. With 20
        // samples the steps of 10 to 16 add up to 257, and the second section starts at 1257.
        qint64 t = 1000;
        for (int n : counts) {
            std::vector<qint64> ts;
            QByteArray b;
            for (int i = 0; i < n; ++i) {
                ts.push_back(t);
                t += 10 + (i % 7);
                // Byte k of sample i is i shifted right by k and cut to 8 bits, so sample 5 is 5,
                // 2, 1 in a recording of three bytes. The bytes of a sample differ, which shows a
                // wrong order or width.
                for (int k = 0; k < width; ++k)
                    b.append(char((i >> k) & 0xFF));
            }
            times.push_back(ts);
            samples.push_back(b);
        }
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        la::files::writeLoggerRecording(buf, head, times, samples);
        return out;
    };
    // The width has to hold the channels: two bytes for 16, three for 20 with four bits left over,
    // one for 8.
    seed("la_logger", "two-sections", make(2, 16, {20, 5}));
    seed("la_logger", "three-byte-samples", make(3, 20, {12}));
    seed("la_logger", "no-sections", make(1, 8, {}));
}

// Stream caches of the media export, written by its own writer with the
// identity the harness reads them with.
void mediaCaches()
{
    // The path is the same for each call, so the file is read back before the next call overwrites
    // it. The capture name is part of the file and must stay the one the harness asks for.
    auto cache = [](const char *name, const MediaStreamList &streams) {
        const QString path = g_tmp->filePath(QStringLiteral("stream_cache.bin"));
        saveMediaStreamCache(path, QStringLiteral("fuzz-capture"), streams);
        seed("media_cache", name, fileBytes(path));
    };
    MediaStreamList streams;
    cache("no-streams", streams);
    // The list owns its records. audio must not be used after it has been moved into the list, and
    // the same goes for video.
    auto audio = std::make_unique<MediaStreamRecord>();
    audio->streamId = 0x0200AC5E0001A002ull;
    audio->isAudio = true;
    audio->aaf.format = 4;
    audio->aaf.nominalRateCode = 5;
    audio->aaf.channelsPerFrame = 2;
    audio->aaf.bitDepth = 16;
    audio->aaf.streamDataLength = 8;
    // Eight bytes, as streamDataLength says: two channels of 16 bits are four bytes, so this is
    // two points in time for both channels.
    audio->data = QByteArray::fromHex("00010002fffe7fff");
    audio->packetCount = 1;
    audio->firstTimePs = 1000000000;
    streams.push_back(std::move(audio));
    auto video = std::make_unique<MediaStreamRecord>();
    video->streamId = 0x0200AC5E0001B001ull;
    video->cvf.format = 2;
    video->cvf.formatSubtype = 0;
    video->cvf.marker = 1;
    // Two very small JPEG frames of four bytes, start marker and end marker, and one spare byte.
    // The offsets 0 and 4 are where the frames start; the second one runs to the end of the data
    // and so takes the spare byte with it.
    video->data = QByteArray::fromHex("ffd8ffd9ffd8ffd9aa");
    video->frameOffsets = {0, 4};
    // There has to be one time for each offset. The frames are at 2 ms and 42 ms, 40 ms apart, and
    // the first packet came before them at 1.5 ms.
    video->frameTimesPs = {2000000000, 42000000000};
    video->packetCount = 5;
    video->droppedFrames = 1;
    video->firstTimePs = 1500000000;
    streams.push_back(std::move(video));
    cache("audio-and-video", streams);
    // The list still holds the two streams, so this last file has three records.
    streams.push_back(std::make_unique<MediaStreamRecord>());   // a null data array
    cache("empty-record", streams);
}

// Packet stores written by the store's writer, in fuzz_eth_store.cpp's layout:
// the index as raw bytes (flags 0, u16 length) and the parts (u32 length each).
void ethStores()
{
    QVector<EthernetReportPacket> frames;
    for (int i = 0; i < 5; ++i) {
        EthernetReportPacket p;
        // Frame 2 has a quote, a backslash and a control character in its address, each of which
        // needs an escape in the JSON file. The source text has a character of two UTF-8 bytes in
        // each frame.
        p.destination = i == 2 ? QStringLiteral("a\"b\\c\x01") : QStringLiteral("02-00-AC-5E-00-02");
        p.source = QString::fromUtf8("02-00-AC-5E-00-01 \xc3\xa9");
        p.etherType = quint16(0x0800 + i);
        // The payload is an IPv4 header cut after 4, 8, 12, 16 and 20 bytes, so only the last of
        // the five frames holds it whole.
        p.payload = QByteArray::fromHex("450000140001000040110000c0a80201c0a80202").left(4 + 4 * i);
        p.time = 1000000LL * i;
        p.row = i + 1;
        frames.append(p);
    }
    const QString store = g_tmp->path() + QStringLiteral("/eth_store/packets");
    // One store folder is written again for each n and read back at once. The numbers of frames, 1
    // and 5, also choose the seed names below.
    for (int n : {1, 5}) {
        EthPacketStore::write(store, QStringLiteral("k"), frames.mid(0, n), nullptr);
        const QByteArray index = fileBytes(store + QStringLiteral("/index.json"));
        const QByteArray part = fileBytes(store + QStringLiteral("/packets_00000.json"));
        QByteArray in(1, char(0));
        in += le16(index.size()) + index;
        in += le16(part.size()) + le16(part.size() >> 16) + part;
        seed("eth_store", n == 1 ? "one-frame" : "five-frames", in);
        // The same part under an index made by the harness (flags 1, count).
        QByteArray made(1, char(1));
        // There is no index file in this form: only the number of frames stands here, with two
        // zero bytes after it, and it has to match the frames in the part.
        made += le16(n) + le16(0);
        made += le16(part.size()) + le16(part.size() >> 16) + part;
        seed("eth_store", n == 1 ? "made-index-one" : "made-index-five", made);
    }
    // Two parts: the five frames split by a store written twice.
    EthPacketStore::write(store, QStringLiteral("k"), frames.mid(0, 2), nullptr);
    // This part must be read before the store is written again, since the second write uses the
    // same file name.
    const QByteArray first = fileBytes(store + QStringLiteral("/packets_00000.json"));
    EthPacketStore::write(store, QStringLiteral("k"), frames.mid(2), nullptr);
    QByteArray second = fileBytes(store + QStringLiteral("/packets_00000.json"));
    // The second store counts its parts from 0 as well, so its file is relabelled as part 1. The
    // search depends on the exact text, with no blank after the colon; if the writer changed that,
    // nothing would be replaced and both parts would be part 0.
    second.replace("\"part\":0", "\"part\":1");
    QByteArray two(1, char(1 | 2));
    // 2 frames in the first part and 3 in the second make the 5 given here.
    two += le16(5) + le16(0);
    two += le16(first.size()) + le16(first.size() >> 16) + first;
    two += le16(second.size()) + le16(second.size() >> 16) + second;
    seed("eth_store", "two-parts", two);
}

// The Ethernet data-folder files in fuzz_eth_data_files.cpp's layout: an
// endpoint list the merge wrote, with learned endpoints to merge again (one
// listed, one new), a missing list, and files at and past the depth bound.
void ethDataFiles()
{
    // Ten bytes for one endpoint: six of the node, two of the bus number, one of the index and one
    // of the type. The type is stored from 0, so code 2 becomes 1 and code 11 becomes 10; the
    // remainder keeps it below 13.
    auto learned = [](const char *node, int bus, int endpoint, int code) {
        return QByteArray::fromHex(node) + le16(bus) + QByteArray(1, char(endpoint)) + QByteArray(1, char((code - 1) % 13));
    };
    // The list has a length and the services run to the end of the input. Bit 0 of the flags says
    // the list is missing, and the number of endpoints starts at bit 1: 2 << 1 announces two. That
    // number has to match the endpoint bytes, or the rest is read from the wrong place.
    auto input = [](int flags, const QByteArray &endpoints, const QByteArray &list, const QByteArray &services) {
        return QByteArray(1, char(flags)) + endpoints + le16(list.size()) + list + services;
    };
    // The same node, bus, index and type as the first learned endpoint below, so that one is
    // already listed when the harness merges. The other, on bus 9, is new.
    RcpLearnedEndpoint first;
    first.node = QStringLiteral("001B210A4C5D");
    first.busId = 5;
    first.endpointIndex = 1;
    first.typeName = rcpEndpointTypeName(2);
    QByteArray list;
    // No earlier list is passed, so list is what the merge makes from this one endpoint.
    rcpMergeLearnedEndpoints(nullptr, {first}, list);
    // The ids come as hexadecimal text and as plain numbers: 32769 is 0x8001. The last service has
    // an id of 70000, too large for 16 bits, and no name.
    const QByteArray services = "{\"_comment\": [\"names\"], \"services\": [{\"id\": \"0x1234\", \"name\": \"DoorControl\", "
                                "\"category\": \"Body\", \"methods\": [{\"id\": \"0x0001\", \"name\": \"Lock\"}, "
                                "{\"id\": 32769, \"name\": \"DoorStateChanged\"}]}, {\"id\": 70000}]}";
    seed("eth_data_files", "listed-and-learned", input(2 << 1, learned("001b210a4c5d", 5, 1, 2) + learned("001b210a4c5d", 9, 2, 4), list, services));
    seed("eth_data_files", "missing-list", input(1 | (1 << 1), learned("0004a3112233", 12, 3, 11), QByteArray(), services));
    // The object itself is one level, so 31 arrays inside it reach 32 levels and the 32 arrays of
    // the next text reach 33, one more.
    const QByteArray at = "{\"endpoints\":[],\"x\":" + QByteArray(31, '[') + QByteArray(31, ']') + "}";
    const QByteArray past = "{\"services\":[],\"x\":" + QByteArray(32, '[') + QByteArray(32, ']') + "}";
    seed("eth_data_files", "at-and-past-the-depth-bound", input(1 << 1, learned("001b210a4c5d", 7, 4, 5), at, past));
}

// The demonstration sink's EDID: whole, block 0 alone, and cut short.
void dpauxEdid()
{
    // The two blocks are 128 bytes each. The first leading byte gives the number of blocks; the
    // cut seed still says 2 but holds 128 + 40 bytes, so the second block ends early.
    const auto b0 = simpa::DpAuxEdidBaseBlock();
    const auto b1 = simpa::DpAuxEdidCtaBlock();
    const QByteArray base(reinterpret_cast<const char *>(b0.data()), 128);
    const QByteArray cta(reinterpret_cast<const char *>(b1.data()), 128);
    seed("dpaux_edid", "base-and-cta", QByteArray("\x02\x01", 2) + base + cta);
    seed("dpaux_edid", "base-only", QByteArray("\x01\x01", 2) + base);
    seed("dpaux_edid", "cut-cta", QByteArray("\x02\x00", 2) + base + cta.left(40));
    // The blocks without their checksums (the harness makes them): base and
    // CTA, and base with three CTA blocks.
    seed("dpaux_edid_blocks", "base-and-cta", QByteArray(1, char(0x40 | 1)) + base.left(127) + cta.left(127));
    // The last byte of an EDID block is its checksum, so left(127) takes it off. The low bits of
    // the leading byte count the blocks after the base: 3 means 4 * 127 = 508 bytes of data. Whole
    // blocks here would shift each block after the first by a byte.
    seed("dpaux_edid_blocks", "base-and-three-cta",
         QByteArray(1, char(0x40 | 3)) + base.left(127) + cta.left(127) + cta.left(127) + cta.left(127));
}

// The demonstration sink's AUX traffic with every description on.
void dpauxCaptures()
{
    using namespace pa::modules::dpaux;
    QByteArray param, filter;
    moduleDefaults(DPAUXProtocolId, DPAUXParamBlobSize, DPAUXFilterBlobSize, &param, &filter);
    param[DPAUXParamField::ShowDetail] = 1;
    param[DPAUXParamField::HpdEnable] = 1;
    // The words of one item are in order, but items can overlap in time, so all of them are
    // collected with their times and sorted together. The sort is a stable one: words with the
    // same time keep the order in which they were made.
    std::vector<std::pair<uint64_t, uint32_t>> timed;
    for (const simpa::DpAuxItem &it : simpa::DpAuxScript(0, 1)) {
        auto w = simpa::DpAuxItemWords(it);
        timed.insert(timed.end(), w.begin(), w.end());
    }
    std::stable_sort(timed.begin(), timed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    simpa::WordClock clock(200000000);
    std::vector<uint32_t> words;
    for (const auto &t : timed) {
        // The clock adds the time words that lead up to t.first, so it has to be called before the
        // word itself and with rising times, which the sort has seen to.
        clock.advanceTo(t.first, words);
        words.push_back(t.second);
    }
    const QByteArray w = wordBytes(words);
    moduleSeed("dpaux_decoder", "demonstration", param, filter, '\x3F', w);
    QByteArray hide = filter;
    hide[DPAUXFilterField::Enabled] = 1;
    hide[DPAUXFilterField::HideDetail] = 1;
    // The first 6000 bytes are 1500 whole words.
    moduleSeed("dpaux_decoder", "first-part-filtered", param, hide, '\x07', w.left(6000));
}

// Oscilloscope answers as the simulator gives them, recorded in the order a
// device reads them (what fuzz/FuzzDsoTransport.h plays back).
class RecordingDsoTransport : public DsoStackV2::IDsoTransport
{
public:
    // Keeps references only: the scope and the record must outlive the transport and the session
    // that uses it.
    RecordingDsoTransport(dsosim::SimScope &scope, QByteArray &record) : m_scope(scope), m_record(record) {}
    // Ignores the address and the matcher and always succeeds. It asks for the identity itself, so
    // that answer is the first thing in the record, where the playback expects it.
    bool connect(const DsoStackV2::DsoResource &, const DsoStackV2::IIdnMatcher *) override
    {
        write("*IDN?");
        char buf[512];
        m_identity = QString::fromLatin1(buf, qMax(readReply(buf, sizeof buf), 0));
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    // Passes the command to the simulated instrument and queues its answer, if there is one.
    // Nothing is recorded here, because an answer that the device never reads must not show up in
    // the played-back stream.
    bool write(const char *command) override
    {
        std::string reply;
        if (m_scope.handle(command, reply)) {
            // A line feed is added only where it is missing; readReply needs it to know where the
            // answer ends. An empty answer becomes a bare line feed.
            if (reply.empty() || reply.back() != '\n')
                reply += '\n';
            m_pending.append(reply.data(), int(reply.size()));
        }
        return true;
    }
    // Takes bytes up to a line feed or until size - 1 are in the buffer, and ends the text with a
    // zero, so size must be at least 1. The line feed is recorded but not handed out: "10\n"
    // returns 2 and records 3 bytes. A longer line stays queued for the next call: with size 4,
    // "ABCDE\n" gives "ABC" and then "DE".
    int readReply(char *buffer, int size) override
    {
        int n = 0;
        while (m_pos < m_pending.size() && n < size - 1) {
            const char c = m_pending.at(m_pos++);
            m_record.append(c);
            if (c == '\n')
                break;
            buffer[n++] = c;
        }
        buffer[n] = 0;
        return n;
    }
    int query(const char *command, char *buffer, int size) override
    {
        write(command);
        return readReply(buffer, size);
    }
    // For binary blocks: a line feed is data here. It may return fewer bytes than asked for, and
    // -1 when nothing is queued. Both read functions move the same position, so text and block
    // reads can follow each other on one answer.
    int readBytes(char *buffer, int count) override
    {
        const int n = qMin(count, int(m_pending.size() - m_pos));
        if (n <= 0)
            return -1;
        std::memcpy(buffer, m_pending.constData() + m_pos, size_t(n));
        m_record.append(m_pending.constData() + m_pos, n);
        m_pos += n;
        return n;
    }
    QString resourceName() const override { return QStringLiteral("SEED::INSTR"); }
    QString identity() const override { return m_identity; }
    int state() const override { return 0; }
    QString errorText() const override { return QString(); }

private:
    dsosim::SimScope &m_scope;
    // Belongs to the caller and holds the bytes in the order the device took them, which can
    // differ from what the instrument sent if something was left unread.
    QByteArray &m_record;
    QByteArray m_pending;
    int m_pos = 0;
    bool m_open = false;
    QString m_identity;
};

// The session takes its device factory as a plain function, which cannot carry anything along, so
// the scope, the record and the brand reach it through these three. They point at locals of one
// loop round in dsoReplies and are set again in the next before a session is made.
dsosim::SimScope *g_seedScope = nullptr;
QByteArray *g_seedRecord = nullptr;
int g_seedBrand = 0;

// The number it is called with is not used; the brand comes from g_seedBrand. Each call makes a
// new device with a new recording transport on the same scope and record, so a second device would
// add its bytes to the same stream.
DsoStackV2::IDsoDevice *seedDevice(int)
{
    using namespace DsoStackV2;
    ScpiDsoDevice *d = nullptr;
    switch (g_seedBrand) {
    case BrandTektronix: d = new TekDsoDevice; break;
    case BrandKeysight: d = new KeysightDsoDevice(BrandKeysight); break;
    case BrandRohdeSchwarz: d = new RohdeHamegDsoDevice(BrandRohdeSchwarz); break;
    case BrandLeCroy: d = new LeCroyDsoDevice; break;
    default: d = new GwInstekDsoDevice; break;
    }
    d->setTransport(new RecordingDsoTransport(*g_seedScope, *g_seedRecord));
    return d;
}

void dsoReplies()
{
    using namespace DsoStackV2;
    const int brands[] = {BrandTektronix, BrandKeysight, BrandRohdeSchwarz, BrandLeCroy, BrandGwInstek};
    // The first byte of the seed is the place in this list, while the file name uses the brand
    // number, so the order of the list must stay as the harness has it.
    for (int b = 0; b < 5; ++b) {
        dsosim::ScopeOptions o;
        o.brand = brands[b];
        o.channels = 2;
        // 48 points on two channels keep the recorded stream short.
        o.recordLength = 48;
        o.autoTriggerMs = 0;
        dsosim::SimScope scope(o);
        QByteArray record;
        g_seedScope = &scope;
        g_seedRecord = &record;
        g_seedBrand = brands[b];
        {
            // The session lives in a block of its own, so it is gone, with anything it still reads
            // while closing, before the record is put into the seed.
            DsoStackSession session;
            session.setDeviceFactoryForTest(&seedDevice);
            DsoConnectParams p;
            p.brandId = brands[b];
            if (session.connect(p) && session.setupCapture(DsoCaptureSetup())) {
                // At most three polls: the session may report the capture earlier, and the bound
                // keeps a simulated scope that never triggers from holding up the run.
                for (int i = 0; i < 3 && !session.isCaptured(); ++i)
                    session.pollCapture(false);
                DsoChannelWaveform rec[2];
                session.readWaveform(rec, 2);
            }
        }
        QByteArray head;
        head.append(char(b));
        head.append(char(0));
        head.append(char(0x00));
        head.append(char(0x01));
        head.append(char(64));
        // The seed is written even if connecting or arming did not work; it then holds the answers
        // up to that point.
        seed("dso_replies", qPrintable(QStringLiteral("session_%1").arg(brands[b])), head + record);
    }
}

// The GW Instek driver's serial stream: what the simulated instrument of
// each family sends while the driver scans, arms and reads, in order.
class GwSeedLink : public DsoStackV2::GwDsoPort
{
public:
    // Borrows the scope and the record, like the transport above, but the queue of unread input
    // belongs to the link, so a newly opened port starts with nothing waiting.
    GwSeedLink(dsosim::SimScope &scope, QByteArray &record) : m_scope(scope), m_record(record) {}
    // Only port 1 opens, so a driver that tries several ports finds the instrument on this one.
    // The assignment is also the result.
    bool open(int port, int) override { return m_open = port == 1; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    // One write can hold several commands, so it is split at line feeds, and the pieces lose the
    // blanks and carriage returns at their ends. The empty piece after the last line feed is
    // skipped, since the simulator would otherwise be asked an empty command.
    bool write(const QByteArray &bytes) override
    {
        for (const QByteArray &line : bytes.split('\n')) {
            const QByteArray l = line.trimmed();
            std::string reply;
            if (!l.isEmpty() && m_scope.handle(l.toStdString(), reply))
                m_input += QByteArray::fromStdString(reply.empty() || reply.back() != '\n' ? reply + "\n" : reply);
        }
        return true;
    }
    // Goes on filling a buffer that already holds have bytes and returns the new total, not the
    // number added. It stops at max, when the answer is complete by the given rule, or when no
    // input is left, without waiting. With have = 2 and three more bytes to the end it returns 5
    // and records 3, so no byte is recorded twice.
    int read(char *out, int have, int max, ReadEnd end) override
    {
        int got = have;
        while (got < max && m_pos < m_input.size() && !DsoStackV2::gwReplyComplete(out, got, end))
            out[got++] = m_input.at(m_pos++);
        m_record.append(out + have, got - have);
        return got;
    }
    QString name() const override { return QStringLiteral("COM1"); }

private:
    dsosim::SimScope &m_scope;
    QByteArray &m_record;
    QByteArray m_input;
    int m_pos = 0;
    bool m_open = false;
};

void gwDsoReplies()
{
    using namespace DsoStackV2;
    struct Case {
        const char *model;
        int channels;
        int record;
        double rate;
    };
    const Case cases[] = {{"GDS-2204", 4, 40, 1e8}, {"GDS-1102A", 2, 4000, 25e6}, {"GDS-3254", 4, 48, 1e9}, {"GDS-2204E", 4, 48, 1e8}};
    for (const Case &c : cases) {
        dsosim::ScopeOptions o;
        o.brand = dsosim::GwInstek;
        o.modelLine = c.model;
        o.channels = c.channels;
        o.recordLength = c.record;
        o.sampleRate = c.rate;
        dsosim::SimScope scope(o);
        QByteArray record;
        {
            // The driver asks for ports through this function, and each link it gets writes to the
            // same record, so the stream stays in order over all the ports it tries. The block
            // ends the driver before the record is used.
            GwDso d([&]() -> std::unique_ptr<GwDsoPort> { return std::make_unique<GwSeedLink>(scope, record); });
            if (d.openAny() && d.armForStack(nullptr))
                d.readWaveforms();
        }
        // The seed starts with the model's place in the driver's own table, looked up here, so it
        // stays right if the table is reordered.
        const int row = gwMatchModel(c.model);
        QByteArray head;
        head.append(char(row));
        head.append(char(4));   // the identity from the stream
        head.append(char(0));
        seed("gw_dso_replies", c.model, head + record);
    }
}

void dsoFlows()
{
    using namespace DsoStackV2;
    for (int brand : {2, 3, 4, 6, 8}) {
        const QString path = g_tmp->filePath(QStringLiteral("flow.json"));
        QString error;
        DsoFlow f = builtinFlow(brand);
        // Gives the flows different channel numbers: brands 2, 3, 4, 6 and 8 get 2, 0, 1, 0 and 2.
        // A flow that the writer refuses is left out and the loop goes on.
        f.channels = brand % 3;
        if (!writeFlowFile(f, path, &error))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        seed("dso_flow", qPrintable(QStringLiteral("builtin_%1").arg(brand)), file.readAll());
    }
}

// The flow editor's query steps: a 10,000-byte block with line feeds in its
// data and then a short reply; a text line over three buffers; a block that
// breaks off.
void dsoFlowReplies()
{
    QByteArray data;
    // The data are the letters A to W with a line feed at the positions 5, 42, 79 and so on. A
    // reader that ends the block at a line feed would stop after five bytes.
    for (int i = 0; i < 10000; ++i)
        data += char(i % 37 == 5 ? '\n' : 'A' + i % 23);
    // In "#510000" the 5 says that five digits of length follow, and they are 10000, the number of
    // bytes made above. The short answer "1" after the block shows whether the reader stopped in
    // the right place.
    seed("dso_flow_replies", "block_then_short", QByteArray(1, char(1)) + "TEKTRONIX,MSO58\n#510000" + data + "\n1\n");
    seed("dso_flow_replies", "long_line", QByteArray(1, char(1)) + "ID\n" + QByteArray(10000, '7') + "\nOK\n");
    // Here four digits announce 4000 bytes and only 1000 follow, so the stream ends inside the
    // block.
    seed("dso_flow_replies", "broken_block", QByteArray(1, char(2)) + "ID\n:CURVE #44000" + data.left(1000));
}

// I3C trigger records: the default record on the port and a saved program
// with a CCC event, an HDR word and a packed ENTDAA answer; one stored event.
void i3cTriggerRecords()
{
    // The first byte says what follows: 0 a whole record, 1 a single stored event.
    auto put = [](const char *name, char kind, const QByteArray &bytes) {
        seed("i3c_trigger_records", name, QByteArray(1, kind) + bytes);
    };
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = 100000000;
    I2CFamily::DefaultRecord(*rec, true);
    rec->bytes()[345] |= 0x10;
    put("default-port", 0, QByteArray(reinterpret_cast<const char *>(rec->bytes()), kTrigRecordSize));
    {
        I3C_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.afTeError[2] = 1;
        clause.fCrcError = 1;
        clause.fTimingViolation = 1;
        clause.usTimingLimit[0] = 160;
        // 0xFC is the broadcast address 0x7E with the write bit, and the common command 0x20
        // enters HDR mode. The two data bytes form the HDR word 0x1234. The command's index is
        // given beside its value, so the two have to be changed together.
        I3C_TrigObj *e0 = clause.event(0);
        e0->ucFrameKind = 2;
        e0->ucAddrValue = 0xFC;
        e0->ucAddrMask = 0xFF;
        e0->ucCccValue = 0x20;
        e0->ucCccMask = 0xFF;
        e0->usCccIndex = 0x20;
        e0->aucDataValue[0] = 0x12;
        e0->aucDataValue[1] = 0x34;
        e0->aucDataMask[0] = e0->aucDataMask[1] = 0xFF;
        e0->ucTBits = 0x8;
        e0->ucTCareBits = 0xC;
        e0->fFixedOffset = 1;
        e0->ucOffset = 10;
        e0->setConfigured(true);
        I3C_TrigObj *e1 = clause.event(1);
        e1->ucFrameKind = 2;
        e1->ucAddrValue = 0xFC;
        e1->ucAddrMask = 0xFF;
        e1->ucCccValue = 0x07;
        e1->ucCccMask = 0xFF;
        e1->usCccIndex = 7;
        // The answer is packed without gaps, so it does not end on a byte: the masks FF FF FF F8
        // compare 3 * 8 + 5 = 29 bits. The low three bits of the last value are zero and are not
        // compared.
        const quint8 v[4] = {0xAA, 0x77, 0x33, 0xE8}, m[4] = {0xFF, 0xFF, 0xFF, 0xF8};
        std::memcpy(e1->aucDataValue, v, 4);
        std::memcpy(e1->aucDataMask, m, 4);
        e1->ucTBits = 0xC;
        e1->ucTCareBits = 0xE;
        e1->fEntdaaData = 1;
        e1->setConfigured(true);
        // Writes both events and the clause's switches into its record, so it has to come after
        // the last field is set and before the record is copied into the seed.
        clause.transferProtocol(true);
        put("program-hdr-entdaa", 0, QByteArray(reinterpret_cast<const char *>(clause.record().bytes()), kTrigRecordSize));
    }
    // A stored event comes in two parts, 18 and 128 bytes, one straight after the other; apart
    // from the bytes set below they are zero.
    QByteArray slot(18, 0), area(128, 0);
    slot[0] = char(0x02);
    slot[1] = char(0xFC);
    slot[2] = char(0x80);
    slot[4] = char(0xFF);
    slot[5] = char(0x80);
    area[17] = 1;   // usCccIndex 257
    area[119] = 1;  // enabled
    put("event-all-direct", 1, slot + area);
}

// SMBus and PMBus trigger records: a conversion default on the port and a
// saved program with events, PEC and Group Command.
void smbusTriggerRecords()
{
    auto put = [](const char *name, char family, const TRIG_RECORD &rec) {
        seed("smbus_trigger_records", name,
             QByteArray(1, family) + QByteArray(reinterpret_cast<const char *>(rec.bytes()), kTrigRecordSize));
    };
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = 50000000;
    I2CFamily::ConversionDefaultRecord(*rec, {0, 1}, true);
    rec->u32Flags |= kTrigFlagValid;
    // The same default record goes out under both family bytes, so each clause reads a record that
    // was not written for it alone.
    put("smbus-default-port", 0, *rec);
    put("pmbus-default-port", 1, *rec);
    {
        SMBus_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        SMBusEventChoice c;
        // The address is given as bits: 0001011 is 0x0B. In dataBits an X is a bit that is not
        // compared, so "0101XXXX" fits any byte from 0x50 to 0x5F.
        c.addrBits = "0001011";
        c.rw = 2;
        c.cmdAsValue = false;
        c.cmdListPos = 0x0A;
        c.dataBits[0] = "0101XXXX";
        c.fixedOffset = true;
        c.offset = 1;
        // The choice is turned into the event's own fields here. It has to come after
        // transferProtocol(false), which loads the record into the clause, and before
        // transferProtocol(true), which saves it.
        applySMBusChoice(clause.event(0), c);
        clause.fCheckPec = 1;
        clause.ucMainProtocol = 1;
        clause.fClkStretching = clause.fTimeoutCheck = 1;
        // 35000000 ns is 35 ms, the longest clock-low time of the SMBus specification.
        clause.iTimeoutNs = 35000000;
        clause.transferProtocol(true);
        put("smbus-event-pec", 0, clause.record());
    }
    {
        PMBus_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        PMBusEventChoice c;
        c.addrBits = "1011000";
        // 256 is the last list position that the harness accepts, one past the 256 plain command
        // codes. The extended command goes with it as bits: 00010010 is 0x12.
        c.cmdListPos = 256;
        c.extended = true;
        c.extBits = "00010010";
        c.extAck = 1;
        applyPMBusChoice(clause.event(3), c);
        clause.fCheckPec = clause.fGroupCommand = 1;
        clause.transferProtocol(true);
        put("pmbus-extended-group", 1, clause.record());
    }
}

// UART, Modbus, SPI, CAN and SENT trigger records: the defaults and a saved program.
void serialTriggerRecords()
{
    // The family byte selects the clause in the harness: 0 UART, 1 Modbus, 2 SPI, 3 CAN, 4
    // 10BASE-T1S and 8 SENT. A wrong one would still be read, but as another protocol's record.
    auto put = [](const char *name, char family, const TRIG_RECORD &rec) {
        seed("serial_trigger_records", name,
             QByteArray(1, family) + QByteArray(reinterpret_cast<const char *>(rec.bytes()), kTrigRecordSize));
    };
    auto rec = std::make_unique<TRIG_RECORD>();
    rec->u64SampleRate = 200000000;
    UartTrig::SetDefaultRecord(UartTrig::Kind::Uart, *rec, true);
    put("uart-default-port", 0, *rec);
    // One record is reused for all the protocols, so the sample rate is put in again before these
    // defaults are made.
    rec->u64SampleRate = 200000000;
    UartTrig::SetDefaultRecord(UartTrig::Kind::Modbus, *rec, false);
    put("modbus-default", 1, *rec);
    {
        UART_ClauseStruct clause(rec.get(), UartTrig::Kind::Uart);
        clause.transferProtocol(false);
        UART_TrigObj *e = clause.event(0);
        e->dataCount = 2;
        e->valueWords[0] = 't';
        e->valueWords[1] = '=';
        e->maskWords[0] = e->maskWords[1] = 0xFF;
        e->setConfigured(true);
        clause.baudRate = 115200;
        clause.transferProtocol(true);
        put("uart-event", 0, clause.record());
    }
    SpiTrig::SetDefaultRecord(*rec);
    put("spi-default", 2, *rec);
    {
        SPI_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        // The word size is set in the clause and again in the event. Value 0xABC and mask 0xFFF
        // use just these 12 bits.
        clause.wordSize = 12;
        SPI_TrigObj *e = clause.event(1);
        e->eventFlags = SpiTrig::Flag::FixedOffset | SpiTrig::Flag::Dual | 2;
        e->fixedOffset = 3;
        e->wordSize = 12;
        e->valueWords[0] = 0xABC;
        e->maskWords[0] = 0xFFF;
        e->setConfigured(true);
        clause.transferProtocol(true);
        put("spi-event", 2, clause.record());
    }
    rec->u64SampleRate = 200000000;
    CanTrig::SetDefaultRecord(*rec, true);
    put("can-default-port", 3, *rec);
    {
        CAN_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.canFd = true;
        clause.isoCrc = true;
        clause.dataRate = 2000000;
        clause.samplePoint = 75;
        CAN_TrigObj *e = clause.event(0);
        e->mode = CanTrig::Id29Data;
        // The mask 0x1FFFFFFF is the 29 bits of an extended identifier; 0x12345678 fits in them
        // and is not changed by it. Value and mask go through the same reordering, or the mask
        // would cover other bits than the value.
        e->idValue = CanTrig::ExtendedToSlotOrder(0x12345678 & 0x1FFFFFFF);
        e->idMask = CanTrig::ExtendedToSlotOrder(0x1FFFFFFF);
        e->dataValue[0] = 0xA5;
        e->dataMask[0] = 0xFF;
        e->dataOffset = 9;
        e->setConfigured(true);
        clause.transferProtocol(true);
        put("can-event", 3, clause.record());
    }
    rec->u64SampleRate = 1000000000;
    T1sTrig::SetDefaultRecord(*rec, true);
    put("t1s-default-port", 4, *rec);
    {
        rec->u64SampleRate = 200000000;
        XBaseT1S_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.portFlag = false;
        clause.setSignalChannel(0, 6);
        clause.simple[T1sTrig::FcsError] = true;
        XBaseT1S_TrigObj *e = clause.event(0);
        // EtherType 0x0800 is IPv4, high byte first. Both bytes are compared, since both masks are
        // set.
        e->etValue[0] = 0x08;
        e->etMask[0] = e->etMask[1] = 0xFF;
        e->dataType = T1sTrig::IPv4;
        // Offset 12 is where the source address stands in an IPv4 header, so the event looks for
        // an address that starts with 192.
        e->setDataOffset(12);
        e->offsetFlag = 1;
        e->dataValue[0] = 192;
        e->dataMask[0] = 0xFF;
        e->setConfigured(true);
        clause.transferProtocol(true);
        put("t1s-event", 4, clause.record());
    }
    rec->u64SampleRate = 200000000;
    SentTrig::SetDefaultRecord(*rec, 2);
    put("sent-default", 8, *rec);
    {
        SENT_ClauseStruct clause(rec.get());
        clause.transferProtocol(false);
        clause.format = SentTrig::Enhanced;
        clause.tickIndex = 2;
        clause.startEnhanced = true;
        SENT_TrigObj *e = clause.event(0);
        e->idValue = 0x12;
        e->idMask = 0xFF;
        e->dataValue = 0x000F;
        // The mask 0xF0FF leaves out the second hexadecimal digit, so 0x0A0F fits the value 0x000F
        // as well as 0x000F itself.
        e->dataMask = 0xF0FF;
        e->setConfigured(true);
        clause.transferProtocol(true);
        put("sent-enhanced-event", 8, clause.record());
    }
}

void ltpiCaptures()
{
    using namespace pa::modules::ltpi;
    PAModuleCtx ctx;
    SelectProtocol(&ctx, LTPIProtocolId);
    QByteArray param(LTPIParamBlobSize, '\0');
    PAGetParam(&ctx, param.data(), param.size());
    // The module has two tables, each with its own filter, so both are read while the context is
    // still open.
    QByteArray filter(LTPIFilterBlobSize, '\0'), filter2(LTPIFilterBlobSize, '\0');
    PAGetFilter(&ctx, filter.data(), filter.size(), 0);
    PAGetFilter(&ctx, filter2.data(), filter2.size(), 1);
    CloseModule(&ctx);
    // The first 30 ms of the demonstration link (training and traffic).
    sim::PaStreamConfig config;
    config.seed = 1;
    config.sampleRate = simpa::kLtpiSampleRate;
    std::vector<uint32_t> words;
    simpa::makeLtpiWordSource(config)->produce(30000000000ull, words);
    // Caps the traffic at 100000 words, 400000 bytes, before it is cut into windows.
    const QByteArray w(reinterpret_cast<const char *>(words.data()), int(qMin<size_t>(words.size(), 100000) * 4));
    auto head = [&](const QByteArray &p, const QByteArray &f, const QByteArray &f2) {
        return le16(p.size()) + p + le16(f.size()) + f + le16(f2.size()) + f2;
    };
    // Windows of 1,024 words (a seed stays small, so that one input stays
    // fast): the training at the start, then windows spread over the traffic
    // (the decoder finds the next comma in each).
    const int window = 4096;
    // The division rounds to whole windows, so each slice starts on a multiple of 4096 bytes and
    // never inside a word. With the full 400000 bytes the step is 12 windows: slice 1 starts at
    // 49152 and slice 7 at 344064. With fewer than 8 windows of data the step would be 0 and the
    // slices would all be the first one.
    auto slice = [&](int k) { return w.mid(k * (w.size() / 8 / window) * window, window); };
    seed("ltpi_decoder", "demonstration", head(param, filter, filter2) + QByteArray(1, '\x3F') + slice(0));
    for (int k = 1; k < 8; ++k)
        seed("ltpi_decoder", qPrintable(QStringLiteral("demonstration-%1").arg(k)),
             head(param, filter, filter2) + QByteArray(1, '\x3F') + slice(k));
    QByteArray perEvent = param;
    // The settings are changed in a copy, so that the seeds above and these use the same words and
    // differ only in how rows are made and filtered.
    PASetLE<qint32>(perEvent.data(), LTPIField::TunnelMode, 2);
    PASetLE<qint32>(perEvent.data(), LTPIField::FrameRowMode, 3);
    QByteArray hide = filter2;
    hide[LTPIFilterField::Enabled] = 1;
    hide[LTPIFilterField::Mode] = 0;
    seed("ltpi_decoder", "per-event-merged", head(perEvent, filter, hide) + QByteArray(1, '\x07') + slice(0));
    seed("ltpi_decoder", "per-event-merged-4", head(perEvent, filter, hide) + QByteArray(1, '\x07') + slice(4));
    seed("ltpi_vendor", "default", ltpiVendorDefaultText().toUtf8());
    // Lines that do not fit the format: letters where a number belongs, a falling range, bit
    // ranges inside byte ranges, empty names and a line of nothing but commas.
    seed("ltpi_vendor", "odd-lines", QByteArray("OP:zz,9..2,5,1,x,scale:::,\n*,0[9:1]..15[2],-1,-1,y,enum,=|1=|=2|0x10=a\n ,,,,,\n"));
}

void t1sCaptures()
{
    using namespace pa::modules::t1s;
    QByteArray param, filter;
    moduleDefaults(XBaseT1SProtocolId, XBaseT1SParamBlobSize, XBaseT1SFilterBlobSize, &param, &filter);
    // Two episodes of the demonstration link's Ethernet traffic at 200 MHz,
    // every fourth frame with a receive error and every third with a
    // delimiter error; the words cut into small seeds.
    sim::TrafficScenario scenario(1);
    sim::PaStreamConfig config;
    config.scenario = &scenario;
    config.sampleRate = 200000000;
    config.t1sReceiveErrorEvery = 4;
    config.t1sDelimiterErrorEvery = 3;
    std::vector<uint32_t> words;
    // The source reads the scenario through a pointer, so the scenario has to live at least as
    // long as this call.
    simpa::makeT1SWordSource(config)->produce(2 * sim::kEpisodePs, words);
    const QByteArray w = wordBytes(words);
    const int window = 4096;
    for (int k = 0; k < 4; ++k)
        moduleSeed("t1s_decoder", qPrintable(QStringLiteral("demonstration-%1").arg(k)), param, filter, '\x07',
                   w.mid(k * (w.size() / 4 / window) * window, window));
    // A display-filter expression that reads the payload, with the conditions on.
    QByteArray expression = filter;
    PASetLE<qint32>(expression.data(), T1SFilterField::Enabled, 1);
    // sizeof counts the closing zero, 30 bytes for 29 characters. Copying it ends the expression
    // inside the filter's text field, whatever the default held there.
    const char text[] = "ip and udp.length > 20 or arp";
    std::memcpy(expression.data() + T1SFilterField::Expression, text, sizeof text);
    expression[T1SFilterField::SourceOn] = 1;
    PASetLE<quint32>(expression.data(), T1SFilterField::SourceNot, 1);
    moduleSeed("t1s_decoder", "expression", param, expression, '\0', w.left(window));
}

// Page files of the newer modules (fuzz_pa_module_page): each module decodes
// a stretch of its demonstration traffic, and the page body with the
// module's settings and filters in its settings part is written as a page
// saves it; the seed's first byte names the module by its place in the
// harness's list (bit 7: the block form).
void paModulePages()
{
    using Factory = std::unique_ptr<sim::PaWordSource> (*)(const sim::PaStreamConfig &);
    // In the order of fuzzpages::kModules.
    const struct {
        // The loop below uses one index for this list and for kModules, so the two must have the
        // same order. A row in the wrong place would feed a module the words of another; a missing
        // last row would leave a null function to call.
        const char *name;
        Factory make;
    } sources[fuzzpages::kModuleCount] = {
        {"mctp-smbus", simpa::makeMctpSmbusWordSource}, {"mctp-i3c", simpa::makeMctpI3cWordSource},
        {"ltpi", simpa::makeLtpiWordSource},            {"usbpd", simpa::makeUsbPdWordSource},
        {"usb11", simpa::makeUsb11WordSource},          {"i2s", simpa::makeI2SWordSource},
        {"mdio", simpa::makeMdioWordSource},            {"dali", simpa::makeDaliWordSource},
        {"bissc", simpa::makeBisscWordSource},          {"pwm", simpa::makePwmWordSource},
        {"t1s", simpa::makeT1SWordSource},
    };
    for (int k = 0; k < fuzzpages::kModuleCount; ++k) {
        const qint32 id = fuzzpages::kModules[k];
        PAModuleCtx ctx;
        // The number of tables decides how many stores, filters and statistics the module gets. A
        // module with one table is given a null second store.
        const int tables = SelectProtocol(&ctx, id);
        PARowStore stores[2];
        QMutex locks[2];
        PASetSinks(&ctx, &stores[0], nullptr, 0, tables == 2 ? &stores[1] : nullptr);
        ctx.decoder->AttachStores(&locks[0], &locks[1], &stores[0], tables == 2 ? &stores[1] : nullptr);
        QByteArray param(4096, '\0');
        // The buffer is larger than needed and is cut to the size the module reports, so the blob
        // saved with the page has its true length.
        param.resize(PAGetParam(&ctx, param.data(), param.size()));
        sim::TrafficScenario scenario(1);
        sim::PaStreamConfig config;
        config.scenario = &scenario;
        config.key = config.protocolId = id;
        // The source must run at the rate the module's settings name, or the decoder would misread
        // the times. The check keeps the read of eight bytes inside the blob.
        if (param.size() >= PAParam::SampleRate + 8)
            config.sampleRate = PAGetLE<quint64>(param.constData(), PAParam::SampleRate);
        quint8 *fw = nullptr;
        // The length can be negative: for 10BASE-T1S that means no trigger is armed, and its
        // absolute value is still the size. The caller owns the block and frees it once it has
        // been copied into the source's settings.
        const qint32 n = PABuildFwParam(&ctx, &fw);
        if (fw)
            config.param.assign(fw, fw + qAbs(n));
        delete[] fw;
        std::vector<uint32_t> words;
        // (LTPI sends ten million words a second, DALI one frame in some milliseconds.)
        const uint64_t until = id == pa::modules::ltpi::LTPIProtocolId     ? 200000000ull
                               : id == pa::modules::dali::DALIProtocolId ? 100000000000ull
                                                                                     : sim::kEpisodePs;
        // LTPI gets 200 µs, at ten million words a second some 2000 words; DALI gets 100 ms so
        // that some frames are there at all; the rest get one episode.
        sources[k].make(config)->produce(until, words);
        const size_t most = 20000;   // words: a page of some hundred rows
        const qint32 bytes = qint32(qMin(words.size(), most) * 4);
        // At most 20000 words, 80000 bytes, are decoded. A second feed without any words follows,
        // and the rows are counted and saved only after it.
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(words.data()), bytes, 3);
        PAFeed(&ctx, nullptr, 0, 0);

        PAProtocolSettingsStore settings(&ctx, 1);
        settings.SetId(0, id);
        settings.SaveParam(id, param.constData(), param.size());
        PTC_STAT_LIST stats[2];
        PAPageBody body;
        body.settings = &settings;
        body.singleTable = tables == 1;
        body.tableCount = tables;
        for (int t = 0; t < tables; ++t) {
            QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
            // Cut to the size the module reports for this table. An empty filter is not saved, so
            // the page holds only the filters that exist.
            filter.resize(PAGetFilter(&ctx, filter.data(), filter.size(), t));
            if (!filter.isEmpty())
                settings.SaveFilter(id, filter.constData(), filter.size(), t);
            PABodyTable &b = body.tables[t];
            for (int c = 0; c < ColumnCount(&ctx, t); ++c) {
                b.titles << ColumnTitle(&ctx, c, t);
                b.kinds << ColumnKind(&ctx, c, t);
            }
            // At most 48 rows each (a seed stays small).
            if (stores[t].Count() > 48)
                stores[t].RemoveFromHead(stores[t].Count() - 48);
            // The body points at the stores, locks and statistics of this round, so it is built
            // anew for each module and saved before they go out of scope.
            b.store = &stores[t];
            b.lock = &locks[t];
            // The tree belongs to the module, so the page gets a copy, which is freed below. A
            // module without statistics leaves the list empty.
            if (PTC_STAT_LIST *tree = PAStatistics(&ctx, t))
                CopyStatTree(stats[t], *tree);
            b.stats = &stats[t];
        }
        for (PAResultListState &r : body.resultLists)
            r.present = true;
        for (bool blocks : {false, true}) {
            QByteArray out;
            cBinStream stream(&out, QIODevice::WriteOnly);
            stream.setBlockMode(blocks);
            PASaveBody(stream, body, false, -1, -1);
            stream.finish();
            seed("pa_module_page", qPrintable(QStringLiteral("%1%2").arg(QLatin1String(sources[k].name),
                                                                        blocks ? QStringLiteral("-blocks") : QString())),
                 QByteArray(1, char(k | (blocks ? 0x80 : 0))) + out);
        }
        // Both lists can be freed, since the second is simply empty for a module with one table.
        // The module is closed last, after the body that was written from it.
        FreeStatTree(stats[0]);
        FreeStatTree(stats[1]);
        CloseModule(&ctx);
    }
}

// Packet files for the capture-file chain: the demonstration link's frames
// as the instrument writes them to its reference PCAP, one seed per
// display-filter expression of the harness's first few.
void pcapChains()
{
    sim::TrafficScenario scenario(1);
    sim::PaStreamConfig config;
    config.scenario = &scenario;
    config.sampleRate = 200000000;
    const QString path = QDir(g_out).filePath(QStringLiteral("reference.pcap"));
    // The word source writes the packet file on the side. The words themselves are thrown away;
    // the source is a temporary that ends with its statement, so it is gone before the file is
    // read.
    config.t1sReferencePcap = path.toStdString();
    {
        std::vector<uint32_t> words;
        simpa::makeT1SWordSource(config)->produce(4 * sim::kEpisodePs, words);
    }
    QByteArray file = fileBytes(path);
    QFile::remove(path);
    // Whole records up to some 6 KB.
    int end = 24;
    // A PCAP file has 24 bytes of head and 16 in front of each record, with the stored length at
    // offset 8 of those. A first record of 60 bytes moves end from 24 to 100. The loop stops
    // before a record that would pass 6000 bytes or the end of the file, so end is always on a
    // record's edge.
    while (end + 16 <= file.size()) {
        const int n = int(PAGetLE<quint32>(file.constData(), end + 8));
        if (end + 16 + n > 6000 || end + 16 + n > file.size())
            break;
        end += 16 + n;
    }
    file.truncate(end);
    for (int k = 0; k < 4; ++k)
        seed("pcap_chain", qPrintable(QStringLiteral("reference-%1").arg(k)), QByteArray(1, char(k)) + file);
    // The same in the nanosecond form, byte-swapped.
    QByteArray swapped = file;
    // Turns the four bytes at an offset round, in place. Calling it twice on one field would undo
    // it.
    auto swap32 = [&](int at) { std::reverse(swapped.begin() + at, swapped.begin() + at + 4); };
    // The magic number of the nanosecond form. It is written low byte first and then turned round
    // with the other 32-bit fields of the head.
    PASetLE<quint32>(swapped.data(), 0, 0xA1B23C4Du);
    for (int at : {0, 8, 12, 16, 20})
        swap32(at);
    // The two version numbers are 16 bits wide, so each is turned round by itself.
    std::reverse(swapped.begin() + 4, swapped.begin() + 6);
    std::reverse(swapped.begin() + 6, swapped.begin() + 8);
    for (int at = 24; at + 16 <= swapped.size();) {
        // The length is read from the unswapped file, because swapped holds the turned bytes of
        // the records already done. The offsets are the same in both, since only header bytes
        // change and the packets stay as they are.
        const int n = int(PAGetLE<quint32>(file.constData(), at + 8));
        // Microseconds become nanoseconds, so 250 becomes 250000. This comes before the swap of
        // the four header fields, while the bytes are still in their usual order. The largest
        // value, 999999000, fits 32 bits.
        PASetLE<quint32>(swapped.data(), at + 4, PAGetLE<quint32>(file.constData(), at + 4) * 1000);
        for (int k = 0; k < 4; ++k)
            swap32(at + 4 * k);
        at += 16 + n;
    }
    seed("pcap_chain", "reference-nanoseconds-swapped", QByteArray(1, char(6)) + swapped);
}

void profibusCaptures()
{
    using namespace pa::modules::profibus;
    QByteArray param, filter;
    moduleDefaults(ProfiBusProtocolId, ProfiBusParamBlobSize, ProfiBusFilterBlobSize, &param, &filter);
    // Four bus cycles of the demonstration line at 500 kbit/s: every telegram
    // kind, a wrong FCS and an LEr that differs from LE.
    sim::PaStreamConfig config;
    config.seed = 1;
    config.sampleRate = 5000000;
    config.param.assign(ProfiBusFwParamSize, 0);
    // 10 samples for each bit: 5 MHz divided by 500 kbit/s. The sample rate and this byte have to
    // be changed together.
    config.param[109] = 10;
    std::vector<uint32_t> words;
    auto source = simpa::makeProfibusWordSource(config);
    // One bit at 500 kbit/s lasts 2000000 ps, so this is the length of four bus cycles in
    // picoseconds.
    source->produce(4 * simpa::ProfibusCycleBits() * 2000000ull, words);
    const QByteArray w = wordBytes(words);
    moduleSeed("profibus_decoder", "demo-cycles", param, filter, '\x05', w);
    // Hide SD2 telegrams, keep only SD1 ones.
    filter[ProfiBusFilterField::Enabled] = 1;
    // Two conditions at once: the first hides one kind of telegram, and the "not" form hides what
    // is not of its kind. They are bytes in one array, indexed by condition.
    filter[ProfiBusFilterField::Conditions + CondSD2] = 1;
    filter[ProfiBusFilterField::Conditions + CondNotSD1] = 1;
    moduleSeed("profibus_decoder", "sd2-hidden", param, filter, '\0', w.left(4000));
}

void profibusTriggerRecords()
{
    using namespace ProfibusTrig;
    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->u64SampleRate = 200000000;
    SetDefaultRecord(*rec, false);
    auto bytesOf = [](const TRIG_RECORD &r) { return QByteArray(reinterpret_cast<const char *>(r.bytes()), sizeof(TRIG_RECORD)); };
    seed("profibus_trigger_records", "default", bytesOf(*rec));
    // Saved: 500 kbit/s on the port, check-sum and parity errors, an SD2 event.
    ProfiBus_ClauseStruct clause(rec.get());
    clause.dataRate = 500000;
    clause.usePort = true;
    clause.simpleTrigBits = Simple::ChksumError | Simple::EndOfFrame;
    clause.lineOptionBits = Line::ParityError | Line::OddParity;
    ProfiBus_TrigObj *e = clause.event(1);
    e->frameKind = 1;
    // 0x68 is the start delimiter of an SD2 telegram. In the header mask the third byte from the
    // right of 0xFF00FFFF is... compared only where bits are set, so the byte with mask 00 may
    // hold anything.
    e->sdCode = 0x68;
    e->headerCount = 5;
    e->headerValues = 0x3C000102ull;
    e->headerMasks = 0xFF00FFFFull;
    e->dataCount = 1;
    e->dataValues[0] = 0xA5;
    e->dataMasks[0] = 0xFF;
    e->setConfigured(true);
    // The event is stored into the clause's own record first and the clause's settings after it;
    // both have to be in before the record is copied into the seed.
    e->transfer(true, &clause.record());
    clause.transferProtocol(true);
    seed("profibus_trigger_records", "saved-sd2", bytesOf(clause.record()));
}

void linCaptures()
{
    using namespace pa::modules::lin;
    QByteArray param, filter;
    moduleDefaults(LINProtocolId, LINParamBlobSize, LINFilterBlobSize, &param, &filter);
    // Sixteen episodes of the demonstration cluster at 19200 bit/s, LIN 2.x
    // with the enhanced checksum: every fault of its cycle.
    sim::TrafficScenario scenario(1);
    sim::PaStreamConfig config;
    config.scenario = &scenario;
    config.sampleRate = 1000000;
    config.param.assign(LINFwParamSize, 0);
    config.param[0] = 1;
    config.param[110] = 0x7E;
    // 1 MHz divided by 19200 bit/s is 52.08, so 52 samples for each bit.
    config.param[111] = 52;
    std::vector<uint32_t> words;
    auto source = simpa::makeLinWordSource(config);
    source->produce(16 * sim::kEpisodePs, words);
    const QByteArray w = wordBytes(words);
    moduleSeed("lin_decoder", "demo-2x", param, filter, '\x05', w);
    // LIN 1.3 settings on the same words; identifier 3A hidden.
    PASetLE<qint32>(param.data(), LINParamField::Version, LINVersion13);
    filter[LINFilterField::Enabled] = 1;
    filter[LINFilterField::IdOn] = 1;
    PASetLE<qint32>(filter.data(), LINFilterField::IdValue, 0x3A);
    moduleSeed("lin_decoder", "lin13-id-hidden", param, filter, '\0', w.left(6000));

    auto rec = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(rec.get()), 0, sizeof(TRIG_RECORD));
    rec->u64SampleRate = 200000000;
    LinTrig::SetDefaultRecord(*rec);
    auto bytes = [](const TRIG_RECORD &r) { return QByteArray(reinterpret_cast<const char *>(r.bytes()), sizeof(TRIG_RECORD)); };
    seed("lin_trigger_records", "default", bytes(*rec));
    LIN_ClauseStruct clause(rec.get());
    clause.transferProtocol(false);
    clause.bitRate = 19200;
    clause.lin2x = clause.enhanced = true;
    clause.errors = LinTrig::ChecksumError;
    // The identifier with its two parity bits: for 0x3A, P0 is 0 and P1 is 1, which adds 0x80 and
    // gives 0xBA. It is the same identifier that the decoder's filter above hides.
    clause.event(0)->idByte = 0xBA;
    clause.event(0)->idMask = 0xFF;
    clause.event(0)->dataLength = 2;
    clause.event(0)->data[0] = 0x41;
    clause.event(0)->dataMask[0] = 0xFF;
    clause.event(0)->setConfigured(true);
    clause.transferProtocol(true);
    clause.event(0)->transfer(true, &clause.record());
    seed("lin_trigger_records", "event", bytes(clause.record()));
    // A copy, in which only the bit rate is patched, to 300 bit/s, straight in the record. This
    // goes past the clause, so the harness gets a record with a rate that the clause did not save.
    TRIG_RECORD slow = clause.record();
    trigWriteU32(slow, LinTrig::Rec::BitRate, 300);
    seed("lin_trigger_records", "too-slow", bytes(slow));
}

void mctpCaptures()
{
    using namespace pa::modules::mctp;
    // Event words of a short bus: START, bytes with their T bits, STOP.
    std::vector<uint32_t> w;
    // Appends a time word and one event. A negative byte means that the event carries none, as
    // with a bare start or stop.
    auto ev = [&](bool start, bool sr, bool stop, int byte, int tbit) {
        simpa::I3cEventSpec e;
        e.start = start;
        e.restart = sr;
        e.stop = stop;
        e.byte = byte >= 0;
        e.data = quint8(byte < 0 ? 0 : byte);
        e.tbit = quint8(tbit);
        w.push_back(simpa::EncodeTimeWord(40));
        w.push_back(simpa::EncodeI3cEvent(e));
    };
    auto transfer = [&](std::vector<int> bytes) {
        ev(true, false, false, -1, 0);
        // The T bit gives odd parity: a byte with an even number of ones gets 1, so 0x0F gets 1
        // and 0x01 gets 0.
        for (int b : bytes)
            ev(false, false, false, b, (__builtin_popcount(unsigned(b)) & 1) ? 0 : 1);
        ev(false, false, true, -1, 0);
    };
    // A complete packet in SMBus framing: address, command 0x0F, the count 9, then nine bytes from
    // the source address 0x21 on, and the PEC. In the MCTP header 0xC8 has both the start and the
    // end bit of a message set. If bytes are added, the count has to follow.
    transfer({0x40, 0x0F, 0x09, 0x21, 0x01, 0x08, 0x09, 0xC8, 0x01, 0x02, 0x03, 0x04, 0xEF});
    // The next two packets are one message: 0x88 has only the start bit with sequence 0, and 0x58
    // only the end bit with sequence 1. Both have the same addresses and tag, which is what lets
    // them be joined.
    transfer({0x40, 0x0F, 0x09, 0x21, 0x01, 0x08, 0x09, 0x88, 0x01, 0x80, 0x02, 0x11, 0x00});
    transfer({0x40, 0x0F, 0x06, 0x21, 0x01, 0x08, 0x09, 0x58, 0x05, 0x00});
    // ENTDAA of one MCTP device, then a private write to it and a direct GETPID.
    ev(true, false, false, -1, 0);
    ev(false, false, false, 0xFC, 0);
    ev(false, false, false, 0x07, 0);
    ev(false, true, false, -1, 0);
    ev(false, false, false, 0xFD, 0);
    // The device answers with eight bytes: six of its 48-bit ID, then 0x13 and 0xE6, its two
    // characteristics bytes. They come after 0xFD, the broadcast address with the read bit.
    for (int b : {0x02, 0x35, 0x09, 0x1A, 0x2B, 0x3C, 0x13, 0xE6})
        ev(false, false, false, b, 0);
    ev(false, false, true, -1, 0);
    // A private write to address 0x50. On I3C the MCTP header follows the address directly,
    // without the command, count and source address that the SMBus form has.
    transfer({0xA0, 0x01, 0x08, 0x09, 0xC8, 0x00, 0x80, 0x02, 0x5A});
    ev(true, false, false, -1, 0);
    ev(false, false, false, 0xFC, 0);
    // 0x8D has its top bit set, which makes it a direct command: the device is addressed after a
    // repeated start, with 0xA1 for reading at 0x50, and sends six bytes.
    ev(false, false, false, 0x8D, 0);
    ev(false, true, false, -1, 0);
    ev(false, false, false, 0xA1, 0);
    for (int b : {1, 2, 3, 4, 5, 6})
        ev(false, false, false, b, 0);
    ev(false, false, true, -1, 0);
    const QByteArray words(reinterpret_cast<const char *>(w.data()), int(w.size() * 4));
    // The same words go to both forms of the module, so each one also sees traffic in the other's
    // framing.
    for (int variant = 0; variant < 2; ++variant) {
        PAModuleCtx ctx;
        SelectProtocol(&ctx, variant ? MctpOverI3cId : MctpOverI2cId);
        auto *param = static_cast<cMCTPParam *>(ctx.param);
        param->SetEndpointBit(0x20, true);
        QByteArray blob(MctpParamBlobSize, '\0');
        PAGetParam(&ctx, blob.data(), blob.size());
        QByteArray filter(MctpFilterBlobSize, '\0'), filter2(MctpFilterBlobSize, '\0');
        PAGetFilter(&ctx, filter.data(), filter.size(), 0);
        PAGetFilter(&ctx, filter2.data(), filter2.size(), 1);
        // Only the second table's filter is switched on, with one entry; the first table's stays
        // at its defaults.
        filter2[MctpFilterField::Enabled] = 1;
        filter2[MctpFilterField::Show] = 1;
        filter2[MctpFilterField::Count] = 1;
        filter2[MctpFilterField::First] = 2;
        CloseModule(&ctx);
        seed("mctp_decoder", variant ? "i3c" : "smbus",
             QByteArray(1, char(variant)) + le16(blob.size()) + blob + le16(filter.size()) + filter +
                 le16(filter2.size()) + filter2 + QByteArray(1, '\x07') + words);
    }
    seed("mctp_files", "default-oem", MctpDefaultOemText());
    seed("mctp_files", "address-map", QByteArray("0x10,Control\n0x20,PLDM\n 1d , StaticI2C\n0x80,PLDM\n0x7E,Reserved\n"
                                                "VPCI:0x8086, Flags, 2, 4, 4, LE\nviana:*,Cmd,0x4,0,8\n"));
}

// The NC-SI, Ethernet, CXL and vendor-defined bodies of the demonstration bus's
// first cycle and the CXL commands of its tenth, each behind its decoder
// selector and the message view's offset 1.
void mctpNetBodies()
{
    // Counts the seeds written, not the messages, and is part of each name, so two messages of one
    // type do not overwrite each other.
    int n = 0;
    std::vector<simpa::MctpTrafficMessage> messages = simpa::MctpNetworkTraffic(0);
    // The argument counts cycles from 0, so 9 is the tenth. Only its messages of types 0x07 and
    // 0x08 are added to those of the first cycle.
    for (const simpa::MctpTrafficMessage &m : simpa::MctpNetworkTraffic(9))
        if (m.type == 0x07 || m.type == 0x08)
            messages.push_back(m);
    for (const simpa::MctpTrafficMessage &m : messages) {
        int which = -1;
        switch (m.type) {
        case 0x02: which = 0; break;
        case 0x03: which = 1; break;
        case 0x07: which = 2; break;
        case 0x08: which = 3; break;
        case 0x7E: which = 4; break;
        case 0x7F: which = 5; break;
        // continue goes on with the next message of the loop, so a type without a decoder gives no
        // seed, and which is never -1 below this switch.
        default: continue;
        }
        const QByteArray body(reinterpret_cast<const char *>(m.body.data()), int(m.body.size()));
        seed("mctp_net_decoders", qPrintable(QStringLiteral("type%1-%2").arg(m.type, 2, 16, QLatin1Char('0')).arg(n++)),
             QByteArray(1, char(which)) + QByteArray(1, char(1)) + body);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The folder is the one argument; without it nothing is written and the status is 2, while a
    // failure in writing gives 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;
    // Must be set before the first group runs, since several of them take their file paths from
    // it. tmp removes the scratch folder when main returns.
    g_tmp = &tmp;
    // The registrations come before any group, because the captures select their modules by id.
    pa::modules::i2c::registerModule();
    pa::modules::uart::registerModule();
    pa::modules::spi::registerModule();
    pa::modules::can::registerModule();
    pa::modules::modbus::registerModule();
    pa::modules::hid_i2c::registerModule();
    pa::modules::smbus::registerModule();
    pa::modules::pmbus::registerModule();
    pa::modules::i3c::registerModule();
    pa::modules::dpaux::registerModule();
    pa::modules::ltpi::registerModule();
    pa::modules::profibus::registerModule();
    pa::modules::lin::registerModule();
    pa::modules::mctp::registerModule();
    // Also needed by the I2S, MDIO, BiSS-C, PWM and 10BASE-T1S captures below: their modules have
    // no registration call of their own in this function.
    fuzzpages::registerModules();
    keyFiles();
    binStreams();
    captureFiles();
    waveformBlocks();
    settingsStores();
    paFileBodies();
    chartSections();
    i2cCaptures();
    hidCaptures();
    smbusCaptures();
    pmbusCaptures();
    i3cCaptures();
    uartCaptures();
    spiCaptures();
    i2sMdioCaptures();
    canCaptures();
    bisscAndPwmCaptures();
    modbusCaptures();
    ltpiCaptures();
    t1sCaptures();
    paModulePages();
    pcapChains();
    profibusCaptures();
    profibusTriggerRecords();
    linCaptures();
    mctpCaptures();
    mctpNetBodies();
    laFrames();
    triggerArrays();
    valueTexts();
    triggerJson();
    decodeResults();
    remoteFrames();
    remoteCommands();
    remoteParams();
    paSettingsJson();
    laConfig();
    laReports();
    loggerRecordings();
    mediaCaches();
    ethStores();
    ethDataFiles();
    dpauxEdid();
    dpauxCaptures();
    dsoReplies();
    gwDsoReplies();
    dsoFlows();
    dsoFlowReplies();
    serialTriggerRecords();
    smbusTriggerRecords();
    i3cTriggerRecords();
    return 0;
}
