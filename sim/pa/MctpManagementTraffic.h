#pragma once
// The PLDM, SPDM (with secured messages) and NVMe-MI messages of the
// demonstration MCTP bus, appended to each cycle of sim/pa/MctpWordSource.cpp:
// every command the detail page lays out, in request and response, with
// success and error codes; bodies cut at the lengths the layouts end at; an
// SPDM negotiation selecting ECDSA P-384 and SHA-384 followed by DIGESTS and
// CHALLENGE_AUTH of those sizes; a GetPDR response across several packets;
// NVMe-MI messages carrying their CRC-32C integrity check; strings holding
// "<", "&" and quotes.

#include <cstdint>
#include <vector>

namespace simpa {

struct MctpManagementMessage {
    bool request = true;          // from the BMC; a response goes back to it
    bool secondEndpoint = false;  // the endpoint at 10h (EID 0Ah) instead of 30h (EID 09h)
    bool ic = false;              // integrity check: the last four body bytes are the CRC-32C
    int type = 0;
    std::vector<uint8_t> body;    // the bytes after the message-type byte
};

std::vector<MctpManagementMessage> MctpManagementMessages(uint64_t seed, uint64_t index);

// CRC-32C (Castagnoli, reflected, initial and final value FFFFFFFFh).
uint32_t MctpCrc32c(const std::vector<uint8_t> &bytes);

} // namespace simpa
