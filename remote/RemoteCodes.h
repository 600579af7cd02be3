#pragma once
// Result codes of the remote command handlers: 0 (done), 1 (done, the answer
// is the reply text), 129 (done, large answer) or an error code, which goes
// back as result kind 2.

#include <QtGlobal>

namespace RemoteCode {
constexpr quint32 Done = 0;
constexpr quint32 Text = 1;
constexpr quint32 ChannelWidthQuery = 2;
constexpr quint32 NoEntry = 2;               // a query with nothing to answer
constexpr quint32 BadParameter = 13;
constexpr quint32 NoStatisticsParameter = 14;
constexpr quint32 NotSupported = 1000;
constexpr quint32 NoPage = 1002;
constexpr quint32 TooManyPages = 1003;
constexpr quint32 Busy = 1004;
constexpr quint32 NotLaPage = 1005;
constexpr quint32 NotPaPage = 1006;
constexpr quint32 NotDecodeReport = 1007;
constexpr quint32 NotReportKind4 = 1008;
constexpr quint32 BadOption = 1009;
constexpr quint32 NoFile = 1010;
constexpr quint32 CaptureRunning = 1011;
constexpr quint32 CaptureNotRunning = 1012;
constexpr quint32 BadCell = 1013;
constexpr quint32 OutOfRange = 1014;
constexpr quint32 InvalidParameter = 1015;
constexpr quint32 JsonRejected = 1016;
constexpr quint32 ImageNotSaved = 1017;
constexpr quint32 NotTransitionReport = 1018;
constexpr quint32 NotMeasurementReport = 1019;
constexpr quint32 NoSuchLabel = 1020;
constexpr quint32 MixedRange = 1021;
constexpr quint32 NoSuchDevice = 1027;
constexpr quint32 NotInList = 1028;
constexpr quint32 NoFetchList = 1029;
constexpr quint32 EmptyNamePart = 1030;
constexpr quint32 NoSuchColumn = 1031;
constexpr quint32 AlreadySelected = 1032;
constexpr quint32 WholeRowOnly = 1033;
constexpr quint32 NotExerciserPage = 1034;
constexpr quint32 StackCheckFailed = 1043;
constexpr quint32 NoJsonExchange = 9995;
constexpr quint32 NoHandler = 9998;
} // namespace RemoteCode
