#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/HttpClient.h"

namespace halvex::test {

/// An HTTP client whose answers a test gives: each request waits until `answer`
/// hands its response to the main queue, as the real client does.
class ScriptedHttpClient final : public HttpClient {
public:
    explicit ScriptedHttpClient(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    void get(HttpRequest request, std::function<void(HttpResponse)> completion) override {
        requests.push_back(std::move(request));
        waiting_.push_back(std::move(completion));
    }

    /// Answers the oldest request still waiting. A request that receives its body in
    /// pieces gets it in pieces of `piece` bytes first, until it stops the transfer.
    void answer(HttpResponse response, std::size_t piece = 16384) {
        if (waiting_.empty()) throw std::logic_error("no request is waiting for an answer");
        auto completion = std::move(waiting_.front());
        waiting_.pop_front();
        const auto& request = requests[requests.size() - waiting_.size() - 1];
        if (request.receive && !response.error) {
            const std::string body = std::exchange(response.body, {});
            for (std::size_t at = 0; at < body.size(); at += piece) {
                const auto length = std::min(piece, body.size() - at);
                const std::span<const std::uint8_t> bytes(
                    reinterpret_cast<const std::uint8_t*>(body.data()) + at, length);
                if (!request.receive(response.status, bytes)) {
                    response.error = UrlError::cancelled;
                    break;
                }
            }
        }
        mainQueue_->async(
            [completion = std::move(completion), response = std::move(response)] { completion(response); });
    }
    std::size_t waiting() const { return waiting_.size(); }

    std::vector<HttpRequest> requests;

private:
    std::shared_ptr<MainQueue> mainQueue_;
    std::deque<std::function<void(HttpResponse)>> waiting_;
};

}  // namespace halvex::test
