#pragma once

#include <string>

namespace halvex::test {

/// A fresh folder under /tmp, removed with everything in it when the owner goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    /// `relative` joined to the folder.
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

/// A temporary root prefix for the current process: the fixed paths resolve
/// under it (with var/run and var/log created) while the object lives.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    const std::string& path() const { return dir_.path(); }

private:
    TempDirectory dir_;
    std::string previous_;
};

}  // namespace halvex::test
