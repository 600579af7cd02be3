// The stand-in VISA library's reads of framed messages, through its C entry
// points against the simulated oscilloscope: a reply read in pieces of any
// size arrives byte for byte, every piece but the last answers that more is
// to come and the last one the message's end, also when it ends exactly at
// the piece's end; a device clear in the middle of a long reply drops the
// rest of it.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoVisaLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace DsoStackV2;

namespace {

constexpr int kPoints = 300000;

struct Link {
    dsotest::SimRig rig;
    VisaLibrary visa;
    ViSession rm = 0;
    ViSession vi = 0;
    std::string block;   // the simulator's CURVE? reply

    Link() : rig(options())
    {
        rig.publish({QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
        if (!rig.ok || !visa.load(QStringLiteral("VISA32.DLL")) || visa.viOpenDefaultRM(&rm) < 0
            || visa.viOpen(rm, "TCPIP::127.0.0.1::inst0::INSTR", 0, 0, &vi) < 0)
            vi = 0;
        rig.scope->handle("CURVE?", block);
    }
    ~Link()
    {
        if (vi)
            visa.viClose(vi);
        if (rm)
            visa.viClose(rm);
    }
    static dsosim::ScopeOptions options()
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        o.channels = 1;
        o.recordLength = kPoints;
        return o;
    }
    bool send(const char *command)
    {
        ViUInt32 done = 0;
        return visa.viWrite(vi, reinterpret_cast<const unsigned char *>(command), ViUInt32(std::strlen(command)), &done) >= 0;
    }
    // One whole reply read in pieces of `piece` bytes; false (with a test
    // failure) when a piece's status does not say what is left.
    bool readAll(ViUInt32 piece, std::string &out)
    {
        out.clear();
        std::string buf(piece, '\0');
        for (int calls = 0; calls < 10000000; ++calls) {
            ViUInt32 got = 0;
            const ViStatus st = visa.viRead(vi, reinterpret_cast<unsigned char *>(&buf[0]), piece, &got);
            out.append(buf, 0, got);
            if (st == kViSuccess)
                return true;
            if (st != kViSuccessMaxCnt || got != piece) {
                ADD_FAILURE() << "piece " << calls << ": status " << std::hex << st << std::dec << ", " << got << " of " << piece << " bytes";
                return false;
            }
        }
        return false;
    }
};

TEST(VisaStandIn, AFramedReplyReadInPiecesArrivesWhole)
{
    Link link;
    ASSERT_NE(link.vi, 0u);
    ASSERT_EQ(link.block.size(), size_t(2 + 6 + kPoints + 1));
    const ViUInt32 total = ViUInt32(link.block.size());
    // Odd sizes, a page, a size that divides the reply exactly, one larger
    // than the reply and the reply's own size (its end at the piece's end).
    const ViUInt32 pieces[] = {1, 7, 4096, 65536, total / 3, total + 1000, total};
    ASSERT_EQ(total % 3, 0u);
    for (const ViUInt32 piece : pieces) {
        SCOPED_TRACE(piece);
        ASSERT_TRUE(link.send("CURVE?"));
        std::string got;
        ASSERT_TRUE(link.readAll(piece, got));
        ASSERT_EQ(got.size(), link.block.size());
        EXPECT_TRUE(got == link.block) << "the bytes differ";
        // Nothing of it is left for the next reply.
        ASSERT_TRUE(link.send("*IDN?"));
        ASSERT_TRUE(link.readAll(4096, got));
        EXPECT_EQ(got, link.rig.scope->options().identity);
    }
}

TEST(VisaStandIn, AClearInTheMiddleOfAReplyDropsTheRest)
{
    Link link;
    ASSERT_NE(link.vi, 0u);
    ASSERT_TRUE(link.send("CURVE?"));
    unsigned char head[1000];
    ViUInt32 got = 0;
    ASSERT_EQ(link.visa.viRead(link.vi, head, sizeof head, &got), kViSuccessMaxCnt);
    ASSERT_EQ(got, sizeof head);
    ASSERT_EQ(link.visa.viClear(link.vi), kViSuccess);
    ASSERT_TRUE(link.send("*IDN?"));
    std::string reply;
    ASSERT_TRUE(link.readAll(4096, reply));
    EXPECT_EQ(reply, link.rig.scope->options().identity);
}

} // namespace
