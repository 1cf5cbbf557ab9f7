/*
 * Keeps the power assertions in a map from identifier to assertion. Adding one means checking its
 * arguments, counting afresh what users hold and asking the share rule before an identifier is
 * given out. Removal goes by the owner's connection, not by process or user. Identifiers are
 * handed out in rising order, so a walk of the map follows creation until the counter wraps.
 */
#include "Machine/PowerAssertionTable.h"

#include <algorithm>
#include <array>

#include "Platform/Utf8.h"

namespace halvex {
namespace {

constexpr std::array<std::string_view, 6> knownTypes = {
    "PreventSystemSleep",         "NoDisplaySleepAssertion",     "NoIdleSleepAssertion",
    "PreventUserIdleSystemSleep", "PreventUserIdleDisplaySleep", "PreventDiskIdle"};

}  // namespace

iokit::IOReturn PowerAssertionTable::create(std::string_view type, std::uint32_t level, std::string_view name,
                                            const AssertionOwner& owner, uid_t consoleUid,
                                            std::uint32_t& id) {
    if (std::find(knownTypes.begin(), knownTypes.end(), type) == knownTypes.end())
        return iokit::kIOReturnBadArgument;
    if (level != 0 && level != 255) return iokit::kIOReturnBadArgument;
    if (name.empty() || name.size() > maxNameLength) return iokit::kIOReturnBadArgument;
    // An entry can count twice: with console user 501, asker 502 holding 2, user 503 holding 1 and
    // root holding 4, total is 7, own is 2 and others is 3. Root's entries count in total alone.
    UserShares::Held held;
    held.total = assertions_.size();
    for (const auto& entry : assertions_) {
        const uid_t holder = entry.second.owner.uid;
        if (holder == 0) continue;
        if (holder == owner.uid) ++held.own;
        if (holder != consoleUid) ++held.others;
    }
    if (!shares.admits(owner.uid, consoleUid, held)) return iokit::kIOReturnNoMemory;
    // After the counter wraps, 0 and identifiers still held are passed over, since emplace would
    // not replace a held one.
    do {
        ++nextID_;
    } while (nextID_ == 0 || assertions_.count(nextID_) != 0);
    id = nextID_;
    assertions_.emplace(id, PowerAssertion{id, std::string(type), level, std::string(name), owner});
    return iokit::kIOReturnSuccess;
}

iokit::IOReturn PowerAssertionTable::release(std::uint32_t id, const AssertionOwner& owner) {
    const auto found = assertions_.find(id);
    // Another connection's identifier gets the same answer as an unknown one.
    if (found == assertions_.end() || found->second.owner.connection != owner.connection) {
        return iokit::kIOReturnNotFound;
    }
    assertions_.erase(found);
    return iokit::kIOReturnSuccess;
}

void PowerAssertionTable::dropOwner(std::uint64_t connection) {
    std::erase_if(assertions_,
                  [&](const auto& entry) { return entry.second.owner.connection == connection; });
}

std::vector<PowerAssertion> PowerAssertionTable::shown(uid_t consoleUid, std::size_t limit) const {
    std::vector<PowerAssertion> picked;
    // Two walks, root's and the console user's entries first, so a small limit leaves out the
    // others before them.
    for (const bool first : {true, false}) {
        for (const auto& entry : assertions_) {
            if (picked.size() >= limit) return picked;
            const uid_t holder = entry.second.owner.uid;
            if ((holder == 0 || holder == consoleUid) != first) continue;
            PowerAssertion assertion = entry.second;
            assertion.name = std::string(utf8Prefix(assertion.name, maxShownName));
            picked.push_back(std::move(assertion));
        }
    }
    return picked;
}

std::vector<PowerAssertion> PowerAssertionTable::list() const {
    std::vector<PowerAssertion> held;
    for (const auto& entry : assertions_) held.push_back(entry.second);
    return held;
}

}  // namespace halvex
