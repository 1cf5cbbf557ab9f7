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
#include "Platform/Net/Url.h"
#include "Platform/UniqueFd.h"
#include "Platform/Uuid.h"

namespace halvex {

namespace {

namespace fs = std::filesystem;

constexpr char filePrefix[] = "Halvex-update-";

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

/// The download's state, used on the network client's thread until the completion.
struct Download {
    UniqueFd file;
    std::vector<std::uint8_t> buffer;
    std::int64_t received = 0;
    std::int64_t expected = 0;
    bool badStatus = false;
    bool overLimit = false;
    int writeError = 0;

    bool flush() {
        std::size_t written = 0;
        while (written < buffer.size()) {
            const auto count = ::write(file.get(), buffer.data() + written, buffer.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                writeError = count < 0 ? errno : ENOSPC;
                return false;
            }
            written += static_cast<std::size_t>(count);
        }
        received += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
        return true;
    }
    double progress() const {
        return expected < 1 ? 0
                            : std::min(1.0, static_cast<double>(received) / static_cast<double>(expected));
    }
};

std::vector<std::uint8_t> readWhole(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0) throwErrno(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwErrno(path);
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

void makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) throwErrno(path);
}

}  // namespace

UpdatePipeline::UpdatePipeline(Collaborators collaborators) : c_(std::move(collaborators)) {}

std::string UpdatePipeline::defaultWorkFolder() {
    return ApplicationSupport::file("Updates");
}

int UpdatePipeline::relaunchAfterExit(const std::string& bundle) {
    pid_t pid = 0;
    return Subprocess::startInNewSession(
        "/bin/sh", {"-c", Relocation::relaunchScript(::getpid()), "relaunch", bundle}, pid);
}

std::string UpdatePipeline::prepareWorkFolder() {
    std::error_code error;
    fs::create_directories(fs::path(c_.workFolder).parent_path(), error);
    if (::mkdir(c_.workFolder.c_str(), 0700) != 0 && errno != EEXIST) throwErrno(c_.workFolder);
    struct stat info {};
    if (::lstat(c_.workFolder.c_str(), &info) != 0) throwErrno(c_.workFolder);
    // Only a folder of this user's own, closed to others, takes the downloads.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw std::system_error(EPERM, std::generic_category(), c_.workFolder);
    }
    if ((info.st_mode & 077) != 0 && ::chmod(c_.workFolder.c_str(), 0700) != 0) throwErrno(c_.workFolder);
    // A new attempt starts clean, so trying again never fills the disk.
    for (const auto& entry : fs::directory_iterator(c_.workFolder, error)) {
        if (entry.path().filename().string().starts_with(filePrefix)) fs::remove_all(entry.path(), error);
    }
    return c_.workFolder;
}

void UpdatePipeline::run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) {
    phase(UpdatePhase::downloading(0));
    if (info.size < 0 || info.size > largestArchive || !Url::isHttps(info.url)) {
        return phase(UpdatePhase::failed(UpdateError::downloadFailed));
    }
    download(info, std::move(phase));
}

void UpdatePipeline::download(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) {
    auto state = std::make_shared<Download>();
    std::string archive;
    try {
        archive = prepareWorkFolder() + "/" + filePrefix + Uuid::random().text() + ".zip";
        state->file.reset(
            ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!state->file) throwErrno(archive);
    } catch (const std::system_error& error) {
        return phase(UpdatePhase::failed(error.code().message()));
    }
    state->expected = info.size;
    state->buffer.reserve(blockSize);
    const auto mainQueue = c_.mainQueue;
    HttpRequest request{
        .url = info.url,
        .timeoutSeconds = 0,
        .connectTimeoutSeconds = 20,
        .stallSeconds = stallSeconds,
        .receive = [state, mainQueue, phase](long status, std::span<const std::uint8_t> bytes) {
            if (status != 200) {
                state->badStatus = true;
                return false;
            }
            while (!bytes.empty()) {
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
                mainQueue->async([phase, p = state->progress()] { phase(UpdatePhase::downloading(p)); });
            }
            return true;
        }};
    c_.http->get(
        std::move(request), [self = shared_from_this(), state, info, archive, phase](HttpResponse response) {
            const bool complete = !response.error && !state->badStatus && response.status == 200;
            if (complete) state->flush();
            state->file.reset();
            if (state->badStatus || (!response.error && response.status != 200)) {
                phase(UpdatePhase::failed(UpdateError::downloadFailed));
            } else if (state->overLimit) {
                phase(UpdatePhase::failed(UpdateError::incomplete));
            } else if (state->writeError != 0) {
                phase(UpdatePhase::failed(std::strerror(state->writeError)));
            } else if (response.error) {
                phase(UpdatePhase::failed(response.error == UrlError::timedOut || response.errorText.empty()
                                              ? std::string(UpdateError::downloadFailed)
                                              : response.errorText));
            } else {
                phase(UpdatePhase::installing());
                self->install(info, archive, phase);
            }
        });
}

void UpdatePipeline::install(const UpdateInfo& info, const std::string& archive,
                             const std::function<void(UpdatePhase)>& phase) {
    try {
        std::string newBundle;
        {
            // The bytes verified are the bytes unpacked: nothing can swap the file between.
            const auto bytes = readWhole(archive);
            verifyUpdate(bytes, info, c_.bundleInfo(MainBundle::updatePublicKeyKey));
            const std::string unpackFolder = c_.workFolder + "/" + filePrefix + Uuid::random().text();
            makePrivateFolder(unpackFolder);
            try {
                ArchiveUnpacker::unpack(bytes, unpackFolder);
            } catch (const ArchiveError& error) {
                if (error.kind == ArchiveError::Kind::unsafeEntry) throw UpdateError(UpdateError::notHalvex);
                throw UpdateError::toolFailed("libarchive", error.code);
            }
            newBundle =
                UpdateBundle::find(unpackFolder, {.identifier = c_.bundleInfo(MainBundle::identifierKey),
                                                  .offeredBuild = info.build,
                                                  .runningBuild = HalvexAppVersion::build(c_.bundleInfo)});
        }
        BundleCopy::removeAttribute(newBundle, Relocation::quarantineAttribute);
        BundleReplacement(c_.files, c_.reveal).replace(c_.bundlePath, newBundle);
        if (const int error = c_.relaunch(c_.bundlePath)) {
            throw std::system_error(error, std::generic_category(), "relaunch");
        }
        c_.terminate();
    } catch (const UpdateError& error) {
        phase(UpdatePhase::failed(error.what()));
    } catch (const std::system_error& error) {
        phase(UpdatePhase::failed(error.code().message()));
    } catch (const std::exception& error) {
        phase(UpdatePhase::failed(error.what()));
    }
}

}  // namespace halvex
