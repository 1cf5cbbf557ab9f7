#include "HalvexHelper/HelperSleep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/PmsetSleepState.h"
#include "HalvexHelper/RunFolderEntry.h"
#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

/// Tries to put a marker in place this many times while others keep putting things there.
constexpr int markerAttempts = 8;
/// The daemon's own record, kept while it keeps sleep disabled: the marker's identity.
constexpr const char* sleepRecord = "sleep-disabled";

/// A marker that only root can have made and only root can remove where the run folder
/// is sticky: a regular file of root's that nobody else may write.
bool isRootsMarker(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == 0 && (info.st_mode & 07777 & ~mode_t(0644)) == 0;
}

/// A marker as an older daemon, which kept no record, left it: root's, empty, and with no
/// other name, so that removing it once sleep is handed back loses nothing.
bool isOlderDaemonsMarker(const struct stat& info) {
    return isRootsMarker(info) && info.st_size == 0 && info.st_nlink == 1;
}

/// Puts a marker of root's own at the path, or keeps `kept`, the one the daemon made
/// there. Anything else there (another user's file, which they could remove; a link,
/// which is not followed; a FIFO, whose opening would wait; a folder; a file of root's
/// moved there) gives way first, as `RunFolderEntry::clear()` says. Throws HelperFailure
/// when no marker can be made, since sleep disabled without one would break the promise
/// the marker makes.
FileIdentity createMarker(std::optional<FileIdentity> kept) {
    const RunFolderEntry marker(HelperSleep::markerPath());
    int error = marker.valid() ? 0 : marker.openError();
    for (int attempt = 0; marker.valid() && attempt < markerAttempts; ++attempt) {
        UniqueFd fd(::openat(marker.folder(), marker.name().c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        struct stat info;
        if (fd && ::fstat(fd.get(), &info) == 0) return FileIdentity::of(info);
        error = errno;
        if (fd || error != EEXIST) break;
        const auto found = marker.status();
        if (found && kept && kept->matches(*found) && isRootsMarker(*found)) return *kept;
        if (found && found->st_uid != 0) {
            HXLog::file("removed a sleep marker that is not root's own (owner uid " +
                        std::to_string(found->st_uid) + ")");
        }
        if (!marker.clear(kept)) {
            error = errno;
            break;
        }
    }
    throw HelperFailure("could not create the sleep marker " + marker.path() + ": " + std::strerror(error));
}

HelperRecords openRecords() {
    auto records = HelperRecords::open();
    if (!records) {
        throw HelperFailure("could not open the helper's records " + HelperRecords::folderPath() + ": " +
                            std::strerror(errno));
    }
    return std::move(*records);
}

}  // namespace

HelperSleep::HelperSleep(std::shared_ptr<PmsetTool> pmset) : pmset_(std::move(pmset)) {}

std::string HelperSleep::markerPath() {
    return RootPrefix::resolve("/var/run/com.halvex.sleep-disabled");
}

void HelperSleep::runPmset(const std::vector<std::string>& arguments) {
    const PmsetOutput output = pmset_->run(arguments);
    if (output.exitStatus != 0) throw HelperFailure("pmset exited with " + std::to_string(output.exitStatus));
}

void HelperSleep::setSleepDisabled(bool disabled) {
    if (disabled) {
        // The record and the marker first: sleep is never off without the record that
        // hands it back.
        const bool wasDisabled = disabledByHelper_;
        const HelperRecords records = openRecords();
        const FileIdentity made = createMarker(wasDisabled ? marker_ : std::nullopt);
        const auto undo = [&] {
            if (wasDisabled) return;
            RunFolderEntry(markerPath()).clear(made);
            records.remove(sleepRecord);
        };
        if (!records.write(sleepRecord, made.text())) {
            const int error = errno;
            undo();
            throw HelperFailure("could not record the sleep state in " + HelperRecords::folderPath() + ": " +
                                std::strerror(error));
        }
        try {
            runPmset({"-a", "disablesleep", "1"});
        } catch (const HelperFailure&) {
            undo();
            throw;
        }
        marker_ = made;
    } else {
        runPmset({"-a", "disablesleep", "0"});
        RunFolderEntry(markerPath()).clear(marker_);
        if (const auto records = HelperRecords::open()) records->remove(sleepRecord);
        marker_.reset();
    }
    disabledByHelper_ = disabled;
    HXLog::file(std::string("sleep disabled: ") + (disabled ? "true" : "false"));
}

bool HelperSleep::currentSleepDisabled() {
    PmsetOutput output;
    try {
        output = pmset_->run({"-g"});
    } catch (const HelperFailure&) {
        return disabledByHelper_;
    }
    return PmsetSleepState::sleepDisabled(output.standardOutput);
}

std::optional<bool> HelperSleep::readSleepState() {
    PmsetOutput output;
    try {
        output = pmset_->run({"-g"});
    } catch (const HelperFailure&) {
        return std::nullopt;
    }
    if (output.exitStatus != 0) return std::nullopt;
    return PmsetSleepState::read(output.standardOutput);
}

void HelperSleep::recoverSleepState() {
    const RunFolderEntry marker(markerPath());
    const auto records = HelperRecords::open();
    if (!records) {
        HXLog::file("could not open the helper's records " + HelperRecords::folderPath() + ": " +
                    std::strerror(errno));
    }
    const auto recorded = records ? records->read(sleepRecord) : std::nullopt;
    std::optional<FileIdentity> made;
    if (recorded) {
        made = FileIdentity::parse(*recorded);
    } else {
        // Without the daemon's own record, only a marker that root alone can have made says
        // that sleep was disabled here: an older daemon's, which crashed before it handed
        // sleep back. Anything else at the public path is not a marker of this daemon's.
        const auto found = marker.status();
        if (found && !isOlderDaemonsMarker(*found)) {
            if (found->st_uid != 0) {
                HXLog::file("removed a sleep marker that is not root's own (owner uid " +
                            std::to_string(found->st_uid) + ")");
            }
            marker.clear();
            return;
        }
        if (!marker.valid()) return;
        // Where another user may write the run folder, they may have renamed an empty file of
        // root's onto the marker's name, or the real marker away: neither its presence nor its
        // absence says anything, so sleep is left as it is, whichever they did.
        if (!marker.writableByRootAlone()) {
            HXLog::file("not adopting an older daemon's sleep marker: users other than root may write " +
                        marker.folderPath());
            return;
        }
        if (!found) return;
        made = FileIdentity::of(*found);
    }
    const auto disabled = readSleepState();
    if (disabled == false) {
        marker.clear(made);
        if (records) records->remove(sleepRecord);
        return;
    }
    // Unreadable counts as still disabled: dropping the record then could leave sleep off
    // for good, while handing it back when it was already on does no harm.
    if (!disabled) HXLog::file("could not read the sleep state; keeping the sleep marker");
    disabledByHelper_ = true;
    HXLog::file("adopting sleep-disabled state from a previous run");
    // Another user who may write the run folder could have removed or replaced the public
    // marker meanwhile: the record is what counts, and the marker is put back.
    const auto found = marker.status();
    if (made && found && made->matches(*found) && isRootsMarker(*found)) {
        marker_ = made;
        // An older daemon's marker is recorded from now on, like one this daemon made.
        if (!recorded && records) records->write(sleepRecord, made->text());
        return;
    }
    try {
        marker_ = createMarker(std::nullopt);
        if (records) records->write(sleepRecord, marker_->text());
        HXLog::file("put the sleep marker back at " + marker.path());
    } catch (const HelperFailure& failure) {
        HXLog::file(failure.what());
    }
}

}  // namespace halvex
