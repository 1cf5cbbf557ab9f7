/*
 * Answers helper requests on a socket through a replaceable handler. The fake daemon passes each
 * connection to serve(), which reads one line, decodes and records the request, and sends back
 * what the handler returns. Tests look at the record through requests(); one mutex guards both the
 * record and the handler.
 */
#include "Support/ScriptedHelperDaemon.h"

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/RootPrefix.h"

namespace halvex::test {

ScriptedHelperDaemon::ScriptedHelperDaemon(Handler handler)
    : handler_(std::move(handler)),
      daemon_(RootPrefix::resolve(HelperClient::socketPath), [this](FakeConnection& c) { serve(c); }) {}

void ScriptedHelperDaemon::serve(FakeConnection& connection) {
    const auto line = connection.readRequest();
    if (!line) return;
    std::optional<HelperRequest> request;
    try {
        request = HelperRequest::decode(*line);
    } catch (const HelperDecodingError&) {
        return;
    }
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
        // Copied under the lock and called outside it, so a handler may itself call requests() or
        // setHandler() without deadlock, and a slow one does not block the test thread.
        handler = handler_;
    }
    if (const auto reply = handler(*request)) connection.send(reply->encode() + "\n");
}

void ScriptedHelperDaemon::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<HelperRequest> ScriptedHelperDaemon::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<HelperRequest> ScriptedHelperDaemon::requests(HelperCommand command) const {
    std::vector<HelperRequest> matching;
    // Iterates over the copy that the other overload made under the lock, so moving elements out
    // leaves the record intact. Locking here as well would deadlock.
    for (auto& request : requests()) {
        if (request.command == command) matching.push_back(std::move(request));
    }
    return matching;
}

void ScriptedHelperDaemon::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

HelperStatus ScriptedHelperDaemon::sampleStatus() {
    return HelperStatus("1.3.8", 4242, false, false, false, std::nullopt, "smc", Date{789000000.0},
                        std::nullopt, 2);
}

HelperReply ScriptedHelperDaemon::success(const HelperRequest& request) {
    return HelperReply{request.id, true};
}

HelperReply ScriptedHelperDaemon::failure(const HelperRequest& request, std::string error) {
    return HelperReply{request.id, false, std::move(error)};
}

std::optional<HelperReply> ScriptedHelperDaemon::answer(const HelperRequest& request) {
    HelperReply reply = success(request);
    if (request.command == HelperCommand::status) reply.status = sampleStatus();
    return reply;
}

}  // namespace halvex::test
