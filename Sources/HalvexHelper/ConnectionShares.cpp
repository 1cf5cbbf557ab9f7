/*
 * Counts open connections per user under one mutex and admits another only when the share rules
 * agree. A successful take raises the user's count and the total together and returns a Hold;
 * releasing, destroying or overwriting that Hold lowers both through giveBack. A Hold that has its
 * place also owns a reference to the counts, so they last until it is given back.
 */
#include "HalvexHelper/ConnectionShares.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace halvex {

std::size_t ConnectionShares::capacityForThisProcess() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return maxConnections;
    std::size_t open = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        ++open;
    }
    const std::size_t taken = open + keptForOwnWork;
    // Compared before subtracting, because the unsigned difference would wrap. A limit of 256 with
    // 20 descriptors open leaves 256 - 84 = 172 places; a limit of 64 leaves 0, which the clamp
    // raises to 16.
    const std::size_t free = limit.rlim_cur > taken ? static_cast<std::size_t>(limit.rlim_cur) - taken : 0;
    return std::clamp(free, minConnections, maxConnections);
}

std::shared_ptr<ConnectionShares> ConnectionShares::make(std::size_t capacity) {
    // take() calls shared_from_this(), which needs the object to be owned by a shared_ptr from the
    // start.
    return std::shared_ptr<ConnectionShares>(new ConnectionShares(capacity));
}

std::optional<ConnectionShares::Hold> ConnectionShares::take(uid_t uid, uid_t consoleUid) {
    std::lock_guard lock(mutex_);
    UserShares::Held held;
    held.total = total_;
    for (const auto& [holder, count] : held_) {
        if (holder == uid) held.own = count;
        if (holder != 0 && holder != consoleUid) held.others += count;
    }
    if (!shares_.admits(uid, consoleUid, held)) return std::nullopt;
    ++held_[uid];
    ++total_;
    return Hold(shared_from_this(), uid);
}

std::size_t ConnectionShares::heldBy(uid_t uid) const {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(uid);
    return found == held_.end() ? 0 : found->second;
}

void ConnectionShares::giveBack(uid_t uid) {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(uid);
    if (found == held_.end()) return;
    if (--found->second == 0) held_.erase(found);
    --total_;
}

ConnectionShares::Hold::Hold(Hold&& other) noexcept
    : shares_(std::exchange(other.shares_, nullptr)), uid_(other.uid_) {}

ConnectionShares::Hold& ConnectionShares::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        shares_ = std::exchange(other.shares_, nullptr);
        uid_ = other.uid_;
    }
    return *this;
}

void ConnectionShares::Hold::release() {
    // Emptied before the place is given back, so a second release does nothing.
    if (const auto shares = std::exchange(shares_, nullptr)) shares->giveBack(uid_);
}

}  // namespace halvex
