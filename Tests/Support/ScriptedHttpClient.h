#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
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

    /// Answers the oldest request still waiting.
    void answer(HttpResponse response) {
        if (waiting_.empty()) throw std::logic_error("no request is waiting for an answer");
        auto completion = std::move(waiting_.front());
        waiting_.pop_front();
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
