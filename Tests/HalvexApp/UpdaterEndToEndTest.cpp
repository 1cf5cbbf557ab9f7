// Checks against the real update service over HTTPS on the loopback address.
#include <fstream>

#include "HalvexApp/UpdaterFixture.h"
#include "Platform/Net/CurlHttpClient.h"
#include "Support/UpdateServiceFixture.h"

namespace halvex::test {
namespace {

// Sends real HTTPS requests through libcurl to a service running locally, and checks how its
// answers and connection failures reach the updater. Each test starts a service with the status,
// redirect or body it needs, then calls `checkAgainst`, which points the bundle at that address
// and runs the main queue until the result arrives. The updater is kept between calls in one test,
// so a later check meets the offer left by an earlier one.
class UpdaterEndToEnd : public UpdaterFixture {
protected:
    // The updater is made on the first `updater()` call, so it receives this client. `answer()`
    // and `fail()` act on the scripted `http` and have no part here.
    UpdaterEndToEnd() { httpClient = std::make_shared<CurlHttpClient>(mainQueue); }

    /// Runs one check against `url` and waits for its result.
    UpdateCheckResult checkAgainst(const std::string& url) {
        bundle["HXServerURL"] = url;
        std::optional<UpdateCheckResult> result;
        updater().check(true, [&](const UpdateCheckResult& r) {
            result = r;
            mainQueue->stop();
        });
        // If the callback already ran inside `check()`, its `stop()` has passed and `run()` could
        // wait without end.
        if (!result) mainQueue->run();
        return *result;
    }
    std::vector<std::string> serving(const std::string& body) {
        const std::string info = work.file("latest.json");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a service reads it. Each call overwrites the same file.
        std::ofstream(info) << body;
        return {"--status", "200", "--info", info};
    }

    TempRoot root;
    TempDirectory work;
    // Declared after both directories because it is built from their paths, and destroyed before
    // them.
    TestCertificates certificates{work.path(), root.path()};
};

TEST_F(UpdaterEndToEnd, AHigherBuildIsOfferedAndA204WithdrawsIt) {
    RunningUpdateService offering(certificates, serving(offer(101)), work.path());
    const auto found = checkAgainst(offering.url());
    ASSERT_EQ(found.kind, UpdateCheckResult::Kind::available) << found.message;
    EXPECT_EQ(updater().available.get()->build, 101);
    EXPECT_EQ(updater().available.get()->version, "2.0.0");

    // The same updater still holds build 101 here, so the 204 has an offer to withdraw.
    RunningUpdateService nothing(certificates, {"--status", "204"}, work.path());
    EXPECT_EQ(checkAgainst(nothing.url()), UpdateCheckResult::upToDate());
    EXPECT_EQ(updater().available.get(), std::nullopt);
}

TEST_F(UpdaterEndToEnd, FailuresOverTheNetworkReadAsTheirTexts) {
    RunningUpdateService busy(certificates, {"--status", "503"}, work.path());
    EXPECT_EQ(checkAgainst(busy.url()),
              UpdateCheckResult::failed("The update server returned an error (HTTP 503)."));

    RunningUpdateService redirecting(certificates, {"--redirect", "http://127.0.0.1:9/v1/updates/latest"},
                                     work.path());
    // This is not the text of a refused connection, so following the redirect and failing at port
    // 9 would not satisfy it.
    EXPECT_EQ(checkAgainst(redirecting.url()), UpdateCheckResult::failed("Couldn't check for updates."));

    // The notes alone are 1,048,577 bytes, one more than 1 MiB. The JSON stays well formed, so its
    // size is what sets it apart.
    std::string huge = offer(101, R"(, "notes": ")" + std::string((1 << 20) + 1, 'x') + "\"");
    RunningUpdateService oversized(certificates, serving(huge), work.path());
    EXPECT_EQ(checkAgainst(oversized.url()),
              UpdateCheckResult::failed("The update server sent a response Halvex couldn't read."));

    RunningUpdateService stopped(certificates, {"--status", "204"}, work.path());
    // Copied while the service runs, so the check goes to an address where nothing listens any
    // more.
    const std::string address = stopped.url();
    stopped.stop();
    EXPECT_EQ(checkAgainst(address), UpdateCheckResult::failed("Couldn't reach the update server."));
    EXPECT_EQ(updater().lastFailure.get()->message, "Couldn't reach the update server.");
}

TEST_F(UpdaterEndToEnd, AServerCertificateFromAnUntrustedAuthorityIsRefused) {
    TempDirectory other;
    TestCertificates untrusted(other.path(), root.path(), false);
    // It serves an offer that would otherwise be accepted, so an empty `available` shows that the
    // refusal came first.
    RunningUpdateService impostor(untrusted, serving(offer(101)), work.path());
    EXPECT_EQ(checkAgainst(impostor.url()),
              UpdateCheckResult::failed("Couldn't connect securely to the update server."));
    EXPECT_EQ(updater().available.get(), std::nullopt);
}

}  // namespace
}  // namespace halvex::test
