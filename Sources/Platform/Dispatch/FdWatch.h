#pragma once

#include <functional>
#include <thread>

#include "Platform/UniqueFd.h"

namespace halvex {

/// A thread of its own that calls `readable` each time `fd` has something to read,
/// until the watch is destroyed (which wakes and joins the thread).
class FdWatch {
public:
    FdWatch(UniqueFd fd, std::function<void(int fd)> readable);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    int fd() const { return fd_.get(); }

private:
    void loop();

    UniqueFd fd_;
    UniqueFd stop_;
    std::function<void(int)> readable_;
    std::thread thread_;
};

}  // namespace halvex
