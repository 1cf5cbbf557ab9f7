/*
 * Writes or removes a file's POSIX access list as a raw extended attribute, on the path itself and
 * not on what a symbolic link points to.
 */
#include "Support/AccessList.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "Platform/ByteOrder.h"

namespace halvex::test {
namespace {

constexpr const char* accessListAttribute = "system.posix_acl_access";

}  // namespace

bool grantWrite(const std::string& path, unsigned id, bool group) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    // Shift 6 picks the owner's bits, 3 the group's and 0 the others': mode 0640 gives 6, 4 and 0.
    const auto bits = [&info](int shift) { return (info.st_mode >> shift) & 07u; };
    std::vector<std::uint8_t> list(4);
    storeLittleEndian(list.data(), POSIX_ACL_XATTR_VERSION);
    // Appends one 8-byte entry: tag at 0, permissions at 2, id at 4. Five entries after the 4-byte
    // version make 44 bytes.
    const auto add = [&list](std::uint32_t tag, std::uint32_t permissions, std::uint32_t who) {
        const auto at = list.size();
        list.resize(at + 8);
        storeLittleEndian(list.data() + at, tag, 2);
        storeLittleEndian(list.data() + at + 2, permissions, 2);
        storeLittleEndian(list.data() + at + 4, who);
    };
    constexpr auto nobody = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
    constexpr std::uint32_t all = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    // In the kernel's order: owner, named users, own group, named groups, mask, others.
    add(ACL_USER_OBJ, bits(6), nobody);
    if (!group) add(ACL_USER, all, id);
    add(ACL_GROUP_OBJ, bits(3), nobody);
    if (group) add(ACL_GROUP, all, id);
    add(ACL_MASK, all, nobody);
    add(ACL_OTHER, bits(0), nobody);
    return ::lsetxattr(path.c_str(), accessListAttribute, list.data(), list.size(), 0) == 0;
}

bool clearAccessList(const std::string& path) {
    // A list that was not there, or that the file system cannot hold, counts as cleared.
    return ::lremovexattr(path.c_str(), accessListAttribute) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

}  // namespace halvex::test
