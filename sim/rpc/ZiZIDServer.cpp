// The stand-in RPC server library: a gRPC server on the loopback address whose
// calls run the handlers the remote control registered (on gRPC's threads),
// and a small client of the same protocol.

#include "sim/rpc/ZiZIDExports.h"

#include "ZiZID.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ViWriteFn = uint32_t (*)(uint32_t *jobId, const char *line);
using ViReadFn = uint32_t (*)(uint32_t jobId, char *buffer, int64_t bufferSize, int64_t *returnedCount);
using WaitFn = uint32_t (*)();
using SendJsonFn = uint32_t (*)(uint32_t jobId, const char *payload);
using RequestJsonFn = uint32_t (*)(int32_t jobId, int32_t configType, char *buffer, int64_t bufferSize,
                                   int64_t *returnedCount);

// No handler registered for a call.
constexpr uint32_t kNoHandler = 1000;
// The largest answer a client may ask for in one read.
constexpr int64_t kMaxReadBytes = int64_t(64) << 20;

// Atomic because gRPC's threads read a slot while SetHandler may be writing it. A slot is null
// until a handler is set.
std::atomic<void *> g_handlers[5];

// The cast is right only if the pointer stored at this index really has the type Fn. SetHandler
// takes a plain void pointer and cannot check that, so index and type must match in the methods
// below.
template <class Fn>
Fn handler(int index)
{
    return reinterpret_cast<Fn>(g_handlers[index].load());
}

// Reads an answer of at most `size` bytes through a handler into `reply`.
template <class Call>
void readAnswer(int64_t size, zizid::ReadReply *reply, Call call)
{
    // The size comes from the client, so it is limited before memory is taken: a request for 100
    // MiB allocates 64 MiB. The vector has at least one byte, so data() points at storage even for
    // a size of 0.
    const int64_t bounded = std::clamp<int64_t>(size, 0, kMaxReadBytes);
    std::vector<char> buffer(size_t(std::max<int64_t>(bounded, 1)));
    int64_t count = 0;
    // A size of zero or less reaches the handler unchanged, and the handler decides on the code.
    // bounded is 0 then, so no data enters the reply.
    const uint32_t code = call(buffer.data(), size <= 0 ? size : bounded, &count);
    reply->set_code(code);
    // The handler may report a count larger than the buffer; the min keeps the copy inside it.
    // Data is sent only with code 0.
    if (code == 0 && count > 0)
        reply->set_data(buffer.data(), size_t(std::min(count, bounded)));
}

// Each method loads its handler once, so a SetHandler during the call cannot change it half way. A
// handler's failure travels in the reply's code while the gRPC status stays OK, which lets the
// client tell it from a transport failure. Calls can run on several threads at once, and no lock
// is held around a handler.
class VisaService final : public zizid::Visa::Service
{
public:
    grpc::Status ViWrite(grpc::ServerContext *, const zizid::WriteRequest *req, zizid::WriteReply *reply) override
    {
        auto fn = handler<ViWriteFn>(0);
        uint32_t job = 0;
        // The handler takes a zero-terminated line.
        const std::string line = req->command().substr(0, req->command().find('\0'));
        // Without a handler the job id in the reply stays 0.
        reply->set_code(fn ? fn(&job, line.c_str()) : kNoHandler);
        reply->set_job_id(job);
        return grpc::Status::OK;
    }
    grpc::Status ViRead(grpc::ServerContext *, const zizid::ReadRequest *req, zizid::ReadReply *reply) override
    {
        auto fn = handler<ViReadFn>(1);
        if (!fn) {
            reply->set_code(kNoHandler);
            return grpc::Status::OK;
        }
        // The lambda may capture by reference because readAnswer calls it before it returns.
        readAnswer(req->buffer_size(), reply,
                   [&](char *b, int64_t n, int64_t *c) { return fn(req->job_id(), b, n, c); });
        return grpc::Status::OK;
    }
    grpc::Status WaitRemoteResult(grpc::ServerContext *, const zizid::Empty *, zizid::CodeReply *reply) override
    {
        auto fn = handler<WaitFn>(2);
        reply->set_code(fn ? fn() : kNoHandler);
        return grpc::Status::OK;
    }
    grpc::Status SendJsonFile(grpc::ServerContext *, const zizid::JsonRequest *req, zizid::CodeReply *reply) override
    {
        auto fn = handler<SendJsonFn>(3);
        // Cut at the first zero byte, as in ViWrite; without one, find gives npos and substr keeps
        // the whole text.
        const std::string payload = req->payload().substr(0, req->payload().find('\0'));
        reply->set_code(fn ? fn(req->job_id(), payload.c_str()) : kNoHandler);
        return grpc::Status::OK;
    }
    grpc::Status RequestJsonFile(grpc::ServerContext *, const zizid::JsonFileRequest *req,
                                 zizid::ReadReply *reply) override
    {
        auto fn = handler<RequestJsonFn>(4);
        if (!fn) {
            reply->set_code(kNoHandler);
            return grpc::Status::OK;
        }
        readAnswer(req->buffer_size(), reply, [&](char *b, int64_t n, int64_t *c) {
            return fn(req->job_id(), req->config_type(), b, n, c);
        });
        return grpc::Status::OK;
    }
};

