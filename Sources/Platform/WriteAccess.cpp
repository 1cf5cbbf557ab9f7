/*
 * Works out who besides the owner can write to a file system entry by decoding the raw bytes of
 * its POSIX access control list. The attribute is read into a buffer that grows on demand, its
 * header is checked, and its entries are walked twice, first to find the mask and then to apply
 * it. Where there is no list, the caller's mode bits decide alone.
 */
#include "Platform/WriteAccess.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

constexpr const char* accessListAttribute = "system.posix_acl_access";
constexpr std::size_t headerSize = 4;
constexpr std::size_t entrySize = 8;

}  // namespace

std::optional<WriteAccess> WriteAccess::of(const std::string& path, const struct stat& info) {
    WriteAccess access;
    access.everyone = (info.st_mode & S_IWOTH) != 0;
    // Holds the header and 32 entries, 4 + 32 * 8 = 260 bytes, so a list up to that size needs a
    // single call.
    std::vector<std::uint8_t> list(headerSize + 32 * entrySize);
    ssize_t size = -1;
    while (true) {
        size = ::lgetxattr(path.c_str(), accessListAttribute, list.data(), list.size());
        if (size >= 0 || errno != ERANGE) break;
        const ssize_t needed = ::lgetxattr(path.c_str(), accessListAttribute, nullptr, 0);
        if (needed < 0) return std::nullopt;
        // The list may grow again before the next try, so one entry is added to spare and the loop
        // repeats if even that is too little.
        list.resize(static_cast<std::size_t>(needed) + entrySize);
    }
    if (size < 0) {
        // No list beyond the mode, or a file system that keeps none: the mode says it all.
        if (errno != ENODATA && errno != EOPNOTSUPP) return std::nullopt;
        if ((info.st_mode & S_IWGRP) != 0) access.groups.push_back(info.st_gid);
        return access;
    }
    const auto count = static_cast<std::size_t>(size);
    // Only a header followed by whole entries passes: 28 bytes are three entries, 30 are refused.
    if (count < headerSize || (count - headerSize) % entrySize != 0 ||
        loadLittleEndian(list.data()) != POSIX_ACL_XATTR_VERSION) {
        return std::nullopt;
    }
    // With a list, the mode's group bits are its mask, and the own group's right is an entry.
    std::uint32_t mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    // A pass of its own, so the result does not depend on where the mask stands among the entries.
    for (std::size_t at = headerSize; at < count; at += entrySize) {
        if (loadLittleEndian(list.data() + at, 2) == ACL_MASK)
            mask = loadLittleEndian(list.data() + at + 2, 2);
    }
    for (std::size_t at = headerSize; at < count; at += entrySize) {
        const auto tag = loadLittleEndian(list.data() + at, 2);
        const auto permissions = loadLittleEndian(list.data() + at + 2, 2);
        const auto id = loadLittleEndian(list.data() + at + 4);
        switch (tag) {
            case ACL_USER_OBJ:
            case ACL_MASK:
                break;
            case ACL_OTHER:
                // Not masked: the mode's bit for others is this entry.
                access.everyone = access.everyone || (permissions & ACL_WRITE) != 0;
                break;
            case ACL_USER:
                // Read and write (6) under a read-only mask (4) gives 6 & 4 & 2 = 0, so that user
                // is not listed.
                if ((permissions & mask & ACL_WRITE) != 0) access.users.push_back(id);
                break;
            case ACL_GROUP_OBJ:
                if ((permissions & mask & ACL_WRITE) != 0) access.groups.push_back(info.st_gid);
                break;
            case ACL_GROUP:
                if ((permissions & mask & ACL_WRITE) != 0) access.groups.push_back(id);
                break;
            default:
                return std::nullopt;
        }
    }
    return access;
}

}  // namespace halvex
