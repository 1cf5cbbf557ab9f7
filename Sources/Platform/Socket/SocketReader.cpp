/*
 * Lines and fixed-size records are cut from one buffer that recv() fills, with start_ marking the
 * first byte not yet handed out, so bytes that arrive behind a line wait there for the next read
 * of either kind.
 */
#include "Platform/Socket/SocketReader.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace halvex {

SocketReader::Result SocketReader::fill() {
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
            return Result::ok;
        }
        if (got == 0) return Result::closed;
        if (errno != EINTR) return Result::failed;
    }
}

SocketReader::Result SocketReader::readLine(std::string& line, std::size_t maxLength) {
    std::size_t searched = start_;
    for (;;) {
        const std::size_t newline = buffer_.find('\n', searched);
        if (newline != std::string::npos) {
            if (newline - start_ > maxLength) return Result::tooLong;
            line.assign(buffer_, start_, newline - start_);
            start_ = newline + 1;
            return Result::ok;
        }
        if (buffer_.size() - start_ > maxLength) return Result::tooLong;
        // fill() first drops the consumed bytes, so the search resumes at an index of the shifted
        // buffer: with start_ 10 and size 14, the four bytes already searched end at 4.
        searched = buffer_.size() - start_;
        const Result result = fill();
        if (result != Result::ok) return result;
    }
}

SocketReader::Result SocketReader::readExact(void* out, std::size_t size) {
    while (buffer_.size() - start_ < size) {
        // A close between records is a plain end, but one inside a record is a failure; the
        // partial bytes stay buffered.
        const bool empty = buffer_.size() == start_;
        const Result result = fill();
        if (result == Result::closed && !empty) return Result::failed;
        if (result != Result::ok) return result;
    }
    std::memcpy(out, buffer_.data() + start_, size);
    start_ += size;
    return Result::ok;
}

}  // namespace halvex
