#pragma once
// A protocol module for the tests, as a page holds it: selected on a context
// of its own with its rows going into a row store, its settings and filter
// objects typed, a capture fed as one block, and a copy of its statistics
// tree. A test's own fixture derives from it and adds what it reads.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QMutex>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

template <class Param = cProtocolParam, class Filter = cProtocolFilter> struct ModuleContext {
    explicit ModuleContext(qint32 id)
    {
        EXPECT_EQ(SelectProtocol(&ctx, id), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    }
    ~ModuleContext()
    {
        FreeStatTree(treeCopy);
        CloseModule(&ctx);
    }
    ModuleContext(const ModuleContext &) = delete;
    ModuleContext &operator=(const ModuleContext &) = delete;

    Param *param() { return static_cast<Param *>(ctx.param); }
    Filter *filter() { return static_cast<Filter *>(ctx.filter); }
    // The words as a capture's only block, then the capture's end.
    void capture(const std::vector<quint32> &words)
    {
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    const PAReportRecord &row(qint64 r) const { return *store.At(quint64(r)); }
    QVariant cell(qint64 r, int c) const { return store.At(quint64(r))->cells[c]; }
    // A copy of the statistics tree as it stands.
    const PTC_STAT_LIST &tree()
    {
        FreeStatTree(treeCopy);
        if (PTC_STAT_LIST *t = PAStatistics(&ctx, 0))
            CopyStatTree(treeCopy, *t);
        return treeCopy;
    }

    PTC_STAT_LIST treeCopy;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};
