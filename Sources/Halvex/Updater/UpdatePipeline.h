#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Updater/BundleInfo.h"
#include "Halvex/Updater/BundleReplacement.h"
#include "Halvex/Updater/UpdateInstaller.h"
#include "Platform/Archive/ArchiveUnpacker.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/HttpClient.h"

namespace halvex {

/// Downloads an offered archive into a private folder, verifies it, unpacks the
/// verified bytes, swaps the new bundle in for the running one and relaunches. The
/// download runs on the network client's thread and the verification, unpacking and
/// swap on a worker queue, so the main thread keeps drawing; phases are reported on
/// the main queue.
class UpdatePipeline final : public UpdateInstaller, public std::enable_shared_from_this<UpdatePipeline> {
public:
    /// The largest archive fetched at all.
    static constexpr std::int64_t largestArchive = 512ll << 20;
    /// Bytes written to disk per write while downloading.
    static constexpr std::size_t blockSize = 65536;
    /// A download that brings fewer bytes than this a second, for `lowSpeedSeconds`, fails.
    static constexpr double lowSpeedBytesPerSecond = 1024;
    static constexpr double lowSpeedSeconds = 60;
    static constexpr double connectTimeoutSeconds = 20;

    struct Collaborators {
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<HttpClient> http;
        BundleInfo bundleInfo;
        /// The running bundle.
        std::string bundlePath;
        /// The user's private folder for the downloads and unpack folders.
        std::string workFolder;
        std::shared_ptr<BundleFileOperations> files;
        std::function<void(const std::string& path)> reveal;
        /// Starts the relaunch of the bundle at `path` once this process has gone;
        /// 0 or the errno of the failure.
        std::function<int(const std::string& path)> relaunch;
        /// Asks the application to end normally.
        std::function<void()> terminate;
        /// Where verification, unpacking and the swap run; the process's shared
        /// concurrent queue when none is given.
        std::shared_ptr<DispatchQueue> worker = nullptr;
        UnpackBounds unpackBounds{};
        /// The lowest speed a download may keep, and for how long it may stay below it.
        double lowSpeedBytesPerSecond = UpdatePipeline::lowSpeedBytesPerSecond;
        double lowSpeedSeconds = UpdatePipeline::lowSpeedSeconds;
        /// The reasons behind the user's texts; the system log when none is given.
        std::function<void(const std::string&)> log = nullptr;
    };

    explicit UpdatePipeline(Collaborators collaborators);

    void run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) override;

    /// The private folder of the user's downloads: "$XDG_DATA_HOME/halvex/Updates".
    static std::string defaultWorkFolder();
    /// Starts the relaunch shell for `bundle` in a session of its own.
    static int relaunchAfterExit(const std::string& bundle);
    /// The user's text for a download that failed in transport.
    static std::string downloadFailure(UrlError error);

private:
    /// What the worker leaves for the main thread.
    struct Outcome {
        std::optional<std::string> failure;
        std::vector<std::string> reveal;
    };

    void download(const UpdateInfo& info, std::function<void(UpdatePhase)> phase);
    void install(const UpdateInfo& info, const std::string& archive, std::function<void(UpdatePhase)> phase);
    /// Verifies, unpacks and swaps in, on the worker.
    Outcome prepare(const UpdateInfo& info, const std::string& archive) const;
    std::string unpack(const std::vector<std::uint8_t>& bytes, const UpdateInfo& info) const;
    void finish(const Outcome& outcome, const std::function<void(UpdatePhase)>& phase);
    std::string prepareWorkFolder();

    Collaborators c_;
};

}  // namespace halvex
