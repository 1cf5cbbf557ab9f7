#pragma once

#include <atomic>
#include <memory>

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Net/HttpClient.h"

namespace halvex {

/// Requests with libcurl on a worker thread of their own, handing each answer to the
/// main queue. Only https is spoken, redirects included; peers are checked against
/// the system's certificate bundle under the root prefix.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(std::shared_ptr<MainQueue> mainQueue);
    ~CurlHttpClient() override;

    void get(HttpRequest request, std::function<void(HttpResponse)> completion) override;

    /// Runs one request on the calling thread; it stops as soon as `closing` turns true.
    static HttpResponse perform(const HttpRequest& request, const std::atomic<bool>* closing = nullptr);
    /// The certificate bundle peers are checked against.
    static std::string certificateBundle();
    /// libcurl's result codes in this client's terms.
    static UrlError errorFor(int curlCode);

private:
    std::shared_ptr<MainQueue> mainQueue_;
    /// Set when the client goes, so that a long download never holds up the exit.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SerialQueue> worker_;
};

}  // namespace halvex
