// Forwarding to the driver binding.

#include "la/capture/LaDriverCalls.h"

#if __has_include("app/DrvLib.h")
#include "app/DrvLib.h"
#define LA_HAVE_DRVLIB 1
#endif

namespace LaDrv {

int paSelectProtocolOC(int slot, quint32 protocolId, qint64 sampleRate, bool f1, bool f2)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSelectProtocolOC(slot, protocolId, sampleRate, f1, f2));
#else
    Q_UNUSED(slot);
    Q_UNUSED(protocolId);
    Q_UNUSED(sampleRate);
    Q_UNUSED(f1);
    Q_UNUSED(f2);
    return 0;
#endif
}

int paSetStateMode(int slot, int a, int b)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetStateMode(slot, a, b));
#else
    Q_UNUSED(slot);
    Q_UNUSED(a);
    Q_UNUSED(b);
    return 0;
#endif
}

int paSetWatchDog(int slot, bool on)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetWatchDog(slot, on));
#else
    Q_UNUSED(slot);
    Q_UNUSED(on);
    return 0;
#endif
}

int paSetDDRParam(int slot, int a, int b)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetDDRParam(slot, a, b));
#else
    Q_UNUSED(slot);
    Q_UNUSED(a);
    Q_UNUSED(b);
    return 0;
#endif
}

int paSetLAThreshold(int slot, int mv)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetLAThreshold(slot, mv));
#else
    Q_UNUSED(slot);
    Q_UNUSED(mv);
    return 0;
#endif
}

int paSetI2CThreshold(int slot, int mv)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetI2CThreshold(slot, mv));
#else
    Q_UNUSED(slot);
    Q_UNUSED(mv);
    return 0;
#endif
}

int paEnableExtPin(int slot, bool on)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paEnableExtPin(slot, on));
#else
    Q_UNUSED(slot);
    Q_UNUSED(on);
    return 0;
#endif
}

int paSelectExtPin(int slot, int kind)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSelectExtPin(slot, kind));
#else
    Q_UNUSED(slot);
    Q_UNUSED(kind);
    return 0;
#endif
}

int paSetSelI2CPort(int slot, int port)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetSelI2CPort(slot, port));
#else
    Q_UNUSED(slot);
    Q_UNUSED(port);
    return 0;
#endif
}

int paSetChMask(int slot, qint64 mask)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetChMask(slot, mask));
#else
    Q_UNUSED(slot);
    Q_UNUSED(mask);
    return 0;
#endif
}

int paSetChWidth(int slot, int width)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetChWidth(slot, width));
#else
    Q_UNUSED(slot);
    Q_UNUSED(width);
    return 0;
#endif
}

int paSetSampleRate(int slot, qint64 rate)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetSampleRate(slot, rate));
#else
    Q_UNUSED(slot);
    Q_UNUSED(rate);
    return 0;
#endif
}

int paSetTimeOutValue(int slot, int value)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetTimeOutValue(slot, value));
#else
    Q_UNUSED(slot);
    Q_UNUSED(value);
    return 0;
#endif
}

int paSetPassCnt(int slot, int count)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetPassCnt(slot, count));
#else
    Q_UNUSED(slot);
    Q_UNUSED(count);
    return 0;
#endif
}

int paSetGlitchFilter(int slot, const quint8 *block, int size, quint8 value)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetGlitchFilter(slot, block, size, value));
#else
    Q_UNUSED(slot);
    Q_UNUSED(block);
    Q_UNUSED(size);
    Q_UNUSED(value);
    return 0;
#endif
}

int paSendCmd(int slot, int command, const quint8 *data, int length)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSendCmd(slot, command, data, length));
#else
    Q_UNUSED(slot);
    Q_UNUSED(command);
    Q_UNUSED(data);
    Q_UNUSED(length);
    return 0;
#endif
}

int paSetTrigIn(int slot, int on)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paSetTrigIn(slot, on));
#else
    Q_UNUSED(slot);
    Q_UNUSED(on);
    return 0;
#endif
}

int paEnablePureLAMode(int slot, bool on)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paEnablePureLAMode(slot, on));
#else
    Q_UNUSED(slot);
    Q_UNUSED(on);
    return 0;
#endif
}

int paEnableLAMode(int slot, bool on)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paEnableLAMode(slot, on));
#else
    Q_UNUSED(slot);
    Q_UNUSED(on);
    return 0;
#endif
}

int paStop(int slot)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paStop(slot));
#else
    Q_UNUSED(slot);
    return 0;
#endif
}

int laRun(int slot)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::laRun(slot));
#else
    Q_UNUSED(slot);
    return 0;
#endif
}

int laStop(int slot)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::laStop(slot));
#else
    Q_UNUSED(slot);
    return 0;
#endif
}

int laRead(int slot, uchar *buffer, int size)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::laRead(slot, buffer, size));
#else
    Q_UNUSED(slot);
    Q_UNUSED(buffer);
    Q_UNUSED(size);
    return 0;
#endif
}

int paReadThread(int slot, uchar *buffer, qint64 size, bool freeRun, int position)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paReadThread(slot, buffer, size, freeRun, position));
#else
    Q_UNUSED(slot);
    Q_UNUSED(buffer);
    Q_UNUSED(size);
    Q_UNUSED(freeRun);
    Q_UNUSED(position);
    return 0;
#endif
}

int paReadThreadStatus(int slot, int64_t *bytes)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paReadThreadStatus(slot, bytes));
#else
    Q_UNUSED(slot);
    Q_UNUSED(bytes);
    return 0;
#endif
}

int paReadThreadInfo(int slot, uint64_t *start, uint64_t *end, uint64_t *trigger)
{
#ifdef LA_HAVE_DRVLIB
    return int(DrvLib::paReadThreadInfo(slot, start, end, trigger));
#else
    Q_UNUSED(slot);
    Q_UNUSED(start);
    Q_UNUSED(end);
    Q_UNUSED(trigger);
    return 0;
#endif
}

} // namespace LaDrv
