/*
 * Replaces an application bundle through a staged copy beside it. The new bundle is first moved
 * into the same folder under a temporary name, then exchanged with the current one, and what the
 * temporary name holds afterwards is deleted. The slow or failure-prone copying thus happens
 * before the current bundle is touched. File access goes through BundleFileOperations, and
 * failures in the check, the move or the exchange are shown through the reveal callback and thrown
 * as UpdateError.
 */
#include "Halvex/Updater/BundleReplacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Halvex/App/BundleCopy.h"
#include "Halvex/Updater/UpdateError.h"
#include "Platform/Uuid.h"

namespace halvex {

namespace {

class SystemFileOperations final : public BundleFileOperations {
public:
    bool isWritable(const std::string& folder) override { return ::access(folder.c_str(), W_OK) == 0; }
    void moveTree(const std::string& source, const std::string& destination) override {
        if (::rename(source.c_str(), destination.c_str()) == 0) return;
        // EXDEV means the two paths lie on different file systems, where rename cannot work; any
        // other error is final. The source is removed only after the copy has returned without
        // throwing.
        if (errno != EXDEV) throw std::system_error(errno, std::generic_category(), "move");
        BundleCopy::copyTree(source, destination);
        BundleCopy::removeTree(source);
    }
    void exchange(const std::string& first, const std::string& second) override {
        if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) return;
        // These two codes mean that the file system or the kernel lacks the exchange flag. Other
        // errors, such as a missing path or denied access, would hit plain renames too and are
        // thrown.
        if (errno != EINVAL && errno != ENOSYS)
            throw std::system_error(errno, std::generic_category(), "exchange");
        // A file system without exchange: two renames, the first undone if the second fails.
        const std::string aside = second + ".old";
        if (::rename(second.c_str(), aside.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::rename(first.c_str(), second.c_str()) != 0) {
            // Kept before the undoing rename, which may overwrite errno.
            const int error = errno;
            ::rename(aside.c_str(), second.c_str());
            throw std::system_error(error, std::generic_category(), "replace");
        }
        if (::rename(aside.c_str(), first.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
    }
    void removeTree(const std::string& path) override { BundleCopy::removeTree(path); }
};

}  // namespace

std::shared_ptr<BundleFileOperations> BundleFileOperations::system() {
    return std::make_shared<SystemFileOperations>();
}

// Both arguments are used without a check, so neither may be empty.
BundleReplacement::BundleReplacement(std::shared_ptr<BundleFileOperations> files,
                                     std::function<void(const std::string&)> reveal)
    : files_(std::move(files)), reveal_(std::move(reveal)) {}

void BundleReplacement::replace(const std::string& current, const std::string& newBundle) {
    const std::filesystem::path path(current);
    // Renaming changes entries of the containing folder, so that folder's permission is what
    // counts. The current path must have no trailing slash, or its parent would be the bundle
    // itself.
    const std::string parent = path.parent_path().string();
    if (!files_->isWritable(parent)) {
        reveal_(newBundle);
        throw UpdateError(UpdateError::folderNotWritable);
    }
    // A sibling on the same file system, so the swap is one rename.
    const std::string staged = parent + "/.Halvex-update-" + Uuid::random().text() + ".app";
    try {
        files_->moveTree(newBundle, staged);
    } catch (const std::exception&) {
        reveal_(newBundle);
        throw UpdateError(UpdateError::replacementRefused);
    }
    try {
        files_->exchange(staged, current);
    } catch (const std::exception&) {
        // The new bundle goes back where the user is shown it.
        try {
            files_->moveTree(staged, newBundle);
        } catch (const std::exception&) {
            files_->removeTree(staged);
        }
        reveal_(newBundle);
        throw UpdateError(UpdateError::replacementRefused);
    }
    files_->removeTree(staged);  // now the old bundle
}

}  // namespace halvex
