/* Binary interface between the logic-analyzer page and its decoder plug-ins.
 *
 * A decoder is a shared library ("*.so") in the "plugin/x64" folder below the
 * program's own folder. The host looks its entry points up by name (C linkage,
 * the platform's C calling convention) and passes every record below by
 * pointer. All records have fixed layouts, little-endian, checked at compile
 * time; booleans are one byte (0 = false).
 *
 * Objects that cross the boundary in the plug-in-to-host direction (drawing
 * items and their pens) carry an explicit destroy entry as their first word:
 * the host releases an object only by calling that entry with the object (a
 * pen first, then the item that holds it).
 *
 * Everything a plug-in hands back is checked by the host before use: result
 * counts against the declared array length, drawing lists against
 * LA_DRAW_MAX_ITEMS, text lengths against their buffers and sample indices
 * against the capture. A plug-in that breaks these rules gets an error on its
 * decode row. */
#ifndef PELLUCAST_LA_DECODER_PLUGIN_H
#define PELLUCAST_LA_DECODER_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define LA_STATIC_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define LA_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

LA_STATIC_ASSERT(sizeof(void *) == 8, "64-bit platforms only");

/* ---- Host callbacks placed in the context ------------------------------ */

/* File-mode sample access: copies the stored sample valid at `index` (at most
 * 16 bytes) into `out16`; answers the index of the next stored sample, or -1
 * for the last one (and beyond the capture: first 8 bytes zeroed, -1). */
typedef int64_t (*LaSampleAccessFn)(uint64_t index, void *out16, uint64_t unused1, uint64_t unused2);
/* File-mode change search (may be NULL: walk with the sample access): the
 * first sample index after `index` whose sample, as the sample access copies
 * it, differs from the sample at `index` on `mask` (bit n: channel n of the
 * first 8 bytes); copies that sample into `out16`. -1 when there is none, or
 * when `index` lies beyond the last stored timestamp. A decoder waiting for
 * one channel passes over the changes of its others without reading them. */
typedef int64_t (*LaNextChangeFn)(uint64_t index, uint64_t mask, void *out16);
/* True when no decode runs or the capture is empty. */
typedef uint8_t (*LaNoDataFn)(void);
/* Appends report bytes to the decode's report file; (NULL, 0) ends it. */
typedef uint8_t (*LaStreamOutputFn)(const void *data, int32_t length);
/* Live sample access: waits for the stream to reach `index`; the last stored
 * sample answers its own index + 1; -1 when stopped. */
typedef int64_t (*LaLiveSampleAccessFn)(void *owner, uint64_t index, void *out16);
/* One live report row; timestamp -1 (all bits set) is the header line. */
typedef uint8_t (*LaTextSinkFn)(void *owner, int64_t timestamp, const char *text, int32_t length);

/* ---- Information block (176 bytes) ------------------------------------- */

#define LA_PLUGIN_FLAG_COLOUR_TABLE 0x00000080u /* report data begins with a colour table */
#define LA_PLUGIN_FLAG_STREAM 0x40000000u       /* report data through the stream callback */

typedef struct LaDecoderPluginInfo {
    uint32_t cleared;            /*   0 zeroed by the host */
    uint32_t reserved0;          /*   4 */
    uint32_t flags;              /*   8 LA_PLUGIN_FLAG_* */
    uint32_t inputCount;         /*  12 decoder inputs (channels) */
    uint32_t reserved1;          /*  16 */
    char name[32];               /*  20 plug-in name, NUL-terminated, at most 31 characters */
    uint32_t reserved2;          /*  52 */
    const int32_t *columnHints;  /*  56 report column size hints, may be NULL */
    uint8_t reserved3[112];      /*  64 */
} LaDecoderPluginInfo;

/* ---- Decoder context and settings record (1952 bytes) ------------------ */

#define LA_CONTEXT_SIZE 1952u
#define LA_OPTION_GROUP 0x00000002u    /* DataConv gets a group pointer */
#define LA_OPTION_VIEW 0x00000004u     /* an option the waveform view tests */
#define LA_OPTION_REPORT 0x00000400u   /* the text is wanted for a report */
#define LA_OPTION_KEEP 0x00008000u     /* copied into the handler after each decode */
#define LA_LIVE_LAST_INDEX 0x4000000000000000ull