// lock guards the other members. The server holds a plain pointer to the service, so the service
// must outlive it; the order of the two members gives this on destruction too, since the later one
// goes first.
struct ServerState {
    std::mutex lock;
    std::unique_ptr<VisaService> service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    std::string error;
};

ServerState &state()
{
    static ServerState s;
    return s;
}

struct Client {
    std::unique_ptr<zizid::Visa::Stub> stub;
};

// Client calls give up after this long (a server call waits up to 3 s itself).
constexpr auto kClientDeadline = std::chrono::seconds(30);

template <class Req, class Rep, class Method>
bool call(void *client, Method method, const Req &req, Rep *rep)
{
    auto *c = static_cast<Client *>(client);
    // A null handle fails like a broken connection, and the exports turn both into
    // ZIZID_CALL_FAILED.
    if (!c)
        return false;
    // gRPC allows a ClientContext to be used for one call only, so each call makes its own.
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + kClientDeadline);
    return (c->stub.get()->*method)(&context, req, rep).ok();
}

uint32_t copyOut(const zizid::ReadReply &rep, char *buffer, int64_t bufferSize, int64_t *returnedCount)
{
    if (rep.code() != 0)
        return rep.code();
    // Bounded by the reply and by the buffer: 10 bytes for a buffer of 4 copy 4 and report 4. No
    // zero byte follows copied data, so the caller has to use the count. With a nonzero code,
    // buffer and count were left untouched above.
    const int64_t n = std::min<int64_t>(int64_t(rep.data().size()), std::max<int64_t>(bufferSize, 0));
    if (buffer && n > 0)
        std::copy_n(rep.data().data(), size_t(n), buffer);
    else if (buffer && bufferSize > 0)
        buffer[0] = 0;
    if (returnedCount)
        *returnedCount = n;
    return 0;
}

} // namespace

ZIZID_EXPORT bool Start(unsigned short port)
{
    ServerState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A second Start without a Close fails and leaves the running server as it is.
    if (s.server)
        return false;
    s.service = std::make_unique<VisaService>();
    grpc::ServerBuilder builder;
    // Port 0 lets the system pick a free port; chosen receives the real one, which GetPort then
    // reports. It stays 0 when the bind fails.
    int chosen = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &chosen);
    builder.RegisterService(s.service.get());
    s.server = builder.BuildAndStart();
    if (!s.server || chosen == 0) {
        s.server.reset();
        s.service.reset();
        s.error = "cannot listen on port " + std::to_string(port);
        return false;
    }
    s.port = chosen;
    s.error.clear();
    return true;
}

// The lock is held through the whole shutdown, so Start, IsListening and GetPort wait for it. A
// handler must not call this, since the shutdown would wait for that handler's own call.
ZIZID_EXPORT void Close()
{
    ServerState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.server) {
        // Calls still running get a short while to end, then are cancelled.
        s.server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
        s.server->Wait();
    }
    // The server goes first because it still points at the service.
    s.server.reset();
    s.service.reset();
    s.port = 0;
}

