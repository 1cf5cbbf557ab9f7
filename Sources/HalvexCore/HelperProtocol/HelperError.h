#pragma once

#include <exception>
#include <string>

namespace halvex {

/// Why an exchange with the daemon failed; `what()` is the text shown to the user.
class HelperError : public std::exception {
public:
    enum class Kind {
        connection,       ///< detail: what failed
        invalidResponse,  ///< detail: why the reply was unreadable
        remote,           ///< detail: the daemon's own message
        notInstalled,
        notRunning,
        permissionDenied,
        timeout,
    };

    static HelperError connection(std::string detail) {
        return HelperError(Kind::connection, std::move(detail));
    }
    static HelperError invalidResponse(std::string detail) {
        return HelperError(Kind::invalidResponse, std::move(detail));
    }
    static HelperError remote(std::string message) { return HelperError(Kind::remote, std::move(message)); }
    static HelperError notInstalled() { return HelperError(Kind::notInstalled, {}); }
    static HelperError notRunning() { return HelperError(Kind::notRunning, {}); }
    static HelperError permissionDenied() { return HelperError(Kind::permissionDenied, {}); }
    static HelperError timeout() { return HelperError(Kind::timeout, {}); }

    Kind kind() const { return kind_; }
    /// The payload of `connection`, `invalidResponse` and `remote`; empty otherwise.
    const std::string& detail() const { return detail_; }
    /// The user's text, for example "Helper connection failed: send failed".
    const std::string& description() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const HelperError& other) const {
        return kind_ == other.kind_ && detail_ == other.detail_;
    }

private:
    HelperError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
    std::string text_;
};

}  // namespace halvex