typedef struct LaDecoderContext {
    uint32_t size;                       /*    0 always LA_CONTEXT_SIZE */
    uint8_t reserved0[20];               /*    4 */
    LaSampleAccessFn sampleAccess;       /*   24 */
    LaNoDataFn noData;                   /*   32 */
    LaStreamOutputFn streamOutput;       /*   40 NULL unless LA_PLUGIN_FLAG_STREAM */
    LaLiveSampleAccessFn liveSampleAccess; /* 48 */
    LaTextSinkFn textSink;               /*   56 */
    LaNextChangeFn nextChange;           /*   64 file mode only, else NULL */
    uint8_t reserved1[8];                /*   72 */
    uint32_t channelOffset;              /*   80 32 when the row uses the second device slot */
    uint32_t reserved2;                  /*   84 */
    uint64_t sampleCount;                /*   88 stored samples of the capture */
    uint64_t lastSampleIndex;            /*   96 LA_LIVE_LAST_INDEX in live mode */
    uint64_t timeMarks[6];               /*  104 trigger cursor, cursors A..E (sample indices) */
    uint32_t rowValue;                   /*  152 */
    uint32_t options;                    /*  156 LA_OPTION_* and plug-in bits */
    uint32_t inputsInUse;                /*  160 0 = the information block's count */
    uint32_t reserved3;                  /*  164 */
    uint64_t zero0;                      /*  168 */
    uint64_t zero1;                      /*  176 */
    uint64_t firstSampleIndex;           /*  184 */
    uint64_t lastSampleIndex2;           /*  192 */
    uint32_t rowValue2;                  /*  200 */
    uint32_t four;                       /*  204 always 4 */
    int64_t triggerPs;                   /*  208 */
    void *owner;                         /*  216 the handler in live mode, else NULL */
    uint8_t reserved4[24];               /*  224 */
    uint32_t dialogResult;               /*  248 ConfigDialog: 1 = accepted */
    uint32_t clearedWord;                /*  252 */
    int64_t sampleRate;                  /*  256 Hz */
    char exchangeName[32];               /*  264 */
    const int32_t *resultValues;         /*  296 plug-in array of result values */
    const uint64_t *resultIndices;       /*  304 plug-in array of result sample indices */
    uint64_t resultCapacity;             /*  312 length of both arrays in elements */
    uint32_t reserved5;                  /*  320 */
    uint32_t textColour;                 /*  324 RGB of the text DataConv just wrote */
    uint32_t textAttribute;              /*  328 */
    uint32_t reserved6;                  /*  332 */
    uint8_t pluginPrivate0[64];          /*  336 the plug-in's own */
    uint32_t clearedWord2;               /*  400 */
    int16_t rowWord;                     /*  404 stored with the settings */
    int16_t reserved7;                   /*  406 */
    int32_t channelMap[256];             /*  408 decoder input i -> channel number */
    uint8_t pluginPrivate1[256];         /* 1432 the plug-in's own */
    int32_t aux[32];                     /* 1688 auxiliary values, stored with the settings */
    uint8_t pluginPrivate2[32];          /* 1816 the plug-in's own */
    int32_t progress;                    /* 1848 per mille */
    uint32_t reserved8;                  /* 1852 */
    uint32_t *stopFlag;                  /* 1856 nonzero: stop (read with an atomic load) */
    uint8_t pluginPrivate3[72];          /* 1864 the plug-in's own */
    const int32_t *hostValues;           /* 1936 host copy of the result values */
    const uint64_t *hostIndices;         /* 1944 host copy of the result sample indices */
} LaDecoderContext;

/* ---- Time block (96 bytes, message 12) --------------------------------- */

typedef struct LaDecoderTimeInfo {
    uint32_t size;             /*  0 96 */
    uint32_t reserved;         /*  4 */
    uint64_t sampleRate;       /*  8 */
    uint64_t periodPs;         /* 16 */
    int64_t startMs;           /* 24 wall-clock start, 0 = unknown */
    uint64_t firstPs;          /* 32 */
    uint64_t lastPs;           /* 40 */
    int64_t startUs;           /* 48 */
    int64_t endUs;             /* 56 */
    int64_t triggerPs;         /* 64 */
    int64_t triggerUs;         /* 72 */
    uint64_t firstIndex;       /* 80 */
    uint64_t lastIndex;        /* 88 */
} LaDecoderTimeInfo;

/* ---- Label table (message 8): 256 rows of 112 bytes -------------------- */

#define LA_LABEL_ROWS 256
#define LA_LABEL_KIND_END 0
#define LA_LABEL_KIND_CHANNEL 1
#define LA_LABEL_KIND_BUS_FIRST 2
#define LA_LABEL_KIND_BUS_INNER 3
#define LA_LABEL_KIND_BUS_LAST 9999