ZIZID_EXPORT bool IsListening()
{
    ServerState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.server != nullptr;
}

ZIZID_EXPORT int GetPort()
{
    ServerState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.port;
}

ZIZID_EXPORT const char *GetError()
{
    return state().error.c_str();
}

// A null fn takes the handler away, and its calls then answer 1000. This works before Start and
// while serving; a call that has already loaded the former pointer still runs it.
ZIZID_EXPORT int SetHandler(int index, void *fn)
{
    if (index < 0 || index > 4)
        return -1;
    g_handlers[index].store(fn);
    return 0;
}

ZIZID_EXPORT const char *get_version_string()
{
    return "ZiZID stand-in 1.0 (gRPC)";
}

// ---------------------------------------------------------------- client

ZIZID_EXPORT void *ZiZIDClient_Open(const char *target)
{
    auto *c = new Client;
    // The channel connects only when it is needed, so a handle comes back even if nothing listens
    // at the target; the first call then answers ZIZID_CALL_FAILED. The handle must be given back
    // with ZiZIDClient_Close.
    c->stub = zizid::Visa::NewStub(grpc::CreateChannel(target ? target : "", grpc::InsecureChannelCredentials()));
    return c;
}

ZIZID_EXPORT void ZiZIDClient_Close(void *client)
{
    delete static_cast<Client *>(client);
}

ZIZID_EXPORT uint32_t ZiZIDClient_ViWrite(void *client, const char *line, uint32_t *jobId)
{
    zizid::WriteRequest req;
    req.set_command(line ? line : "");
    zizid::WriteReply rep;
    if (!call(client, &zizid::Visa::Stub::ViWrite, req, &rep))
        return ZIZID_CALL_FAILED;
    // Stored also when the code reports an error. After a transport failure the caller's value is
    // left as it was.
    if (jobId)
        *jobId = rep.job_id();
    return rep.code();
}

ZIZID_EXPORT uint32_t ZiZIDClient_ViRead(void *client, uint32_t jobId, char *buffer, int64_t bufferSize,
                                         int64_t *returnedCount)
{
    zizid::ReadRequest req;
    req.set_job_id(jobId);
    // The server limits its answer to this size, and copyOut applies the limit again on this side.
    req.set_buffer_size(bufferSize);
    zizid::ReadReply rep;
    if (!call(client, &zizid::Visa::Stub::ViRead, req, &rep))
        return ZIZID_CALL_FAILED;
    return copyOut(rep, buffer, bufferSize, returnedCount);
}

// Blocks until the handler on the server returns, for at most the client deadline of 30 s.
ZIZID_EXPORT uint32_t ZiZIDClient_WaitRemoteResult(void *client)
{
    zizid::CodeReply rep;
    if (!call(client, &zizid::Visa::Stub::WaitRemoteResult, zizid::Empty(), &rep))
        return ZIZID_CALL_FAILED;
    return rep.code();
}

ZIZID_EXPORT uint32_t ZiZIDClient_SendJsonFile(void *client, uint32_t jobId, const char *payload)
{
    zizid::JsonRequest req;
    req.set_job_id(jobId);
    req.set_payload(payload ? payload : "");
    zizid::CodeReply rep;
    if (!call(client, &zizid::Visa::Stub::SendJsonFile, req, &rep))
        return ZIZID_CALL_FAILED;
    return rep.code();
}

ZIZID_EXPORT uint32_t ZiZIDClient_RequestJsonFile(void *client, int32_t jobId, int32_t configType, char *buffer,
                                                  int64_t bufferSize, int64_t *returnedCount)
{
    zizid::JsonFileRequest req;
    req.set_job_id(jobId);
    req.set_config_type(configType);
    req.set_buffer_size(bufferSize);
    zizid::ReadReply rep;
    if (!call(client, &zizid::Visa::Stub::RequestJsonFile, req, &rep))
        return ZIZID_CALL_FAILED;
    return copyOut(rep, buffer, bufferSize, returnedCount);
}
