// Statistics of a HID over I2C capture: the I2C family's address nodes with
// read and write counts, acknowledge counts and a transaction-length
// histogram, counted from the decoder's transaction steps.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

namespace pa::modules::hid_i2c {

void cHIDOverI2CStat::CountTransaction(const HidStatEvent *events, int n, qint32 row, bool close)
{
    StatLock lock(this);
    m_value = row;
    int i = 0;
    // The run of bytes from event i on (Bytes steps and steps of a byte), the
    // end with the last of them.
    auto bytesFrom = [&](bool &end) {
        Bytes b;
        for (; i < n && events[i].kind != HidStatEvent::Address && events[i].kind != HidStatEvent::Address10Read; ++i) {
            const HidStatEvent &e = events[i];
            if (e.kind == HidStatEvent::Bytes) {
                b.data += e.data;
                b.nacks += e.nacks;
                b.uncounted += e.uncounted;
            } else if (e.kind == HidStatEvent::DataByte) {
                ++b.data;
                b.nacks += e.ack ? 1 : 0;
            } else {
                ++b.uncounted;
            }
        }
        end = close && i == n;
        return b;
    };
    // A step with the bytes after it: as many of them as a note holds with
    // it, the rest in notes of their own.
    constexpr int most = 0x7FF;
    auto withBytes = [&](auto first, Bytes b, bool end) {
        Bytes head{qMin(b.data, most), qMin(b.nacks, most), qMin(b.uncounted, most)};
        b.data -= head.data;
        b.nacks -= head.nacks;
        b.uncounted -= head.uncounted;
        bool more = b.data || b.uncounted;
        first(head, end && !more);
        while (more) {
            head = Bytes{qMin(b.data, most), qMin(b.nacks, most), qMin(b.uncounted, most)};
            b.data -= head.data;
            b.nacks -= head.nacks;
            b.uncounted -= head.uncounted;
            more = b.data || b.uncounted;
            noteBytes(row, head, end && !more);
        }
    };
    bool end = false;
    if (n == 0 && close)
        noteBytes(row, Bytes{}, true);
    while (i < n) {
        const HidStatEvent &e = events[i];
        if (e.kind == HidStatEvent::Address) {
            ++i;
            const Bytes b = bytesFrom(end);
            withBytes([&](Bytes h, bool last) { noteAddress(row, e.value, e.ack, e.tenBit, h, last); }, b, end);
        } else if (e.kind == HidStatEvent::Address10Read) {
            ++i;
            const Bytes b = bytesFrom(end);
            withBytes([&](Bytes h, bool last) { noteAddress10Read(row, e.value, e.header, e.ack, h, last); }, b, end);
        } else {
            const Bytes b = bytesFrom(end);
            withBytes([&](Bytes h, bool last) { noteBytes(row, h, last); }, b, end);
        }
    }
}

} // namespace pa::modules::hid_i2c
