// Forwarding to the driver binding.

#include "la/capture/LaDriverCalls.h"

#include "app/DrvLib.h"

namespace LaDrv {

int paSelectProtocolOC(int slot, quint32 protocolId, qint64 sampleRate, bool f1, bool f2)
{
    return int(DrvLib::paSelectProtocolOC(uint32_t(slot), protocolId, sampleRate, f1, f2));
}

int paSetStateMode(int slot, int a, int b)
{
    return int(DrvLib::paSetStateMode(uint32_t(slot), a, b));
}

int paSetWatchDog(int slot, bool on)
{
    return int(DrvLib::paSetWatchDog(uint32_t(slot), on));
}

int paSetDDRParam(int slot, int a, int b)
{
    return int(DrvLib::paSetDDRParam(uint32_t(slot), a, b));
}

int paSetLAThreshold(int slot, int mv)
{
    return int(DrvLib::paSetLAThreshold(uint32_t(slot), mv));
}

int paSetI2CThreshold(int slot, int mv)
{
    return int(DrvLib::paSetI2CThreshold(uint32_t(slot), mv));
}

int paEnableExtPin(int slot, bool on)
{
    return int(DrvLib::paEnableExtPin(uint32_t(slot), on));
}

int paSelectExtPin(int slot, int kind)
{
    return int(DrvLib::paSelectExtPin(uint32_t(slot), kind));
}

int paSetSelI2CPort(int slot, int port)
{
    return int(DrvLib::paSetSelI2CPort(uint32_t(slot), port));
}

int paSetChMask(int slot, qint64 mask)
{
    return int(DrvLib::paSetChMask(uint32_t(slot), mask));
}

int paSetChWidth(int slot, int width)
{
    return int(DrvLib::paSetChWidth(uint32_t(slot), width));
}

int paSetSampleRate(int slot, qint64 rate)
{
    return int(DrvLib::paSetSampleRate(uint32_t(slot), rate));
}

int paSetTimeOutValue(int slot, int value)
{
    return int(DrvLib::paSetTimeOutValue(uint32_t(slot), value));
}

int paSetPassCnt(int slot, int count)
{
    return int(DrvLib::paSetPassCnt(uint32_t(slot), count));
}

int paSetGlitchFilter(int slot, const quint8 *block, int size, quint8 value)
{
    return int(DrvLib::paSetGlitchFilter(uint32_t(slot), block, size, value));
}

int paSendCmd(int slot, int command, const quint8 *data, int length)
{
    return int(DrvLib::paSendCmd(uint32_t(slot), command, data, length));
}

int paSetTrigIn(int slot, int on)
{
    return int(DrvLib::paSetTrigIn(uint32_t(slot), on));
}

int paEnablePureLAMode(int slot, bool on)
{
    return int(DrvLib::paEnablePureLAMode(uint32_t(slot), on));
}

int paEnableLAMode(int slot, bool on)
{
    return int(DrvLib::paEnableLAMode(uint32_t(slot), on));
}

int paStop(int slot)
{
    return int(DrvLib::paStop(uint32_t(slot)));
}

int laRun(int slot)
{
    return int(DrvLib::laRun(uint32_t(slot)));
}

int laStop(int slot)
{
    return int(DrvLib::laStop(uint32_t(slot)));
}

int laRead(int slot, uchar *buffer, int size)
{
    return int(DrvLib::laRead(uint32_t(slot), buffer, size));
}

int paReadThread(int slot, uchar *buffer, qint64 size, bool freeRun, int position)
{
    return int(DrvLib::paReadThread(uint32_t(slot), buffer, size, freeRun, position));
}

int paReadThreadStatus(int slot, int64_t *bytes)
{
    return int(DrvLib::paReadThreadStatus(uint32_t(slot), bytes));
}

int paReadThreadInfo(int slot, uint64_t *start, uint64_t *end, uint64_t *trigger)
{
    return int(DrvLib::paReadThreadInfo(uint32_t(slot), start, end, trigger));
}

} // namespace LaDrv
