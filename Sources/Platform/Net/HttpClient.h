#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/UrlError.h"

namespace halvex {

/// One GET over https.
struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Seconds for the whole transfer; 0 for no limit (a download keeps its lowest speed).
    double timeoutSeconds = 20;
    /// Seconds to establish the connection.
    double connectTimeoutSeconds = 20;
    /// A transfer that receives fewer than `lowSpeedBytesPerSecond` × `lowSpeedSeconds`
    /// bytes in any stretch of `lowSpeedSeconds` (one that receives nothing included)
    /// fails with `UrlError::tooSlow`; 0 for no such limit.
    double lowSpeedBytesPerSecond = 0;
    double lowSpeedSeconds = 0;
    /// The longest body kept in `HttpResponse::body`; a longer one fails the request
    /// with `UrlError::responseTooLarge`.
    std::size_t maxBody = 1 << 20;
    /// When set, the body is handed here in pieces, on the client's own thread, in
    /// place of being kept; the status is known by then. Returning false stops the
    /// transfer with `UrlError::cancelled`.
    std::function<bool(long status, std::span<const std::uint8_t> bytes)> receive{};
};

/// How a request ended: a status and body, or an error (with the status when the
/// server's answer had begun).
struct HttpResponse {
    std::optional<UrlError> error{};
    /// The HTTP status; 0 when no answer arrived.
    long status = 0;
    std::string body{};
    /// The transfer library's description of `error`.
    std::string errorText{};
};

/// Sends requests, from any thread, without blocking the caller; the completion runs on the
/// main queue.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(HttpRequest request, std::function<void(HttpResponse)> completion) = 0;
};

}  // namespace halvex
