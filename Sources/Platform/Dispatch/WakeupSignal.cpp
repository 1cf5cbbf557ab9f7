#include "Platform/Dispatch/WakeupSignal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace halvex {
namespace {

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation | FUTEX_PRIVATE_FLAG,
                     value, timeout, nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

void WakeupSignal::notify() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    futex(generation_, FUTEX_WAKE, INT_MAX, nullptr);
}

void WakeupSignal::waitFor(std::uint32_t seen, std::uint64_t nanoseconds) {
    if (nanoseconds == 0 || generation() != seen) return;
    // An absolute deadline on the monotonic clock: a wait resumed after an
    // interrupting signal keeps the original end.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    constexpr std::uint64_t perSecond = 1'000'000'000;
    const std::uint64_t total = std::uint64_t(deadline.tv_nsec) + nanoseconds % perSecond;
    deadline.tv_sec += time_t(nanoseconds / perSecond + total / perSecond);
    deadline.tv_nsec = long(total % perSecond);
    // The kernel compares the word with `seen` atomically with going to sleep:
    // a notification between the caller's unlock and this call is not lost.
    futex(generation_, FUTEX_WAIT_BITSET, seen, &deadline);
}

}  // namespace halvex
