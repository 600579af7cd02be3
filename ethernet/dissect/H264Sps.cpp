#include "ethernet/dissect/H264Sps.h"

#include <vector>

namespace {

class BitReader
{
public:
    explicit BitReader(const std::vector<unsigned char> &bytes) : m_bytes(bytes) {}

    bool good() const { return m_good; }

    unsigned bit()
    {
        if (m_pos >= m_bytes.size() * 8) {
            m_good = false;
            return 0;
        }
        const unsigned b = (m_bytes[m_pos >> 3] >> (7 - (m_pos & 7))) & 1;
        ++m_pos;
        return b;
    }

    unsigned bits(int n)
    {
        unsigned v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }

    void skip(int n)
    {
        for (int i = 0; i < n; ++i)
            bit();
    }

    unsigned ue()
    {
        int zeros = 0;
        while (true) {
            const unsigned b = bit();
            if (!m_good)
                return 0;
            if (b)
                break;
            if (++zeros > 30) {
                m_good = false;
                return 0;
            }
        }
        const unsigned rest = bits(zeros);
        if (!m_good)
            return 0;
        return (1u << zeros) - 1 + rest;
    }

    int se()
    {
        const unsigned k = ue();
        return (k & 1) ? int((k + 1) / 2) : -int(k / 2);
    }

private:
    const std::vector<unsigned char> &m_bytes;
    size_t m_pos = 0;
    bool m_good = true;
};

} // namespace

bool h264SpsPictureSize(const QByteArray &sps, int &width, int &height)
{
    if (sps.size() < 5)
        return false;
    std::vector<unsigned char> rbsp;
    rbsp.reserve(size_t(sps.size()));
    int zeros = 0;
    for (int i = 1; i < sps.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(sps[i]);
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    BitReader r(rbsp);
    const unsigned profile = r.bits(8);
    r.skip(8);
    r.skip(8);
    r.ue();
    unsigned chroma = 1, separate = 0;
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135: {
        chroma = r.ue();
        if (chroma == 3)
            separate = r.bit();
        r.ue();
        r.ue();
        r.skip(1);
        const unsigned matrix = r.bit();
        if (!r.good())
            return false;
        if (matrix) {
            const int lists = chroma == 3 ? 12 : 8;
            for (int i = 0; i < lists && r.good(); ++i) {
                if (!r.bit())
                    continue;
                const int size = i < 6 ? 16 : 64;
                int last = 8, next = 8;
                for (int j = 0; j < size; ++j) {
                    if (next != 0)
                        next = (last + r.se() + 256) % 256;
                    last = next == 0 ? last : next;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    r.ue();
    const unsigned pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.skip(1);
        r.se();
        r.se();
        const unsigned k = r.ue();
        for (unsigned i = 0; i < k && i < 256 && r.good(); ++i)
            r.se();
    }
    r.ue();
    r.skip(1);
    const unsigned w = r.ue() + 1;
    const unsigned h = r.ue() + 1;
    const unsigned frameMbsOnly = r.bit();
    if (!frameMbsOnly)
        r.skip(1);
    r.skip(1);
    const unsigned cropping = r.bit();
    if (!r.good())
        return false;
    unsigned left = 0, right = 0, top = 0, bottom = 0;
    if (cropping) {
        left = r.ue();
        right = r.ue();
        top = r.ue();
        bottom = r.ue();
    }
    if (!r.good())
        return false;
    const long long cropX = ((chroma == 1 || chroma == 2) && separate == 0) ? 2 : 1;
    const long long cropY = ((chroma == 1 && separate == 0) ? 2 : 1) * (2 - frameMbsOnly);
    const long long wd = 16LL * w - cropX * (left + right);
    const long long ht = 16LL * h * (2 - frameMbsOnly) - cropY * (top + bottom);
    if (wd < 16 || wd > 16384 || ht < 16 || ht > 16384)
        return false;
    width = int(wd);
    height = int(ht);
    return true;
}
