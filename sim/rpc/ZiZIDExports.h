#pragma once
// The exports of the stand-in RPC server library, C linkage. The server part
// is what the remote control's binding resolves; the client part is for the
// tests and the benchmark (a real client would speak ZiZID.proto itself).

#include <cstdint>

#define ZIZID_EXPORT extern "C" __attribute__((visibility("default")))

// ---- server: serves the registered handlers on 127.0.0.1:port ---------------
ZIZID_EXPORT bool Start(unsigned short port);
ZIZID_EXPORT void Close();
ZIZID_EXPORT bool IsListening();
ZIZID_EXPORT int GetPort();
ZIZID_EXPORT const char *GetError();
// index 0 ViWrite, 1 ViRead, 2 waitRemoteResult, 3 sendJsonFile, 4 requestJsonFile.
ZIZID_EXPORT int SetHandler(int index, void *handler);
ZIZID_EXPORT const char *get_version_string();

// ---- client -----------------------------------------------------------------
// Transport failures answer ZIZID_CALL_FAILED.
constexpr uint32_t ZIZID_CALL_FAILED = 0xFFFFFFFFu;
ZIZID_EXPORT void *ZiZIDClient_Open(const char *target);   // "127.0.0.1:5025"
ZIZID_EXPORT void ZiZIDClient_Close(void *client);
ZIZID_EXPORT uint32_t ZiZIDClient_ViWrite(void *client, const char *line, uint32_t *jobId);
ZIZID_EXPORT uint32_t ZiZIDClient_ViRead(void *client, uint32_t jobId, char *buffer, int64_t bufferSize,
                                         int64_t *returnedCount);
ZIZID_EXPORT uint32_t ZiZIDClient_WaitRemoteResult(void *client);
ZIZID_EXPORT uint32_t ZiZIDClient_SendJsonFile(void *client, uint32_t jobId, const char *payload);
ZIZID_EXPORT uint32_t ZiZIDClient_RequestJsonFile(void *client, int32_t jobId, int32_t configType, char *buffer,
                                                  int64_t bufferSize, int64_t *returnedCount);
