// Downloads over HTTPS from the real update service that misbehaves: each way the
// transfer can fail reads as its own sentence, and a server that drips is given up.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Halvex/Updater/UpdateError.h"
#include "Halvex/Updater/UpdatePipeline.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Hex.h"
#include "Platform/Net/CurlHttpClient.h"
#include "Support/App/ScriptedBundleInfo.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/TestArchive.h"
#include "Support/UpdateServiceFixture.h"

namespace halvex::test {
namespace {

// Every attempt in a test shares these folders, this queue and this HTTP client, while
// `installFrom` builds a fresh pipeline over them. One test can therefore run several failing
// transfers in a row and then a good one.
class UpdateDownloadEndToEnd : public ::testing::Test {
protected:
    // The running bundle is just a folder here: its identity, build 100 and public key reach the
    // pipeline through `info`. The archive holds build 101, so nothing but the transfer stands in
    // the way of an install.
    UpdateDownloadEndToEnd() {
        std::filesystem::create_directories(work.file("archives"));
        std::filesystem::create_directories(apps.file("Halvex.app/Contents"));
        archive =
            makeArchive(bundleItems("Halvex.app", "com.halvex.app", "101"), work.file("archives/a.zip"));
        info["CFBundleIdentifier"] = "com.halvex.app";
        info["CFBundleVersion"] = "100";
        info["HXUpdatePublicKey"] = keys.publicKeyBase64();
    }

    /// Installs the archive from `url` and returns the phase it ended in.
    UpdatePhase installFrom(const std::string& url) {
        auto pipeline = std::make_shared<UpdatePipeline>(UpdatePipeline::Collaborators{
            .mainQueue = mainQueue,
            .http = http,
            .bundleInfo = scriptedBundleInfo(info),
            .bundlePath = apps.file("Halvex.app"),
            .workFolder = work.file("Updates"),
            .files = BundleFileOperations::system(),
            .reveal = [](const std::string&) {},
            .relaunch = [](const std::string&) { return 0; },
            .terminate = [this] { mainQueue->stop(); },
            // Seconds, not a minute, below the lowest speed.
            .lowSpeedBytesPerSecond = 1024,
            .lowSpeedSeconds = 2,
            .log = [this](const std::string& line) { logged.push_back(line); },
        });
        // The offer is truthful in size, digest and signature, so a failure can come only from the
        // way the bytes travel.
        std::uint8_t digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, archive.data(), archive.size());
        const UpdateInfo offer{.version = "2.0.0",
                               .build = 101,
                               .url = url,
                               .size = static_cast<std::int64_t>(archive.size()),
                               .sha256 = hexText(digest),
                               .signature = keys.sign(archive)};
        UpdatePhase last;
        pipeline->run(offer, [&](UpdatePhase phase) {
            last = phase;
            if (!phase.isBusy()) mainQueue->stop();
        });
        // A phase that is not busy may have been reported inside `run` itself, and then nothing is
        // left to wait for. On success the last phase stays `installing`, which counts as busy, so
        // it is `terminate` that stops the loop.
        if (last.isBusy()) mainQueue->run();
        return last;
    }
    // `options` is a copy, so the archive folder can be appended to each caller's own switches.
    RunningUpdateService serving(std::vector<std::string> options) {
        options.insert(options.end(), {"--archives", work.file("archives")});
        return RunningUpdateService(certificates, options, work.path());
    }

    TempRoot root;
    TempDirectory work;
    TempDirectory apps;
    // Built from `work` and `root`, so it has to be declared after both; `http` below needs
    // `mainQueue` in the same way.
    TestCertificates certificates{work.path(), root.path()};
    std::shared_ptr<DrainedMainQueue> mainQueue = std::make_shared<DrainedMainQueue>();
    std::shared_ptr<CurlHttpClient> http = std::make_shared<CurlHttpClient>(mainQueue);
    UpdateSigningKeys keys;
    std::vector<std::uint8_t> archive;
    std::map<std::string, std::string> info;
    // Gathers the lines of every attempt in a test and is not cleared between them.
    std::vector<std::string> logged;
};

TEST_F(UpdateDownloadEndToEnd, AServerThatDripsIsGivenUp) {
    // Ten bytes a second, far below a kibibyte.
    auto dripping = serving({"--rate", "10"});
    // The rate stays under 1024 bytes a second for the two seconds allowed, so the attempt ends
    // long before the archive could arrive, and with the general download sentence rather than the
    // one for a timeout.
    EXPECT_EQ(installFrom(dripping.url() + "/archives/a.zip"),
              UpdatePhase::failed(UpdateError::downloadFailed));
}

TEST_F(UpdateDownloadEndToEnd, EachTransportFailureReadsAsItsSentence) {
    auto cutting = serving({"--cut-after", "100"});
    // Fewer bytes than offered arrive, yet the sentence is not `incomplete`: the broken transfer
    // is reported ahead of any comparison of sizes.
    EXPECT_EQ(installFrom(cutting.url() + "/archives/a.zip"),
              UpdatePhase::failed(UpdateError::connectionLost));

    // A redirect away from https.
    auto redirecting = serving({"--redirect", "http://127.0.0.1:9/a.zip"});
    // The offered address is https and passes; what is refused is the step to the second address.
    // `cannotConnect` here would mean the redirect had been followed.
    EXPECT_EQ(installFrom(redirecting.url() + "/v1/updates/latest"),
              UpdatePhase::failed(UpdateError::addressNotAllowed));

    TempDirectory other;
    TestCertificates untrusted(other.path(), root.path(), false);
    RunningUpdateService impostor(untrusted, {"--archives", work.file("archives")}, work.path());
    // The impostor serves the same archive as the others, so the certificate alone makes the
    // difference.
    EXPECT_EQ(installFrom(impostor.url() + "/archives/a.zip"), UpdatePhase::failed(UpdateError::insecure));

    auto stopped = serving({});
    // Taken while the service runs, so the attempt goes to an address that did answer until a
    // moment ago.
    const std::string address = stopped.url();
    stopped.stop();
    EXPECT_EQ(installFrom(address + "/archives/a.zip"), UpdatePhase::failed(UpdateError::cannotConnect));

    // The library's own words reached the log, never the user.
    EXPECT_GE(logged.size(), 4u);
    // Has to come before the good install, as `logged` would hold that attempt's lines too.
    for (const auto& line : logged) EXPECT_NE(line.find("failed: "), std::string::npos) << line;

    // And the same service, behaving, installs.
    auto good = serving({});
    // Four failures have gone through the same queue, client and work folder by now, so this also
    // shows that none of them blocks a later attempt.
    EXPECT_EQ(installFrom(good.url() + "/archives/a.zip"), UpdatePhase::installing());
}

}  // namespace
}  // namespace halvex::test
