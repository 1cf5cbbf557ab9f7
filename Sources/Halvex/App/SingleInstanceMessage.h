#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// What a second launch hands to the running copy: the links it was started with
/// (none when it was simply started again). On the wire one JSON object and a line
/// feed, {"urls":[...]}; the running copy answers {"ok":true} and a line feed.
struct SingleInstanceMessage {
    /// A longer message is refused whole (each link is at most 2 KiB anyway).
    static constexpr std::size_t maxBytes = 256 * 1024;

    std::vector<std::string> urls;

    bool operator==(const SingleInstanceMessage&) const = default;

    /// The line to send, with its line feed.
    std::string encoded() const;
    /// The message of `line` (without its line feed); none for anything else.
    static std::optional<SingleInstanceMessage> decode(const std::string& line);

    static std::string acknowledgement() { return "{\"ok\":true}\n"; }
};

/// The socket through which copies of the application find each other, one per
/// user: "com.halvex.app.sock" in $XDG_RUNTIME_DIR, else in the application's
/// own data folder.
std::string singleInstanceSocketPath();

}  // namespace halvex
