// The dashboard's update banner over a real updater that asks the update service over HTTPS.
#include <algorithm>
#include <fstream>

#include "Halvex/Updater/Updater.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "Platform/Net/CurlHttpClient.h"
#include "PopoverFixture.h"
#include "Support/App/ScriptedBundleInfo.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/UpdateServiceFixture.h"

namespace halvex::test {
namespace {

// The popover gets an Updater with a real HTTP client here, set up from the entries in `bundle`.
// `checkAgainst` writes the service's URL into that map after the updater is built, so the tests
// depend on the updater seeing later changes to it.
class UpdateBannerEndToEnd : public PopoverFixture {
protected:
    // The installed build is 100, so the 101 in the test's JSON counts as newer. The public key
    // comes from `keys`, which is created anew with each fixture.
    void adjustServices(AppModel::Services& services) override {
        bundle["CFBundleShortVersionString"] = "1.0.0";
        bundle["CFBundleVersion"] = "100";
        bundle["HXUpdatePublicKey"] = keys.publicKeyBase64();
        realUpdater = std::make_shared<Updater>(Updater::Collaborators{
            .clock = clock,
            .mainQueue = mainQueue,
            .defaults = defaults.get(),
            .http = std::make_shared<CurlHttpClient>(mainQueue),
            .timer = std::make_shared<QueueContinuousTimer>(mainQueue),
            .pathMonitor = nullptr,
            .observeWake = nullptr,
            .bundleInfo = scriptedBundleInfo(bundle),
            .systemVersion =
                [] {
                    return SystemVersion{15, 0, 0};
                },
            .installer = nullptr,
            .worker = nullptr,
        });
        services.updater = realUpdater;
    }
    /// Checks the service at `url` now and waits for the answer.
    void checkAgainst(const std::string& url) {
        bundle["HXServerURL"] = url;
        bool done = false;
        // The callback refers to the local `done`, so this function must not return before the
        // answer has come.
        realUpdater->check(true, [&](const UpdateCheckResult&) {
            done = true;
            mainQueue->stop();
        });
        // An answer given inside `check` has already called `stop`, and running the queue after
        // that could wait for a second one that never comes.
        if (!done) mainQueue->run();
        update();
    }

    TempRoot root;
    TempDirectory work;
    // Built from the paths of `root` and `work`, so it has to stay declared after both.
    TestCertificates certificates{work.path(), root.path()};
    UpdateSigningKeys keys;
    std::map<std::string, std::string> bundle;
    std::shared_ptr<Updater> realUpdater;
};

TEST_F(UpdateBannerEndToEnd, AHigherBuildFromTheServiceIsOfferedInTheBannerAndA204TakesItAway) {
    view();
    const std::string info = work.file("latest.json");
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the service is started with it.
    std::ofstream(info) << R"({"version": "1.4.0", "build": 101, "url": "https://127.0.0.1/a.zip", "size": 10,
                               "sha256": "00", "signature": "AA=="})";
    RunningUpdateService offering(certificates, {"--status", "200", "--info", info}, work.path());
    checkAgainst(offering.url());
    const auto shown = [this] {
        const auto pieces = home().visiblePieces();
        return std::find(pieces.begin(), pieces.end(), PopoverHome::Piece::updateBanner) != pieces.end();
    };
    ASSERT_TRUE(shown());
    EXPECT_EQ(home().updateBanner().title(), QStringLiteral("Halvex 1.4.0 is available"));

    // The first service is still running at its own URL, so the banner can only go if the check
    // follows the new URL and the 204 withdraws the offer already held.
    RunningUpdateService nothing(certificates, {"--status", "204"}, work.path());
    checkAgainst(nothing.url());
    EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace halvex::test
