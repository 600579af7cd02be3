#pragma once
// I2C event words of HID over I2C transactions for the decoder's tests.

#include "sim/pa/I2CWords.h"

#include <initializer_list>
#include <vector>

namespace hidtest {

struct Bus {
    std::vector<quint32> words;
    // Each event is one tick after the one before it (times grow).
    void tick() { words.push_back(simpa::EncodeTimeWord(10)); }
    Bus &start()
    {
        tick();
        words.push_back(simpa::I2CStartWord());
        return *this;
    }
    Bus &restart()
    {
        tick();
        words.push_back(simpa::I2CStartWord(true));
        return *this;
    }
    Bus &stop()
    {
        tick();
        words.push_back(simpa::I2CStopWord());
        return *this;
    }
    Bus &bytes(std::initializer_list<int> list, bool nackFirst = false)
    {
        bool first = true;
        for (int b : list) {
            tick();
            words.push_back(simpa::I2CByteWord(quint8(b), first && nackFirst));
            first = false;
        }
        return *this;
    }
    Bus &bytes(const std::vector<quint8> &list)
    {
        for (quint8 b : list) {
            tick();
            words.push_back(simpa::I2CByteWord(b));
        }
        return *this;
    }
};

} // namespace hidtest
