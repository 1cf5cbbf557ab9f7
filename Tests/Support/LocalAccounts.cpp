#include "Support/LocalAccounts.h"

#include <grp.h>
#include <pwd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace halvex::test {
namespace {

/// The password file's accounts as (uid, own gid); read from the file, so that no walk of
/// the database is shared with the code under test.
std::vector<std::pair<uid_t, gid_t>> accounts() {
    std::vector<std::pair<uid_t, gid_t>> found;
    std::ifstream file("/etc/passwd");
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        if (fields.size() < 4) continue;
        try {
            found.emplace_back(static_cast<uid_t>(std::stoul(fields[2])),
                               static_cast<gid_t>(std::stoul(fields[3])));
        } catch (const std::exception&) {
        }
    }
    return found;
}

}  // namespace

uid_t unusedAccount() {
    const auto all = accounts();
    for (uid_t id = 61000;; ++id) {
        bool used = ::getpwuid(id) != nullptr || ::getgrgid(id) != nullptr;
        for (const auto& [uid, gid] : all) used = used || uid == id || gid == id;
        if (!used) return id;
    }
}

std::optional<gid_t> groupOfAnotherUser(uid_t user) {
    for (const auto& [uid, gid] : accounts()) {
        if (uid != 0 && uid != user && gid != 0) return gid;
    }
    return std::nullopt;
}

}  // namespace halvex::test
