#pragma once

#include <optional>
#include <string>

#include "Platform/UniqueFd.h"

namespace halvex {

/// The daemon's own records, in a folder of root's (mode 0700) in a folder only root may
/// change: unlike the run folder, where its public files live, nobody else can remove,
/// replace or rename anything here. What they say outlasts a crash of the daemon.
class HelperRecords {
public:
    /// The records folder's path under the root prefix.
    static std::string folderPath();

    /// Opens the folder, making it when it is missing; nothing, with errno set, when it
    /// cannot be made or opened, or it or the folder holding it is not root's alone.
    static std::optional<HelperRecords> open();

    /// Opens the folder as `open` does and waits until no other process, nor another user of
    /// the folder in this one, holds it so: a record read, changed and written back while it
    /// is held loses no other daemon's change. Held until the object goes.
    static std::optional<HelperRecords> openExclusive();

    /// The text recorded as `name`; nothing when there is none.
    std::optional<std::string> read(const std::string& name) const;
    /// The text of a write of `name` that never took its name (the writer was killed first);
    /// nothing when there is none.
    std::optional<std::string> readUnfinished(const std::string& name) const;
    /// Records `text` as `name`, whole or not at all; false with errno set on failure.
    bool write(const std::string& name, const std::string& text) const;
    /// Forgets `name`, and an unfinished write of it; true when nothing is recorded under it
    /// afterwards.
    bool remove(const std::string& name) const;

private:
    explicit HelperRecords(UniqueFd folder) : folder_(std::move(folder)) {}

    UniqueFd folder_;
};

}  // namespace halvex
