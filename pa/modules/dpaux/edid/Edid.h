#pragma once
// EDID decoding for the DP AUX module: up to 16 blocks of 128 bytes (the
// base block of E-EDID 1.0 .. 1.4, including the SPWG notebook-panel
// layout, and CTA-861 extension blocks) turned into rows of three texts
// (byte offset, label, value), grouped into items with their continuation
// rows. Every problem becomes a row; nothing is read past the bytes given.

#include <QList>
#include <QString>

#include <vector>

namespace pa::modules::dpaux {

struct EdidRow {
    QString offset;   // "0x%02X" of the byte offset in the block, empty for a continuation row
    QString label;
    QString value;
};

class cEdidRowSink {
public:
    virtual ~cEdidRowSink() = default;
    virtual void addRow(const char *offset, const char *label, const char *value) = 0;
    // The start of a block's rows (they start a group).
    virtual void newGroup() {}
};

struct EdidImage {
    int bytes[2048] = {};       // block k at 128k .. 128k + 127, one byte per int
    int blockCount = 1;         // below 1 as 1, above 16 as 16
    int block0Valid = 1;        // the extension count of block 0 applies only when set
    QList<QList<EdidRow>> groups;
};

// Groups its rows: a row with an offset, the first row and the first after
// a new-group mark start a group.
class cEdidListSink : public cEdidRowSink {
public:
    explicit cEdidListSink(QList<QList<EdidRow>> *groups) : m_groups(groups) {}
    void addRow(const char *offset, const char *label, const char *value) override;
    void newGroup() override { m_newGroup = true; }

private:
    QList<QList<EdidRow>> *m_groups;
    bool m_newGroup = true;
};

struct EdidTiming {
    int hActive = 0, vActive = 0;   // vActive: the frame's lines
    int aspectW = 0, aspectH = 0;
    int pixelClockKHz = 0;
    bool interlaced = false;
    int hFront = 0, hSync = 0, hBack = 0, hBorder = 0;
    int vFront = 0, vSync = 0, vBack = 0, vBorder = 0;
    bool hSyncPositive = false, vSyncPositive = false, digitalComposite = false;
    int imageWidthMm = 0, imageHeightMm = 0;
    bool oddFieldCorrectionOff = false;
};

// The block walk: replaces the image's groups.
void EdidDecode(EdidImage &image);
// The rows of the blocks from `fromBlock` on as EdidDecode makes them, into
// `sink` (newGroup before each block's rows); the blocks before it give only
// what the later ones' rows take from them (the extension count, the DTD numbers).
void EdidDecodeFrom(const EdidImage &image, int fromBlock, cEdidRowSink &sink);
// Runs EdidDecode when *cursor is 0, then copies group *cursor to *out and
// answers the next cursor; -1 for a null out, a negative cursor or past the last group.
int EdidNextGroup(EdidImage &image, QList<EdidRow> *out, int *cursor);
void EdidDecodeBaseBlock(const unsigned char block[128], cEdidRowSink &sink);
int EdidCountDtds(const unsigned char block[128], int blockNumber);
void EdidDecodeCtaBlock(const unsigned char block[128], int dtdNumberBase, cEdidRowSink &sink);
// False (the timing unset) when the pixel clock is below 10 MHz; the sync text goes to syncText.
bool EdidParseDtd(const unsigned char dtd[18], EdidTiming &out, std::string *syncText);
// "%dx%d%s %s Hz %d:%d %.3f kHz %.6f MHz%s%s%s" of a timing.
std::string EdidDescribeTiming(const EdidTiming &t, const std::string &extra);
// The timing of a VIC of the CTA-861 video format table; false for a VIC it lacks.
bool CtaVicTiming(int vic, EdidTiming &out);

} // namespace pa::modules::dpaux
