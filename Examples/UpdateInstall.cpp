// Checks the update service named by a bundle and installs what it offers, as the
// application would, with that bundle standing for the running one: downloads, verifies,
// swaps the new bundle in and starts the relaunch, then ends as the application would.
//
//   HALVEX_ROOT=ROOT example-UpdateInstall BUNDLE [FOLDER]
//
// FOLDER (made when missing; a new one under /tmp by default) keeps the run's
// preferences and downloads.
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Halvex/Updater/UpdatePipeline.h"
#include "Halvex/Updater/Updater.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Dispatch/ContinuousTimer.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Net/CurlHttpClient.h"
#include "Platform/UserDefaults.h"

using namespace halvex;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: example-UpdateInstall BUNDLE [FOLDER]\n");
        return 2;
    }
    MainBundle::overrideForProcess(argv[1]);
    // The preferences and downloads of this run, left for a look afterwards.
    char folderTemplate[] = "/tmp/halvex-update-example-XXXXXX";
    if (argc == 2 && !::mkdtemp(folderTemplate)) return 1;
    const std::string folder = argc == 3 ? argv[2] : folderTemplate;
    UserDefaults defaults(folder);
    auto mainQueue = std::make_shared<DrainedMainQueue>();
    auto http = std::make_shared<CurlHttpClient>(mainQueue);
    int status = 1;
    auto pipeline = std::make_shared<UpdatePipeline>(UpdatePipeline::Collaborators{
        .mainQueue = mainQueue,
        .http = http,
        .bundleInfo = mainBundleInfo(),
        .bundlePath = MainBundle::path(),
        .workFolder = folder + "/Updates",
        .files = BundleFileOperations::system(),
        .reveal = [](const std::string& path) { std::printf("reveal %s\n", path.c_str()); },
        .relaunch = [](const std::string& bundle) { return UpdatePipeline::relaunchAfterExit(bundle); },
        .terminate =
            [&] {
                std::printf("replaced; relaunching\n");
                status = 0;
                mainQueue->stop();
            },
    });
    auto updater = std::make_shared<Updater>(Updater::Collaborators{
        .clock = SystemClock::shared(),
        .mainQueue = mainQueue,
        .defaults = &defaults,
        .http = http,
        .timer = std::make_shared<QueueContinuousTimer>(mainQueue),
        .pathMonitor = nullptr,
        .observeWake = nullptr,
        .bundleInfo = mainBundleInfo(),
        .systemVersion =
            [] {
                return SystemVersion{15, 0, 0};
            },
        .installer = pipeline,
        .worker = nullptr,
    });
    const auto subscription = updater->phase.subscribe([&](const UpdatePhase& phase) {
        if (phase.kind != UpdatePhase::Kind::failed) return;
        std::printf("failed: %s\n", phase.message.c_str());
        mainQueue->stop();
    });
    updater->check(true, [&](const UpdateCheckResult& result) {
        if (result.kind != UpdateCheckResult::Kind::available) {
            std::printf("nothing to install: %s\n", result.message.c_str());
            mainQueue->stop();
            return;
        }
        std::printf("installing build %lld\n", static_cast<long long>(result.info->build));
        updater->install();
    });
    mainQueue->run();
    return status;
}
