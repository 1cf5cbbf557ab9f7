#pragma once

#include <string>

namespace halvex {

/// The user's trash, as desktop file managers keep it: "$XDG_DATA_HOME/Trash" (else
/// "~/.local/share/Trash"), the item under "files/" and a ".trashinfo" record of its
/// old path and the time under "info/".
class Trash {
public:
    Trash() = delete;

    /// The trash folder of this user.
    static std::string folder();
    /// Moves `path` (a file, a link or a whole folder, never followed) into the trash;
    /// returns the path it now has. Throws std::system_error when it cannot be moved
    /// there in one step (another file system, no rights); nothing is changed then.
    static std::string moveToTrash(const std::string& path);
};

}  // namespace halvex
