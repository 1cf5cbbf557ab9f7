#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/Updater/BundleInfo.h"
#include "Halvex/Updater/BundleReplacement.h"
#include "Halvex/Updater/UpdateInstaller.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/HttpClient.h"

namespace halvex {

/// Downloads an offered archive into a private folder, verifies it, unpacks the
/// verified bytes, swaps the new bundle in for the running one and relaunches.
class UpdatePipeline final : public UpdateInstaller, public std::enable_shared_from_this<UpdatePipeline> {
public:
    /// The largest archive fetched at all.
    static constexpr std::int64_t largestArchive = 512ll << 20;
    /// Bytes written to disk per write while downloading.
    static constexpr std::size_t blockSize = 65536;
    /// A download slower than a byte a second for this long fails.
    static constexpr double stallSeconds = 60;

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
    };

    explicit UpdatePipeline(Collaborators collaborators);

    void run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) override;

    /// The private folder of the user's downloads: "$XDG_DATA_HOME/halvex/Updates".
    static std::string defaultWorkFolder();
    /// Starts the relaunch shell for `bundle` in a session of its own.
    static int relaunchAfterExit(const std::string& bundle);

private:
    void download(const UpdateInfo& info, std::function<void(UpdatePhase)> phase);
    void install(const UpdateInfo& info, const std::string& archive,
                 const std::function<void(UpdatePhase)>& phase);
    std::string prepareWorkFolder();

    Collaborators c_;
};

}  // namespace halvex