typedef struct LaDecoderLabelRow {
    int32_t channel;           /*  0 */
    uint8_t reserved0[8];      /*  4 */
    char name[32];             /* 12 first row of each label only */
    uint8_t reserved1[44];     /* 44 */
    int32_t kind;              /* 88 LA_LABEL_KIND_* */
    uint8_t reserved2[20];     /* 92 */
} LaDecoderLabelRow;

/* ---- SetMsgInfo message ids -------------------------------------------- */

#define LA_MSG_WORKDIR 0        /* char[260], UTF-8 */
#define LA_MSG_FLAG 2           /* int32_t *, -1 */
#define LA_MSG_LABELS 8         /* LaDecoderLabelRow ** */
#define LA_MSG_TYPE_RANGE 11    /* NULL */
#define LA_MSG_TIME 12          /* LaDecoderTimeInfo * */

/* ---- Drawing list (304 bytes) and its items ----------------------------- */

#define LA_DRAW_MAX_ITEMS 131072
#define LA_DRAW_TEXT_MAX 1024

enum {
    LA_DRAW_SET_PEN = 11,
    LA_DRAW_MOVE_TO = 13,
    LA_DRAW_LINE_TO = 14,
    LA_DRAW_POLYLINE = 15,
    LA_DRAW_TEXT = 16,
    LA_DRAW_LINE = 17,
    LA_DRAW_TEXT_COLOUR = 18,
    LA_DRAW_POLYLINES = 19
};

#define LA_PEN_KIND 10
/* Pen style codes: 0 solid, 1 dash, 2 dot, 3 and 4 dash-dot, anything else no pen. */

typedef struct LaDrawPen {
    void (*destroy)(struct LaDrawPen *pen); /*  0 releases the pen */
    int32_t kind;                           /*  8 LA_PEN_KIND */
    int32_t reserved0;                      /* 12 */
    uint64_t reserved1;                     /* 16 */
    int32_t style;                          /* 24 pen style code */
    int32_t width;                          /* 28 */
    uint8_t red, green, blue;               /* 32 */
    uint8_t reserved2[5];                   /* 35 */
} LaDrawPen;

/* Common head of every item: the destroy entry and the opcode. */
typedef struct LaDrawItem {
    void (*destroy)(struct LaDrawItem *item); /* 0 releases the item (not its pen) */
    int32_t opcode;                           /* 8 */
    int32_t reserved;                         /* 12 */
} LaDrawItem;

typedef struct LaDrawSetPenItem { LaDrawItem head; LaDrawPen *pen; } LaDrawSetPenItem;
typedef struct LaDrawPointItem { LaDrawItem head; uint64_t reserved; int32_t x, y; } LaDrawPointItem;
typedef struct LaDrawPolylineItem {
    LaDrawItem head; uint64_t reserved; const int32_t *points; int32_t pointCount; int32_t pad;
} LaDrawPolylineItem;
typedef struct LaDrawTextItem {
    LaDrawItem head; uint64_t reserved; char text[LA_DRAW_TEXT_MAX]; int32_t x, y, length, pad;
} LaDrawTextItem;
typedef struct LaDrawLineItem { LaDrawItem head; uint64_t reserved; int32_t x1, y1, x2, y2; } LaDrawLineItem;
typedef struct LaDrawColourItem { LaDrawItem head; uint64_t reserved; uint32_t colour; uint32_t pad; } LaDrawColourItem;
typedef struct LaDrawPolylinesItem {
    LaDrawItem head; uint64_t reserved; const int32_t *points; const int32_t *counts; int32_t polylineCount; int32_t pad;
} LaDrawPolylinesItem;

typedef struct LaDrawItemList {
    uint64_t zero;               /*   0 */
    int32_t count;               /*   8 items appended */
    int32_t reserved0;           /*  12 */
    LaDrawItem **items;          /*  16 LA_DRAW_MAX_ITEMS slots */
    uint32_t textColour;         /*  24 red in the low byte */
    uint8_t bounds[16];          /*  28 two int64 bounds, default -1 (unaligned: use memcpy) */
    uint8_t charWidths[256];     /*  44 pixels per character code */
    uint32_t fontHeight;         /* 300 pixels */
} LaDrawItemList;

/* ---- QuickSet record (88 bytes) ---------------------------------------- */

#define LA_QUICKSET_MARKER 0x51534554u /* "QSET" */

typedef struct LaDecoderQuickSetInfo {
    uint32_t inputCount;       /*  0 the host writes LA_QUICKSET_MARKER before the call */
    uint32_t secondFigure;     /*  4 */
    uint64_t sampleRate;       /*  8 recommended rate, 0 = none */
    uint32_t clearedWord;      /* 16 */
    uint8_t reserved[68];      /* 20 */
} LaDecoderQuickSetInfo;

