#pragma once
// The driver entry points the logic-analyzer capture calls, with the argument
// types the capture uses. Forwarded to the driver binding; an entry the driver
// does not provide does nothing and returns 0.

#include <QtGlobal>

#include <cstdint>

namespace LaDrv {
int paSelectProtocolOC(int slot, quint32 protocolId, qint64 sampleRate, bool f1, bool f2);
int paSetStateMode(int slot, int a, int b);
int paSetWatchDog(int slot, bool on);
int paSetDDRParam(int slot, int a, int b);
int paSetLAThreshold(int slot, int mv);
int paSetI2CThreshold(int slot, int mv);
int paEnableExtPin(int slot, bool on);
int paSelectExtPin(int slot, int kind);
int paSetSelI2CPort(int slot, int port);
int paSetChMask(int slot, qint64 mask);
int paSetChWidth(int slot, int width);
int paSetSampleRate(int slot, qint64 rate);
int paSetTimeOutValue(int slot, int value);
int paSetPassCnt(int slot, int count);
int paSetGlitchFilter(int slot, const quint8 *block, int size, quint8 value);
int paSendCmd(int slot, int command, const quint8 *data, int length);
int paSetTrigIn(int slot, int on);
int paEnablePureLAMode(int slot, bool on);
int paEnableLAMode(int slot, bool on);
int paStop(int slot);
int laRun(int slot);
int laStop(int slot);
int laRead(int slot, uchar *buffer, int size);
int paReadThread(int slot, uchar *buffer, qint64 size, bool freeRun, int position);
int paReadThreadStatus(int slot, int64_t *bytes);
int paReadThreadInfo(int slot, uint64_t *start, uint64_t *end, uint64_t *trigger);
} // namespace LaDrv
