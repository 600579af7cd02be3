// What the logic-analyzer reports read from outside: a selector byte, then
//   0: the measurement report's settings block and its user-info block (typed
//      stream); what was read is written again and reads back the same rows;
//   1: the customised report's column list (a 32-bit little-endian version,
//      then the stream form); read back after writing it again;
//   2: a search condition from the user (kind byte, flags byte, separator,
//      column-mask byte, then the text); compiled, checked and run over a
//      small report table, forward and backward;
//   3: a decoder's report data block (the rest, NUL added) merged into a
//      customised report with a signal column; every cell is read.
// (bit 7 of the selector: block mode of the stream, cases 0 and 1.)

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "la/report/AdvSearch.h"
#include "la/report/LaCustRpt.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/LaMeasReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QAbstractTableModel>

#include <cstring>

namespace {

class Table : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 4; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        static const char *const cells[4][3] = {{"0ns", "1F", "abc"}, {"5ns", "", " "}, {"9ns", "20", "a,b"}, {"12ns", "x", "ABC"}};
        if (role != Qt::DisplayRole || !i.isValid() || !*cells[i.row()][i.column()])
            return QVariant();
        return QString::fromLatin1(cells[i.row()][i.column()]);
    }
};

void measurement(QByteArray bytes, bool blocks)
{
    cBinStream s(&bytes, QIODevice::ReadOnly);
    s.setBlockMode(blocks);
    LaMeasReport r;
    if (!r.loadSettings(s))
        return;
    if (r.lastSettingsTag() == LaMeasReport::TagCurrent)
        r.loadUserInfo(s);
    for (int row = 0; row < r.rowCount(); ++row)
        for (int c = 0; c < r.columnCount(); ++c)
            r.index(row, c).data(Qt::DisplayRole);
    QByteArray again;
    {
        cBinStream out(&again, QIODevice::WriteOnly);
        r.saveSettings(out);
        out.finish();
    }
    cBinStream back(&again, QIODevice::ReadOnly);
    LaMeasReport t;
    FUZZ_CHECK(t.loadSettings(back) && t.loadUserInfo(back));
    FUZZ_CHECK(t.measRowCount() == r.measRowCount());
    for (int i = 0; i < r.measRowCount(); ++i)
        FUZZ_CHECK(std::memcmp(&t.item(i), &r.item(i), kLaMeasItemDefinitionBytes) == 0 && t.userInfo(i) == r.userInfo(i));
}

void columns(FuzzInput &in, bool blocks)
{
    const int version = int(in.u32());
    QByteArray bytes = in.rest();
    cBinStream s(&bytes, QIODevice::ReadOnly);
    s.setBlockMode(blocks);
    LaCustomizeRptHandler h;
    if (!h.loadColumns(s, version))
        return;
    QByteArray again;
    {
        cBinStream out(&again, QIODevice::WriteOnly);
        h.saveColumns(out);
        out.finish();
    }
    cBinStream back(&again, QIODevice::ReadOnly);
    LaCustomizeRptHandler g;
    FUZZ_CHECK(g.loadColumns(back, LaCustomizeRptHandler::kWidthVersion));
    FUZZ_CHECK(g.columns().size() == h.columns().size() && g.savedWidths() == h.savedWidths());
    h.columnWidthArray();
}

void search(FuzzInput &in)
{
    SEARCH_COND c;
    c.kind = in.u8() % 8;
    c.flags = in.u8() | (int(in.u8() % 4) << 8);
    c.separator = char(in.u8());
    c.columnMask = in.u8();
    const QByteArray text = in.take(63);
    std::memcpy(c.text, text.constData(), size_t(text.size()));
    SEARCH_COND_CREATE_HELPER::patternError(c);
    Table t;
    std::atomic<bool> stop{false}, complete{true};
    for (int k = 0; k < 4; ++k) {
        AdvSearchThread th(&stop, &complete, &t, k % 2 ? 4 : -1, k % 2 ? 3 : -1, k == 0);
        th.setup(c, k % 2, false);
        th.search(k >= 2);
        for (const SEARCH_HIT &h : th.takeHits())
            FUZZ_CHECK(h.row >= 0 && h.row < 4 && h.column >= 0 && h.column < 3);
    }
}

void customised(QByteArray block)
{
    block.append('\0');
    LaCustRptDecoderCursor cur;
    cur.attach(block.constData());
    for (int rows = 0; rows < 64 && !cur.atEnd(); ++rows) {
        cur.rowTime();
        QColor a, b;
        for (int k = 0; k < 6; ++k) {
            cur.cellText(k);
            cur.currentCellColours(k, &a, &b);
        }
        cur.advance();
    }
    WFM_LIST store;
    store.resetToRam();
    const quint8 s0[2] = {0, 0}, s1[2] = {1, 0};
    store.append(0, s0, 2);
    store.append(7000, s1, 2);
    CHINFO labels[2];
    std::memset(static_cast<void *>(labels), 0, sizeof(labels));
    const qint32 ch[] = {0};
    labels[0].setName("D0");
    labels[0].setChannels(ch, 1);
    labels[1].setName("DEC");
    labels[1].iLabelType = kLaRowProtocol;
    std::strcpy(labels[1].szDecodeName, "X");
    LaCustRptSource src;
    src.store = &store;
    src.labels = labels;
    src.labelCount = 2;
    src.decode = [&](int) {
        LaCustRptSource::Decoded d;
        d.prepared = true;
        d.data = block.constData();
        d.periodPs = 1000;
        return d;
    };
    QList<LaCustRptColumn> cols{LaCustomizeRptHandler::makeColumn("D0", "", "D0", true, 0)};
    for (const QString &f : cur.headerNames().mid(0, 4))
        cols << LaCustomizeRptHandler::makeColumn("DEC", "X", f, false, cols.size());
    const LaCustRptResult r = buildCustomReport(cols, src, nullptr, nullptr);
    FUZZ_CHECK(r.block.endsWith('\0'));
    labels[0].clear();
    labels[1].clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.u8();
    switch (selector & 0x7F) {
    case 0: measurement(in.rest(), selector & 0x80); break;
    case 1: columns(in, selector & 0x80); break;
    case 2: search(in); break;
    case 3: customised(in.rest()); break;
    default: break;
    }
    return 0;
}