/* ---- Live decoding callback tables -------------------------------------- */

#define LA_STORE_INDEX 0   /* 64-bit sample index per result */
#define LA_STORE_VALUE 1   /* 32-bit value per result */
#define LA_STORE_INDEX2 3  /* second stream: sample indices */
#define LA_STORE_VALUE2 4  /* second stream: values */

typedef struct LaDecoderHostCallbacks {
    void *owner;
    uint8_t (*create)(void *owner, int32_t type, int32_t recordWidth);
    void (*clear)(void *owner, int32_t type);
    uint8_t (*clearTrue)(void *owner, int32_t type);
    int64_t (*count)(void *owner, int32_t type);
    int64_t (*count2)(void *owner, int32_t type);
    uint8_t (*isEmpty)(void *owner, int32_t type);
    uint8_t (*append)(void *owner, int32_t type, const void *record);
    void *(*last)(void *owner, int32_t type);
    void *(*at)(void *owner, int32_t type, int64_t index);
    int64_t (*unused)(void *owner, int32_t type);
} LaDecoderHostCallbacks;

/* ---- Entry points -------------------------------------------------------- */

typedef uint8_t (*LaGetPluginInfoFn)(LaDecoderPluginInfo *info);
typedef void (*LaConfigDialogFn)(LaDecoderContext *ctx);
typedef int32_t (*LaAnalysisFn)(LaDecoderContext *ctx);
typedef uint8_t (*LaDataConvFn)(LaDecoderContext *ctx, uint64_t valueOrGroup, char *text, int32_t length);
typedef uint8_t (*LaChannelNameFn)(LaDecoderContext *ctx, int32_t input, char *text, int32_t length);
typedef void (*LaDrawItQFn)(LaDecoderContext *ctx, LaDrawItemList *list, const int32_t *rect, uint64_t first,
                            uint64_t last, int32_t resultCount);
typedef void (*LaDeleteNotifyFn)(LaDecoderContext *ctx);
typedef void (*LaSearchPatternFn)(void);
typedef void (*LaDefaultSettingsFn)(LaDecoderContext *ctx, const void *laConfigBlock, int32_t mode);
typedef void (*LaSetMsgInfoFn)(int32_t id, void *data);
typedef uint8_t (*LaGetReportColumnStrFn)(LaDecoderContext *ctx, char *text, int32_t length);
typedef void (*LaInitProcFn)(LaDecoderContext *ctx, LaDecoderHostCallbacks *callbacks);
typedef uint8_t (*LaDecodeProcFn)(LaDecoderContext *ctx, LaDecoderHostCallbacks *callbacks);
typedef uint8_t (*LaReportProcFn)(LaDecoderContext *ctx, LaDecoderHostCallbacks *callbacks);
typedef uint8_t (*LaGetDisplayNameFn)(char *text80);
typedef void (*LaGetQuickSetInfoFn)(LaDecoderQuickSetInfo *info);

/* A DataConv group record (LA_OPTION_GROUP): count (2..31), then the values. */
typedef struct LaDecoderGroup {
    int32_t count;
    int32_t values[31];
} LaDecoderGroup;

#define LA_GROUP_MAX 31

/* ---- Layout checks ------------------------------------------------------ */

LA_STATIC_ASSERT(sizeof(LaDecoderPluginInfo) == 176, "information block");
LA_STATIC_ASSERT(offsetof(LaDecoderPluginInfo, flags) == 8, "flags");
LA_STATIC_ASSERT(offsetof(LaDecoderPluginInfo, inputCount) == 12, "inputs");
LA_STATIC_ASSERT(offsetof(LaDecoderPluginInfo, name) == 20, "name");
LA_STATIC_ASSERT(offsetof(LaDecoderPluginInfo, columnHints) == 56, "column hints");

