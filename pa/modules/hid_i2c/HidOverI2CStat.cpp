// Statistics of a HID over I2C capture: the I2C family's address nodes with
// read and write counts, acknowledge counts and a transaction-length
// histogram, counted from the decoder's transaction steps.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

namespace pa::modules::hid_i2c {

void cHIDOverI2CStat::CountTransaction(const HidStatEvent *events, int n, qint32 row, bool close)
{
    StatLock lock(this);
    m_value = row;
    for (int i = 0; i < n;) {
        const HidStatEvent &e = events[i];
        switch (e.kind) {
        case HidStatEvent::Address:
            noteAddress(row, e.value, e.ack, e.tenBit);
            ++i;
            break;
        case HidStatEvent::Address10Read:
            noteAddress10Read(row, e.value, e.header, e.ack);
            ++i;
            break;
        case HidStatEvent::DataByte:
        case HidStatEvent::CountByte: {
            // A run of bytes in one note: the data bytes count one by one as
            // a run of them does, the count bytes in the length only.
            int data = 0, nacks = 0, uncounted = 0;
            for (; i < n && (events[i].kind == HidStatEvent::DataByte || events[i].kind == HidStatEvent::CountByte);
                 ++i) {
                if (events[i].kind == HidStatEvent::CountByte) {
                    ++uncounted;
                } else {
                    ++data;
                    nacks += events[i].ack ? 1 : 0;
                }
            }
            noteData(row, data, nacks, uncounted);
            break;
        }
        }
    }
    if (close)
        noteClose(row);
}

} // namespace pa::modules::hid_i2c
