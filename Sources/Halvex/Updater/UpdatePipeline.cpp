/*
 * Takes one offered build from its address to a relaunched application. `run` screens the offer
 * and `download` streams the archive into a file, with a shared `Download` carrying counts and
 * failure reasons from the receiving callback to the completion. `install` passes the file to the
 * worker, where `prepare` verifies, unpacks and swaps, and the outcome returns to the main queue
 * for `finish`. The pipeline must be owned by a shared_ptr, because its callbacks keep it alive
 * through shared_from_this. A saved archive stays in the work folder until the next attempt clears
 * it.
 */
#include "Halvex/Updater/UpdatePipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Halvex/App/BundleCopy.h"
#include "Halvex/App/Relocation.h"
#include "Halvex/Updater/HalvexAppVersion.h"
#include "Halvex/Updater/UpdateBundle.h"
#include "Halvex/Updater/UpdateError.h"
#include "Halvex/Updater/UpdateVerification.h"
#include "Platform/ApplicationSupport.h"
#include "Platform/Archive/ArchiveUnpacker.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Net/Url.h"
#include "Platform/RegularFile.h"
#include "Platform/SystemLog.h"
#include "Platform/UniqueFd.h"
#include "Platform/Uuid.h"

namespace halvex {

namespace {

namespace fs = std::filesystem;

// Starts the names of archives and unpack folders alike; the cleanup in `prepareWorkFolder`
// removes only entries that carry it.
constexpr char filePrefix[] = "Halvex-update-";

// Reads errno, so it has to follow the failing call before anything else can change it.
[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

/// The download's state, used on the network client's thread until the completion.
struct Download {
    UniqueFd file;
    std::vector<std::uint8_t> buffer;
    // Counts bytes already written to the file; those still in `buffer` must be added to learn how
    // much has arrived.
    std::int64_t received = 0;
    std::int64_t expected = 0;
    bool badStatus = false;
    bool overLimit = false;
    // The errno of a failed write, 0 while none has failed. The completion picks the user's text
    // from it.
    int writeError = 0;

    // Writes the whole buffer, going on after partial writes and retrying interrupted ones. Only
    // full success adds to `received` and empties the buffer.
    bool flush() {
        std::size_t written = 0;
        while (written < buffer.size()) {
            const auto count = ::write(file.get(), buffer.data() + written, buffer.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                // A write that returns 0 sets no errno, so ENOSPC stands in and the completion
                // still sees a value other than 0.
                writeError = count < 0 ? errno : ENOSPC;
                return false;
            }
            written += static_cast<std::size_t>(count);
        }
        received += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
        return true;
    }
    // An expected size below 1 gives 0 instead of a division by zero; 65536 of 262144 bytes gives
    // 0.25.
    double progress() const {
        return expected < 1 ? 0
                            : std::min(1.0, static_cast<double>(received) / static_cast<double>(expected));
    }
};

std::vector<std::uint8_t> readWhole(const std::string& path) {
    auto file = RegularFile::open(path, {.limit = static_cast<std::size_t>(UpdatePipeline::largestArchive)});
    // Anything but the file the download wrote is not the archive that was offered.
    if (file.result == RegularFile::Result::notRegular || file.result == RegularFile::Result::tooLarge)
        throw UpdateError(UpdateError::corrupted);
    if (file.result == RegularFile::Result::missing)
        throw std::system_error(ENOENT, std::generic_category(), path);
    if (file.result != RegularFile::Result::read) throwErrno(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto count = ::read(file.fd.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwErrno(path);
        // The file ended before the size it had when opened. The resize below drops the unread
        // rest, so no filler zeros reach the verification.
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

// mkdir fails on an existing path, so the unpacking starts in a new folder that only this user can
// enter.
void makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) throwErrno(path);
}

}  // namespace

// Fills in the worker and the log once, so the other methods use both without testing them.
UpdatePipeline::UpdatePipeline(Collaborators collaborators) : c_(std::move(collaborators)) {
    if (!c_.worker) c_.worker = ConcurrentQueue::global();
    if (!c_.log) {
        c_.log = [logger = std::make_shared<SystemLogger>("com.halvex.app", "updater")](
                     const std::string& message) { logger->log(message); };
    }
}

std::string UpdatePipeline::defaultWorkFolder() {
    return ApplicationSupport::file("Updates");
}

int UpdatePipeline::relaunchAfterExit(const std::string& bundle) {
    pid_t pid = 0;
    // The bundle's path is an argument of its own, not part of the script's text, so spaces or
    // quotes in it can't become shell syntax. After "-c" and the script, the shell takes
    // "relaunch" as $0 and the path as $1.
    return Subprocess::startInNewSession(
        "/bin/sh", {"-c", Relocation::relaunchScript(::getpid()), "relaunch", bundle}, pid);
}

std::string UpdatePipeline::prepareWorkFolder() {
    // A failure to create the parents isn't reported here; the mkdir below then fails and gives
    // the reason.
    std::error_code error;
    fs::create_directories(fs::path(c_.workFolder).parent_path(), error);
    // A folder left by an earlier attempt is normal, so EEXIST passes. The lstat then judges what
    // is really there, without following a link.
    if (::mkdir(c_.workFolder.c_str(), 0700) != 0 && errno != EEXIST) throwErrno(c_.workFolder);
    struct stat info {};
    if (::lstat(c_.workFolder.c_str(), &info) != 0) throwErrno(c_.workFolder);
    // Only a folder of this user's own, closed to others, takes the downloads.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw std::system_error(EPERM, std::generic_category(), c_.workFolder);
    }
    // A folder at 0755 leaves 055 under this mask and is closed to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(c_.workFolder.c_str(), 0700) != 0) throwErrno(c_.workFolder);
    // A new attempt starts clean, so trying again never fills the disk.
    for (const auto& entry : fs::directory_iterator(c_.workFolder, error)) {
        if (entry.path().filename().string().starts_with(filePrefix)) BundleCopy::removeTree(entry.path());
    }
    return c_.workFolder;
}

// Reports its phases directly on the caller's thread, so it should be called on the main queue. An
// offer refused here costs neither a file nor a request.
void UpdatePipeline::run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) {
    phase(UpdatePhase::downloading(0));
    if (!Url::isHttps(info.url)) return phase(UpdatePhase::failed(UpdateError::addressNotAllowed));
    if (info.size < 0 || info.size > largestArchive) {
        return phase(UpdatePhase::failed(UpdateError::downloadFailed));
    }
    download(info, std::move(phase));
}

void UpdatePipeline::download(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) {
    auto state = std::make_shared<Download>();
    std::string archive;
    try {
        archive = prepareWorkFolder() + "/" + filePrefix + Uuid::random().text() + ".zip";
        // O_EXCL refuses a name already taken, O_NOFOLLOW refuses a link, and 0600 keeps the
        // archive from other users.
        state->file.reset(
            ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!state->file) throwErrno(archive);
    } catch (const std::system_error& error) {
        return phase(UpdatePhase::failed(error.code().message()));
    }
    state->expected = info.size;
    state->buffer.reserve(blockSize);
    // Copied so that the receiving callback holds the queue and not the whole pipeline.
    const auto mainQueue = c_.mainQueue;
    HttpRequest request{
        .url = info.url,
        .timeoutSeconds = 0,
        .connectTimeoutSeconds = connectTimeoutSeconds,
        .lowSpeedBytesPerSecond = c_.lowSpeedBytesPerSecond,
        .lowSpeedSeconds = c_.lowSpeedSeconds,
        .receive = [state, mainQueue, phase](long status, std::span<const std::uint8_t> bytes) {
            // Wherever this callback returns false it has first left the reason in `state`, for
            // the completion to read.
            if (status != 200) {
                state->badStatus = true;
                return false;
            }
            while (!bytes.empty()) {
                // Gathers pieces of whatever size into full blocks: 100000 bytes arriving at an
                // empty buffer make one write of 65536 and leave 34464 waiting. The limit is
                // tested before each write, so a block that goes over it doesn't reach the disk.
                const auto room = blockSize - state->buffer.size();
                const auto taken = std::min(room, bytes.size());
                state->buffer.insert(state->buffer.end(), bytes.begin(), bytes.begin() + taken);
                bytes = bytes.subspan(taken);
                // More than was promised is never kept.
                if (state->received + static_cast<std::int64_t>(state->buffer.size()) > state->expected) {
                    state->overLimit = true;
                    return false;
                }
                if (state->buffer.size() < blockSize) continue;
                if (!state->flush()) return false;
                // The progress is computed now, on this thread, because `state` may have moved on
                // by the time the main queue runs the block.
                mainQueue->async([phase, p = state->progress()] { phase(UpdatePhase::downloading(p)); });
            }
            return true;
        }};
    c_.http->get(std::move(request),
                 [self = shared_from_this(), state, info, archive, phase](HttpResponse response) {
                     const bool complete = !response.error && !state->badStatus && response.status == 200;
                     // The last, partly filled block is still in memory, and without this flush
                     // the archive would lack its end. A failure shows up in `writeError` below.
                     if (complete) state->flush();
                     state->file.reset();
                     if (response.error && !response.errorText.empty()) {
                         self->c_.log("download of " + info.url + " failed: " + response.errorText);
                     }
                     // The reasons kept in `state` are asked before the transport error, so a stop
                     // made by the receiving callback is told by its own cause, whatever error the
                     // client reports for it.
                     if (state->badStatus || (!response.error && response.status != 200)) {
                         phase(UpdatePhase::failed(UpdateError::downloadFailed));
                     } else if (state->overLimit) {
                         phase(UpdatePhase::failed(UpdateError::incomplete));
                     } else if (state->writeError != 0) {
                         phase(UpdatePhase::failed(std::strerror(state->writeError)));
                     } else if (response.error) {
                         phase(UpdatePhase::failed(downloadFailure(*response.error)));
                     } else {
                         phase(UpdatePhase::installing());
                         self->install(info, archive, phase);
                     }
                 });
}

std::string UpdatePipeline::downloadFailure(UrlError error) {
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new kind.
    switch (error) {
        case UrlError::notConnectedToInternet:
        case UrlError::cannotFindHost:
        case UrlError::cannotConnectToHost:
            return UpdateError::cannotConnect;
        case UrlError::secureConnectionFailed:
        case UrlError::serverCertificateUntrusted:
        case UrlError::serverCertificateHasBadDate:
        case UrlError::clientCertificateRejected:
            return UpdateError::insecure;
        case UrlError::timedOut:
            return UpdateError::timedOut;
        case UrlError::networkConnectionLost:
            return UpdateError::connectionLost;
        case UrlError::unsupportedURL:
            return UpdateError::addressNotAllowed;
        case UrlError::tooSlow:
        case UrlError::responseTooLarge:
        case UrlError::cancelled:
        case UrlError::other:
            break;
    }
    return UpdateError::downloadFailed;
}

void UpdatePipeline::install(const UpdateInfo& info, const std::string& archive,
                             std::function<void(UpdatePhase)> phase) {
    // The queue outlives this task (it is shared, or the owner's), so holding the
    // pipeline here never makes a queue wait for itself when the pipeline goes.
    c_.worker->async([self = shared_from_this(), info, archive, phase = std::move(phase)] {
        // `prepare` turns standard exceptions into an outcome, so failures also reach `finish` on
        // the main queue.
        auto outcome = self->prepare(info, archive);
        self->c_.mainQueue->async(
            [self, outcome = std::move(outcome), phase] { self->finish(outcome, phase); });
    });
}

// Each step stops the later ones by throwing, so the order matters: nothing is unpacked before it
// is verified, and the replacement of the running bundle comes last.
UpdatePipeline::Outcome UpdatePipeline::prepare(const UpdateInfo& info, const std::string& archive) const {
    Outcome outcome;
    try {
        std::string newBundle;
        {
            // The bytes verified are the bytes unpacked: nothing can swap the file between.
            const auto bytes = readWhole(archive);
            verifyUpdate(bytes, info, c_.bundleInfo(MainBundle::updatePublicKeyKey));
            // Only the path outlives this block; the archive's bytes, up to 512 MiB, are freed
            // before the swap.
            newBundle = unpack(bytes, info);
        }
        BundleCopy::removeAttribute(newBundle, Relocation::quarantineAttribute);
        // The Finder is shown the new bundle from the main thread.
        BundleReplacement(c_.files, [&outcome](const std::string& path) {
            outcome.reveal.push_back(path);
        }).replace(c_.bundlePath, newBundle);
    } catch (const UpdateError& error) {
        outcome.failure = error.what();
    } catch (const std::system_error& error) {
        // Must stand before the general handler, since system_error is a std::exception too. The
        // code's message gives the bare reason, while what() would also carry the path.
        outcome.failure = error.code().message();
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    return outcome;
}

// On success the folder stays, because the returned path lies inside it and the swap still needs
// it. On failure it is removed here.
std::string UpdatePipeline::unpack(const std::vector<std::uint8_t>& bytes, const UpdateInfo& info) const {
    const std::string folder = c_.workFolder + "/" + filePrefix + Uuid::random().text();
    makePrivateFolder(folder);
    try {
        ArchiveUnpacker::unpack(bytes, folder, c_.unpackBounds);
        return UpdateBundle::find(folder, {.identifier = c_.bundleInfo(MainBundle::identifierKey),
                                           .offeredBuild = info.build,
                                           .runningBuild = HalvexAppVersion::build(c_.bundleInfo)});
    } catch (const ArchiveError& error) {
        // Nothing of a refused archive is left behind.
        BundleCopy::removeTree(folder);
        // The log gets the unpacker's own reason; the user gets one of the two sentences below.
        c_.log("the update archive was refused: " + std::string(error.what()));
        if (error.kind == ArchiveError::Kind::unsafeEntry) throw UpdateError(UpdateError::notHalvex);
        throw UpdateError(UpdateError::unpackFailed);
    } catch (...) {
        // Also takes the `UpdateError` of `UpdateBundle::find`, which goes on unchanged once the
        // folder is gone.
        BundleCopy::removeTree(folder);
        throw;
    }
}

// Paths are revealed before the failure is looked at, so they are shown even when the swap failed.
void UpdatePipeline::finish(const Outcome& outcome, const std::function<void(UpdatePhase)>& phase) {
    for (const auto& path : outcome.reveal) c_.reveal(path);
    if (outcome.failure) return phase(UpdatePhase::failed(*outcome.failure));
    // The application ends only once the relaunch has been started; otherwise it keeps running and
    // reports the errno's text.
    if (const int error = c_.relaunch(c_.bundlePath)) {
        return phase(UpdatePhase::failed(std::generic_category().message(error)));
    }
    c_.terminate();
}

}  // namespace halvex
