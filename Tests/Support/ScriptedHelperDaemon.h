#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "Support/FakeDaemon.h"

namespace halvex::test {

/// A fake daemon that speaks the protocol on the daemon's socket under the current
/// root prefix: each request is decoded, recorded and answered with what the handler
/// returns. A handler that returns nothing closes the connection without a reply,
/// which the client sees as a time-out; an undecodable line is closed on unrecorded.
class ScriptedHelperDaemon {
public:
    using Handler = std::function<std::optional<HelperReply>(const HelperRequest&)>;

    /// Serves with `handler`; by default every request succeeds (see `answer`).
    explicit ScriptedHelperDaemon(Handler handler = answer);

    /// Replaces the handler for the connections that follow.
    void setHandler(Handler handler);
    /// Every request decoded so far, oldest first.
    std::vector<HelperRequest> requests() const;
    /// The requests of one command, oldest first.
    std::vector<HelperRequest> requests(HelperCommand command) const;
    void clearRequests();

    /// A status as a current daemon reports it.
    static HelperStatus sampleStatus();
    /// `ok` true with nothing else.
    static HelperReply success(const HelperRequest& request);
    /// `ok` false with `error`.
    static HelperReply failure(const HelperRequest& request, std::string error);
    /// The sample status for `status`, success for every other command.
    static std::optional<HelperReply> answer(const HelperRequest& request);

private:
    void serve(FakeConnection& connection);

    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<HelperRequest> requests_;
    FakeDaemon daemon_;  // last: its thread uses the members above
};

}  // namespace halvex::test
