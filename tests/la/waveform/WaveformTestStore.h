#pragma once
// Small helpers of the waveform engine tests: a store filled from plain vectors
// and brute-force answers to compare the engine with.

#include "la/store/WfmList.h"

#include <QtGlobal>

#include <random>
#include <vector>

namespace wftest {

struct Samples {
    std::vector<quint64> t;
    std::vector<quint16> s;
    void add(quint64 time, quint16 state)
    {
        t.push_back(time);
        s.push_back(state);
    }
};

inline void fillStore(WFM_LIST &w, const Samples &x)
{
    w.resetToRam();
    w.clearEntries();
    std::vector<quint8> d(x.s.size() * 2);
    for (size_t i = 0; i < x.s.size(); ++i) {
        d[i * 2] = quint8(x.s[i]);
        d[i * 2 + 1] = quint8(x.s[i] >> 8);
    }
    if (!x.t.empty())
        w.appendEntries(x.t.data(), d.data(), qint64(x.t.size()));
}

// Random store: n samples, times growing by 1..maxStep ps, states that change a
// few channels per sample; channel 13 carries one-sample glitches every ~`glitchEvery`.
inline Samples randomSamples(size_t n, unsigned seed, quint64 maxStep = 50, size_t glitchEvery = 9973)
{
    Samples x;
    std::mt19937_64 rng(seed);
    quint64 t = 1000;
    quint16 state = 0x0007;
    for (size_t i = 0; i < n; ++i) {
        t += 1 + rng() % maxStep;
        quint16 v = state;
        const unsigned r = unsigned(rng() % 100);
        if (r < 60)
            v ^= 1u << 0;              // a busy channel
        if (r < 3)
            v ^= 1u << 3;              // a rare one
        if (r % 17 == 0)
            v = quint16((v & ~0x0F00u) | ((((v >> 8) & 0xF) + 1) & 0xF) << 8);   // counter bus on 8..11
        state = quint16(v & ~(1u << 13));
        if (glitchEvery && i % glitchEvery == glitchEvery / 2)
            v |= 1u << 13;             // one-sample glitch
        else
            v &= ~(1u << 13);
        x.add(t, v);
    }
    return x;
}

inline void bruteMasks(const Samples &x, qint64 a, qint64 b, quint16 *orOut, quint16 *andOut)
{
    quint16 o = 0, n = 0xFFFF;
    for (qint64 i = a; i < b; ++i) {
        o |= x.s[size_t(i)];
        n &= x.s[size_t(i)];
    }
    *orOut = o;
    *andOut = n;
}

} // namespace wftest
