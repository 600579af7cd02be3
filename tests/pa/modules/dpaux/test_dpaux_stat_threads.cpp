// The DP AUX statistics read on the page's thread while the capture thread
// decodes: reading never changes what is counted.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/DpAuxTestWords.h"
#include "sim/pa/DpAuxWords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace pa::modules::dpaux;

namespace {

// Walks both trees in step and recurses through subList. An ASSERT returns only from the current
// call, so a mismatch in one branch ends that branch while its siblings are still compared.
void expectSameTree(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b, const std::string &where)
{
    ASSERT_EQ(a.size(), b.size()) << where;
    for (int i = 0; i < a.size(); ++i) {
        const std::string at = where + "/" + a.at(i).name;
        EXPECT_STREQ(a.at(i).name, b.at(i).name) << at;
        EXPECT_EQ(a.at(i).v1, b.at(i).v1) << at;
        EXPECT_EQ(a.at(i).v2, b.at(i).v2) << at;
        EXPECT_EQ(a.at(i).v3, b.at(i).v3) << at;
        EXPECT_EQ(a.at(i).rows.toVector(), b.at(i).rows.toVector()) << at;
        // Must come before the recursion, which dereferences both subList pointers after testing
        // only a's.
        ASSERT_EQ(a.at(i).subList != nullptr, b.at(i).subList != nullptr) << at;
        if (a.at(i).subList)
            expectSameTree(*a.at(i).subList, *b.at(i).subList, at);
    }
}

} // namespace

TEST(DpAuxStatThreads, TreeReadWhileTheCaptureRunsEqualsTheTreeReadOnce)
{
    using Module = ModuleContext<cDP_AUXParam>;
    Module once(DPAUXProtocolId);
    once.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    const std::vector<uint32_t> clocked = dpauxtest::ClockedWords(
        dpauxtest::TimedWords(dpauxtest::ScriptCycles(60, 5)), once.param()->GetSampleRate(), true);
    const std::vector<quint32> words(clocked.begin(), clocked.end());
    // The reference comes from one undisturbed capture of the same words, with no reader running.
    once.capture(words);
    const PTC_STAT_LIST want = once.tree();
    ASSERT_EQ(want.size(), 11);

    Module page(DPAUXProtocolId);
    page.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // The page's refresh: the tree read and copied as often as it can be.
    std::thread reader([&] {
        while (!done.load()) {
            if (PTC_STAT_LIST *t = PAStatistics(&page.ctx, 0)) {
                PTC_STAT_LIST copy;
                CopyStatTree(copy, *t);
                FreeStatTree(copy);
            }
            // Counts passes of the loop, including those where PAStatistics gave no tree.
            ++reads;
        }
    });
    // 997 words are 3988 bytes a block; the last block carries whatever is left over.
    constexpr size_t kBlock = 997;
    for (size_t at = 0; at < words.size(); at += kBlock) {
        PAFeed(&page.ctx, words.data() + at, qint32(std::min(kBlock, words.size() - at) * 4), at == 0 ? 3 : 2);
        std::this_thread::yield();
    }
    PAFeed(&page.ctx, nullptr, 0, 0);
    // Set only after the closing empty feed, so the reader is still at work while the decoder
    // finishes.
    done = true;
    // The join comes before the final comparison, so nothing else reads the tree then, and before
    // the thread object is destroyed, which would terminate the program if it were still joinable.
    reader.join();
    EXPECT_GT(reads.load(), 0);
    expectSameTree(page.tree(), want, "read while decoding");
}
