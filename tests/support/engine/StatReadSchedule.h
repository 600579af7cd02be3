// Reads a module's statistics tree at the moments a page may read it while a
// capture runs, so a test can check that reading never changes what is counted.
#pragma once

#include "pa/framework/ProtocolRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Feeds `words` to fresh fixtures: in one go and read once; in blocks of each
// size, read after two blocks in three; and with a page reset halfway, read
// before and after it. `check(fixture, firstRow, where)` compares the fixture's
// tree with what its rows from `firstRow` on should give. A fixture has `ctx`,
// `store`, `capture(words)` and `tree()`.
template <class Fixture, class Check>
void ReadStatisticsAtAnyMoment(const std::vector<quint32> &words, std::initializer_list<size_t> blocks,
                               qint64 minRows, Check check)
{
    auto feed = [&words](Fixture &f, size_t from, size_t to, bool first) {
        PAFeed(&f.ctx, words.data() + from, qint32((to - from) * 4), first ? 3 : 2);
    };

    Fixture once;
    once.capture(words);
    ASSERT_GE(once.store.Count(), minRows);   // more than wait for a read at a time
    check(once, 0, "read once");

    for (const size_t block : blocks) {
        Fixture often;
        for (size_t at = 0; at < words.size(); at += block) {
            feed(often, at, std::min(words.size(), at + block), at == 0);
            if ((at / block) % 3 != 1)
                often.tree();
        }
        PAFeed(&often.ctx, nullptr, 0, 0);
        check(often, 0, "blocks of " + std::to_string(block));
    }

    // Emptied by the page halfway, counts not read yet included: the tree
    // counts the later rows afresh.
    Fixture reset;
    const size_t half = words.size() / 2;
    feed(reset, 0, half / 2, true);
    reset.tree();
    feed(reset, half / 2, half, false);
    const qint64 rowsBefore = reset.store.Count();
    reset.ctx.statResetRequest = 1;
    reset.tree();
    feed(reset, half, words.size(), false);
    PAFeed(&reset.ctx, nullptr, 0, 0);
    check(reset, rowsBefore, "after the reset");
}

} // namespace testsupport
