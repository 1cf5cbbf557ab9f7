#pragma once

#include <cstddef>
#include <string>

namespace halvex {

/// Buffered reads of lines and fixed-size records from one socket, so that a
/// line-based greeting and a binary stream can share a connection.
class SocketReader {
public:
    enum class Result { ok, closed, tooLong, failed };

    /// Reads from `fd`, which the caller keeps open for the reader's life.
    explicit SocketReader(int fd) : fd_(fd) {}

    /// One line without its "\n"; `tooLong` when more than `maxLength` bytes come without one.
    Result readLine(std::string& line, std::size_t maxLength);

    /// Exactly `size` bytes; `closed` when the peer closed before the first byte.
    Result readExact(void* out, std::size_t size);

private:
    /// Reads more bytes into the buffer; false on end of stream or failure.
    Result fill();

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;
};

}  // namespace halvex