LA_STATIC_ASSERT(sizeof(LaDecoderContext) == LA_CONTEXT_SIZE, "context size");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, sampleAccess) == 24, "sample access");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, noData) == 32, "no data");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, streamOutput) == 40, "stream");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, liveSampleAccess) == 48, "live access");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, textSink) == 56, "text sink");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, nextChange) == 64, "next change");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, channelOffset) == 80, "channel offset");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, sampleCount) == 88, "sample count");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, lastSampleIndex) == 96, "last index");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, timeMarks) == 104, "time marks");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, rowValue) == 152, "row value");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, options) == 156, "options");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, inputsInUse) == 160, "inputs in use");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, zero0) == 168, "zero 168");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, firstSampleIndex) == 184, "first index");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, lastSampleIndex2) == 192, "last index 2");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, rowValue2) == 200, "row value 2");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, four) == 204, "four");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, triggerPs) == 208, "trigger");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, owner) == 216, "owner");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, dialogResult) == 248, "dialog result");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, clearedWord) == 252, "cleared 252");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, sampleRate) == 256, "sample rate");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, exchangeName) == 264, "exchange name");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, resultValues) == 296, "result values");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, resultIndices) == 304, "result indices");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, resultCapacity) == 312, "result capacity");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, textColour) == 324, "colour");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, textAttribute) == 328, "attribute");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, clearedWord2) == 400, "cleared 400");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, rowWord) == 404, "row word");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, channelMap) == 408, "channel map");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, aux) == 1688, "aux table");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, progress) == 1848, "progress");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, stopFlag) == 1856, "stop flag");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, hostValues) == 1936, "host values");
LA_STATIC_ASSERT(offsetof(LaDecoderContext, hostIndices) == 1944, "host indices");

LA_STATIC_ASSERT(sizeof(LaDecoderTimeInfo) == 96, "time block");
LA_STATIC_ASSERT(offsetof(LaDecoderTimeInfo, triggerUs) == 72, "trigger us");
LA_STATIC_ASSERT(offsetof(LaDecoderTimeInfo, lastIndex) == 88, "last index");
LA_STATIC_ASSERT(sizeof(LaDecoderLabelRow) == 112, "label row");
LA_STATIC_ASSERT(offsetof(LaDecoderLabelRow, name) == 12, "label name");
LA_STATIC_ASSERT(offsetof(LaDecoderLabelRow, kind) == 88, "label kind");

LA_STATIC_ASSERT(sizeof(LaDrawItemList) == 304, "drawing list");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, count) == 8, "draw count");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, items) == 16, "draw items");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, textColour) == 24, "draw colour");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, bounds) == 28, "draw bounds");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, charWidths) == 44, "char widths");
LA_STATIC_ASSERT(offsetof(LaDrawItemList, fontHeight) == 300, "font height");
LA_STATIC_ASSERT(offsetof(LaDrawItem, opcode) == 8, "opcode");
LA_STATIC_ASSERT(offsetof(LaDrawSetPenItem, pen) == 16, "pen");
LA_STATIC_ASSERT(offsetof(LaDrawPen, kind) == 8, "pen kind");
LA_STATIC_ASSERT(offsetof(LaDrawPen, style) == 24, "pen style");
LA_STATIC_ASSERT(offsetof(LaDrawPen, width) == 28, "pen width");
LA_STATIC_ASSERT(offsetof(LaDrawPen, red) == 32, "pen colour");
LA_STATIC_ASSERT(offsetof(LaDrawPointItem, x) == 24 && offsetof(LaDrawPointItem, y) == 28, "point");
LA_STATIC_ASSERT(offsetof(LaDrawPolylineItem, points) == 24 && offsetof(LaDrawPolylineItem, pointCount) == 32, "poly");
LA_STATIC_ASSERT(offsetof(LaDrawTextItem, text) == 24 && offsetof(LaDrawTextItem, x) == 1048
                     && offsetof(LaDrawTextItem, y) == 1052 && offsetof(LaDrawTextItem, length) == 1056, "text");
LA_STATIC_ASSERT(offsetof(LaDrawLineItem, x1) == 24 && offsetof(LaDrawLineItem, y2) == 36, "line");
LA_STATIC_ASSERT(offsetof(LaDrawColourItem, colour) == 24, "colour item");
LA_STATIC_ASSERT(offsetof(LaDrawPolylinesItem, points) == 24 && offsetof(LaDrawPolylinesItem, counts) == 32
                     && offsetof(LaDrawPolylinesItem, polylineCount) == 40, "polylines");
LA_STATIC_ASSERT(sizeof(LaDecoderQuickSetInfo) == 88, "quickset");
LA_STATIC_ASSERT(offsetof(LaDecoderQuickSetInfo, clearedWord) == 16, "quickset word");
LA_STATIC_ASSERT(sizeof(LaDecoderHostCallbacks) == 88, "callback table");

/* Stop test for plug-ins. */
static inline int laDecoderStopRequested(const LaDecoderContext *ctx)
{
    return ctx->stopFlag && __atomic_load_n(ctx->stopFlag, __ATOMIC_RELAXED) != 0;
}

#ifdef __cplusplus
}
#endif

#endif
