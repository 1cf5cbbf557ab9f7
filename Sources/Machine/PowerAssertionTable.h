#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/IOKit/IOReturn.h"
#include "Platform/UserShares.h"

namespace halvex {

/// Who asks: the connection that will own an assertion, and its process.
struct AssertionOwner {
    std::uint64_t connection = 0;
    pid_t pid = 0;
    uid_t uid = 0;
};

/// One held power assertion.
struct PowerAssertion {
    std::uint32_t id = 0;
    std::string type;
    std::uint32_t level = 0;
    std::string name;
    AssertionOwner owner;
};

/// The power assertions that processes hold on the laptop.
class PowerAssertionTable {
public:
    static constexpr std::size_t maxNameLength = 1024;
    /// Assertions held at once, shared between users so that no user can take them all:
    /// root's and the console user's (the application's) always find room.
    static constexpr UserShares shares{1024};
    static constexpr std::size_t maxAssertions = shares.capacity();

    /// Creates an assertion; its identifier goes to `id`. kIOReturnNoMemory when the
    /// table, or the owner's share of it, is full; `consoleUid` is the console user.
    iokit::IOReturn create(std::string_view type, std::uint32_t level, std::string_view name,
                           const AssertionOwner& owner, uid_t consoleUid, std::uint32_t& id);
    /// Releases an assertion that `owner` created.
    iokit::IOReturn release(std::uint32_t id, const AssertionOwner& owner);
    /// Drops every assertion of a connection that went away.
    void dropOwner(std::uint64_t connection);

    /// Held assertions, oldest first.
    std::vector<PowerAssertion> list() const;
    /// How many are held.
    std::size_t size() const { return assertions_.size(); }
    /// At most `limit` held assertions for a report of bounded size: root's and the console
    /// user's first, then the others, each oldest first, with names cut to `maxShownName`
    /// bytes.
    std::vector<PowerAssertion> shown(uid_t consoleUid, std::size_t limit) const;

    static constexpr std::size_t maxShownName = 64;

private:
    std::map<std::uint32_t, PowerAssertion> assertions_;
    std::uint32_t nextID_ = 0;
};

}  // namespace halvex
