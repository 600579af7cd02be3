// The demonstration bus's PLDM, SPDM, secured and NVMe-MI messages: every
// command the decoders lay out appears as request and response, the SPDM
// negotiation sizes the digests, CHALLENGE_AUTH and MEASUREMENTS that follow
// so that no field is cut, the long GetPDR response spans several packets,
// and the NVMe-MI integrity checks are CRC-32C values (checked against the
// algorithm's published check value).

#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpSpdm.h"
#include "sim/pa/MctpManagementTraffic.h"
#include "sim/pa/MctpWords.h"
#include "sim/core/TrafficScenario.h"
#include "tests/pa/modules/mctp/MctpGridLines.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pa::modules::mctp;
using mctptest::GridLines;

namespace {

std::vector<simpa::MctpDemoMessage> scriptMessages(int type)
{
    std::vector<simpa::MctpDemoMessage> out;
    for (const auto &m : simpa::MctpSmbusCycle(11, sim::ScenarioParams(), 0).messages)
        if (m.type == type)
            out.push_back(m);
    return out;
}

bool anyCut(const std::vector<std::string> &lines)
{
    for (const std::string &l : lines)
        if (l.find("(truncated") != std::string::npos || l.find(" more)") != std::string::npos ||
            l.find("(trailing bytes)") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(MctpManagementTraffic, Crc32cCheckValue)
{
    // The check value of CRC-32C over the ASCII digits 1 to 9.
    const std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(simpa::MctpCrc32c(digits), 0xE3069283u);
    EXPECT_EQ(simpa::MctpCrc32c({}), 0x00000000u);
}

TEST(MctpManagementTraffic, PldmCommandsInBothDirections)
{
    std::set<std::pair<int, int>> requests, responses;
    std::map<int, int> codes;
    int longest = 0;
    for (const auto &m : scriptMessages(1)) {
        if (m.body.size() < 3)
            continue;
        const int key = (m.body[1] & 0x3F) * 256 + m.body[2];
        ((m.body[0] & 0x80) ? requests : responses).insert({m.body[1] & 0x3F, m.body[2]});
        if (!(m.body[0] & 0x80) && m.body.size() > 3)
            codes[key] |= m.body[3] == 0 ? 1 : 2;
        if (key == 0x0251) {
            FieldGrid grid;
            DecodePldm(grid, m.body.data(), int(m.body.size()), 1);
            longest = qMax(longest, int(grid.size()));
        }
    }
    const std::pair<int, int> laidOut[] = {{0, 0x01}, {0, 0x02}, {0, 0x03}, {0, 0x04}, {0, 0x05}, {2, 0x0A},
                                           {2, 0x11}, {2, 0x21}, {2, 0x31}, {2, 0x39}, {2, 0x51}, {4, 0x02},
                                           {5, 0x10}, {5, 0x14}, {5, 0x1B}};
    for (const auto &c : laidOut) {
        EXPECT_TRUE(requests.count(c)) << c.first << " " << c.second;
        EXPECT_TRUE(responses.count(c)) << c.first << " " << c.second;
    }
    // Success and error completion codes on the same command.
    for (int key : {0x0003, 0x0005, 0x0239, 0x0251, 0x0510})
        EXPECT_EQ(codes[key], 3) << key;
    // The whole GetPDR record: far more than the ten rows a collapsed grid shows, and more than one packet.
    EXPECT_GT(longest, 40);
}

TEST(MctpManagementTraffic, SpdmSizesFollowTheNegotiation)
{
    SpdmSizeState st;
    std::set<int> seen;
    bool negotiated = false;
    int sized = 0;
    for (const auto &m : scriptMessages(5)) {
        if (m.body.size() < 2)
            continue;
        const int code = m.body[1];
        UpdateSpdmSizes(m.body.data(), int(m.body.size()), code, st);
        if (code == 0x83)
            st.measurementSummary = (m.body.size() > 3 && m.body[3] != 0) ? 1 : 0;
        seen.insert(code);
        if (code == 0x63 && st.s == 96 && st.h == 48)
            negotiated = true;
        if (negotiated && (code == 0x01 || code == 0x03 || code == 0x60 || code == 0x64)) {
            FieldGrid grid;
            DecodeSpdm(grid, m.body.data(), int(m.body.size()), 1, st);
            const auto lines = GridLines(grid);
            EXPECT_FALSE(anyCut(lines)) << std::hex << code;
            ++sized;
            if (code == 0x03) {
                EXPECT_EQ(lines.back().substr(lines.back().find(' ') + 1), "Signature (S=96)(8)=96 bytes");
                EXPECT_EQ(lines[5].substr(lines[5].find(' ') + 1), "CertChainHash (H=48)(8)=48 bytes");
            }
        }
    }
    EXPECT_TRUE(negotiated);
    EXPECT_EQ(sized, 4);
    for (int code : {0x01, 0x02, 0x03, 0x04, 0x60, 0x61, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
                     0x6C, 0x7E, 0x7F, 0x81, 0x82, 0x83, 0x84, 0xE0, 0xE1, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
                     0xE9, 0xEA, 0xEB, 0xEC, 0xFE, 0xFF})
        EXPECT_TRUE(seen.count(code)) << std::hex << code;
    EXPECT_GE(scriptMessages(6).size(), 3u);
}

TEST(MctpManagementTraffic, NvmeMiCommandsCarryTheirIntegrityCheck)
{
    // The script keeps the message type without the IC bit; the traffic list says which carry one.
    int checked = 0;
    std::set<std::pair<int, int>> requests;
    std::set<int> responseKinds;
    for (const auto &x : simpa::MctpManagementMessages(11, 0)) {
        if (x.type != 4)
            continue;
        const int nmimt = (x.body[0] >> 3) & 0x0F;
        if (x.request)
            requests.insert({nmimt, x.body[3]});
        else
            responseKinds.insert(nmimt * 256 + x.body[3]);
        if (!x.ic)
            continue;
        std::vector<uint8_t> message = {0x84};
        message.insert(message.end(), x.body.begin(), x.body.end() - 4);
        const uint32_t mic = simpa::MctpCrc32c(message);
        const size_t n = x.body.size();
        EXPECT_EQ(uint32_t(x.body[n - 4] | (x.body[n - 3] << 8) | (x.body[n - 2] << 16) | (uint32_t(x.body[n - 1]) << 24)),
                  mic);
        ++checked;
    }
    EXPECT_GT(checked, 40);
    for (int op = 0; op <= 4; ++op)
        EXPECT_TRUE(requests.count({0, op})) << op;
    for (int op = 0; op <= 0x0C; ++op)
        EXPECT_TRUE(requests.count({1, op})) << op;
    for (int op : {0x02, 0x06, 0x09, 0x0A})
        EXPECT_TRUE(requests.count({2, op})) << op;
    for (int op = 0; op <= 5; ++op)
        EXPECT_TRUE(requests.count({4, op})) << op;
    // Success and error statuses (Invalid Parameter, vendor-specific, another error) in responses.
    for (int kind : {0x100, 0x104, 0x1E0, 0x127, 0x000, 0x200, 0x203, 0x400, 0x421})
        EXPECT_TRUE(responseKinds.count(kind)) << std::hex << kind;
    // The IC bit reaches the capture: the module keeps it in the message record.
    const auto nvme = scriptMessages(4);
    EXPECT_GT(nvme.size(), 60u);
}

TEST(MctpManagementTraffic, CapturedNegotiationSizesTheDetailPage)
{
    // One cycle of the word source through the module: the last negotiation of
    // the cycle leaves S 96 and H 48, and the CHALLENGE_AUTH page is sized by them.
    const uint64_t seed = 11;
    sim::PaStreamConfig config;
    config.seed = seed;
    config.sampleRate = 10000000;
    sim::TrafficScenario scenario(seed);
    config.scenario = &scenario;
    const simpa::MctpDemoCycle cycle = simpa::MctpSmbusCycle(seed, scenario.params(), 0);
    auto source = simpa::makeMctpSmbusWordSource(config);
    std::vector<uint32_t> words;
    source->produce(simpa::kMctpFirstCyclePs + cycle.durationPs, words);
    mctptest::Page page;
    for (int a : {0x20, 0x30, 0x10})
        page.param()->SetEndpointBit(a, true);
    mctptest::Bus bus;
    bus.words.assign(words.begin(), words.end());
    page.capture(bus);
    ASSERT_EQ(page.messageRows(), qint64(cycle.messages.size()));
    EXPECT_EQ(page.decoder()->SpdmSizes().s, 96);
    EXPECT_EQ(page.decoder()->SpdmSizes().h, 48);
    qint64 row = -1;
    for (size_t i = 0; i < cycle.messages.size(); ++i) {
        const auto &m = cycle.messages[i];
        if (m.type == 5 && m.body.size() > 200 && m.body[1] == 0x03)
            row = qint64(i);
    }
    ASSERT_GE(row, 0);
    QString html;
    ASSERT_TRUE(BuildMctpDetail(&page.ctx, &page.messages, row, html));
    EXPECT_TRUE(html.contains(QStringLiteral("(H=48)"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Signature (S=96)"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("truncated"))) << html.toStdString();
}
