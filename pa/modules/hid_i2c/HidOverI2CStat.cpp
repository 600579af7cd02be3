// Statistics of a HID over I2C capture: the I2C family's address nodes with
// read and write counts, acknowledge counts and a transaction-length
// histogram, counted from the decoder's transaction steps.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

namespace pa::modules::hid_i2c {

void cHIDOverI2CStat::ResetTree()
{
    cI2CFamilyStat::ResetTree();
    StatLock lock(this);
    m_bytes = 0;
}

void cHIDOverI2CStat::CountTransaction(const HidStatEvent *events, int n, qint32 row, bool close)
{
    StatLock lock(this);
    m_value = row;
    for (int i = 0; i < n; ++i) {
        const HidStatEvent &e = events[i];
        switch (e.kind) {
        case HidStatEvent::Address:
            m_bytes = 0;
            selectNode(e.value >> 1, e.tenBit);
            countAddress(e.value & 1, e.ack);
            break;
        case HidStatEvent::Address10Read:
            m_bytes = 0;
            if (selectExistingNode(e.value >> 1))
                countAddress(e.header & 1, e.ack);
            break;
        case HidStatEvent::DataByte:
            ++m_bytes;
            countData(1, e.ack ? 1 : 0);
            break;
        case HidStatEvent::CountByte: ++m_bytes; break;
        }
    }
    if (close) {
        closeSegment(m_bytes);
        m_bytes = 0;
    }
}

} // namespace pa::modules::hid_i2c
