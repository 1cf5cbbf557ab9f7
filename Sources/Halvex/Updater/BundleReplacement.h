#pragma once

#include <functional>
#include <memory>
#include <string>

namespace halvex {

/// The file operations a replacement makes; a seam for tests.
class BundleFileOperations {
public:
    virtual ~BundleFileOperations() = default;
    virtual bool isWritable(const std::string& folder) = 0;
    /// Moves `source` to `destination` (which must not exist): one rename where both lie
    /// on one file system, else a copy and then the removal of `source`. Throws
    /// std::system_error, leaving `source` whole.
    virtual void moveTree(const std::string& source, const std::string& destination) = 0;
    /// Swaps the two paths in one step where the file system can; throws std::system_error.
    virtual void exchange(const std::string& first, const std::string& second) = 0;
    virtual void removeTree(const std::string& path) = 0;

    static std::shared_ptr<BundleFileOperations> system();
};

/// Puts a new bundle in place of the running one: moved beside it (copied where it lies
/// on another file system), swapped with it in one step, then the old one removed, so
/// any failure leaves the running bundle whole and the new one where it was.
class BundleReplacement {
public:
    BundleReplacement(std::shared_ptr<BundleFileOperations> files,
                      std::function<void(const std::string&)> reveal);

    /// Throws UpdateError with the user's text; the new bundle is then revealed.
    void replace(const std::string& current, const std::string& newBundle);

private:
    std::shared_ptr<BundleFileOperations> files_;
    std::function<void(const std::string&)> reveal_;
};

}  // namespace halvex
