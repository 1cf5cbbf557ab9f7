// What the update service's answers mean: statuses, errors, the offered build's
// description, the build and system versions it is weighed against.
#include <gtest/gtest.h>

#include "Halvex/Updater/HalvexAppVersion.h"
#include "Halvex/Updater/UpdateAnswer.h"
#include "Halvex/Updater/UpdateInfoJson.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

// Extra fields must begin with a comma, as they are pasted in before the closing brace. The base
// leaves out the build on purpose: without one the description is refused, which a later test
// relies on.
std::string offer(const std::string& fields) {
    return R"({"version": "2.0.0", "url": "https://u.test/a.zip", "size": 10, "sha256": "ab", "signature": "AA==")" +
           fields + "}";
}

TEST(UpdateAnswer, StatusesAndBodies) {
    // The running build is 100 on system 15.0.0; the offers below are weighed against these two.
    const UpdateAnswer::Context context{.build = 100, .system = {15, 0, 0}, .online = true};
    const auto available = [](const std::string& body) {
        // Dereferences without a check, so the body must be one that decodes. The expected value
        // goes through the same decoder, which means this test covers the decision and leaves the
        // reading of fields to the tests further down.
        return UpdateCheckResult::available(*decodeUpdateInfo(body));
    };
    const std::string unreadable = "The update server sent a response Halvex couldn't read.";
    struct Case {
        long status;
        std::string body;
        UpdateCheckResult expected;
    };
    // Only a build above 100 is offered; 100 and 99 count as up to date. So does a newer build
    // whose minimum system is too high: "15" reads as 15.0.0 and is met, "15.0.1" is not. An empty
    // body is fine with 204 but unreadable with 200, and the body of an error status is not used.
    const Case cases[] = {
        {200, offer(R"(, "build": 101)"), available(offer(R"(, "build": 101)"))},
        {200, offer(R"(, "build": 100)"), UpdateCheckResult::upToDate()},
        {200, offer(R"(, "build": 99)"), UpdateCheckResult::upToDate()},
        {200, offer(R"(, "build": 101, "min_os": "99")"), UpdateCheckResult::upToDate()},
        {200, offer(R"(, "build": 101, "min_os": "15")"),
         available(offer(R"(, "build": 101, "min_os": "15")"))},
        {200, offer(R"(, "build": 101, "min_os": "15.0.1")"), UpdateCheckResult::upToDate()},
        {200, R"({"version": "2", "build": 101, "url": "https://u.test/a", "size": 1, "sha256": "ab"})",
         UpdateCheckResult::failed(unreadable)},
        {200, "", UpdateCheckResult::failed(unreadable)},
        {204, "", UpdateCheckResult::upToDate()},
        {500, "", UpdateCheckResult::failed("The update server returned an error (HTTP 500).")},
        {503, "busy", UpdateCheckResult::failed("The update server returned an error (HTTP 503).")},
        {0, "", UpdateCheckResult::failed("The update server returned an error (HTTP 0).")},
        {302, "", UpdateCheckResult::failed("The update server returned an error (HTTP 302).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(UpdateAnswer::interpret(
                      HttpResponse{.error = std::nullopt, .status = c.status, .body = c.body}, context),
                  c.expected);
    }
}

TEST(UpdateAnswer, FailedRequests) {
    struct Case {
        UrlError error;
        long status;
        bool online;
        const char* expected;
    };
    // A request error usually decides the message by itself, whatever the status: the unsupported
    // address with 302 does not mention HTTP. The exception is a response that is too large, where
    // a status of 503 is reported instead. Being offline matters for a refused connection, which
    // is then blamed on the network, but a timeout keeps its own message.
    const Case cases[] = {
        {UrlError::cannotFindHost, 0, true, "Couldn't reach the update server."},
        {UrlError::cannotConnectToHost, 0, true, "Couldn't reach the update server."},
        {UrlError::cannotConnectToHost, 0, false, "Couldn't check for updates because this Mac is offline."},
        {UrlError::notConnectedToInternet, 0, true,
         "Couldn't check for updates because this Mac is offline."},
        {UrlError::networkConnectionLost, 0, true, "Couldn't check for updates because this Mac is offline."},
        {UrlError::timedOut, 0, false, "The update server didn't respond in time."},
        {UrlError::serverCertificateUntrusted, 0, true, "Couldn't connect securely to the update server."},
        {UrlError::secureConnectionFailed, 0, true, "Couldn't connect securely to the update server."},
        {UrlError::serverCertificateHasBadDate, 0, true, "Couldn't connect securely to the update server."},
        {UrlError::clientCertificateRejected, 0, true, "Couldn't connect securely to the update server."},
        {UrlError::unsupportedURL, 302, true, "Couldn't check for updates."},
        {UrlError::other, 0, true, "Couldn't check for updates."},
        {UrlError::responseTooLarge, 200, true, "The update server sent a response Halvex couldn't read."},
        {UrlError::responseTooLarge, 503, true, "The update server returned an error (HTTP 503)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const UpdateAnswer::Context context{.build = 1, .system = {15, 0, 0}, .online = c.online};
        EXPECT_EQ(
            UpdateAnswer::interpret(HttpResponse{.error = c.error, .status = c.status, .body = {}}, context),
            UpdateCheckResult::failed(c.expected));
    }
}

TEST(UpdateInfoJson, ReadsEveryFieldAndIgnoresOthers) {
    const auto info = decodeUpdateInfo(
        R"({"version": "1.4.0", "build": 140, "min_os": "14.2", "url": "https://u.test/H.zip", "size": 123,
            "sha256": "AbC", "signature": "c2ln", "notes": "Fixes.", "published_at": "2026-12-01", "extra": [1]})");
    ASSERT_TRUE(info);
    // The checksum keeps its mixed case, and the unknown key with an array in it does no harm.
    EXPECT_EQ(*info, (UpdateInfo{.version = "1.4.0",
                                 .build = 140,
                                 .minOS = "14.2",
                                 .url = "https://u.test/H.zip",
                                 .size = 123,
                                 .sha256 = "AbC",
                                 .signature = "c2ln",
                                 .notes = "Fixes.",
                                 .publishedAt = "2026-12-01"}));
    // A null in an optional field reads as if the field were absent. Required fields get no such
    // leniency, as the refusals below show.
    const auto nulls =
        decodeUpdateInfo(offer(R"(, "build": 1, "min_os": null, "notes": null, "published_at": null)"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->minOS, std::nullopt);
}

TEST(UpdateInfoJson, NotesAreKeptToTheirBoundCutOnACharacter) {
    // The bound counts bytes, not characters, and includes the ellipsis that marks a cut.
    constexpr std::size_t bound = UpdateInfo::longestNotes;
    const std::string accent = "\u00e9";  // two bytes, so a cut may fall inside one
    const std::string word(1 << 20, 'w');
    // The ellipsis takes three bytes in UTF-8, so a cut text keeps at most bound - 3 bytes of its
    // own. The long word then fills the bound exactly. The accented text ends one byte short of
    // it: 8190 characters are 16380 bytes, and the ellipsis makes 16383. Notes of exactly the
    // bound are not cut and get no ellipsis.
    const struct {
        const char* name;
        std::string notes;
        std::string kept;
    } cases[] = {
        {"short notes", "Fixes.", "Fixes."},
        {"notes of exactly the bound", std::string(bound, 'a'), std::string(bound, 'a')},
        {"a word of a mebibyte", word, word.substr(0, bound - 3) + "\u2026"},
        {"two-byte characters past the bound",
         [&] {
             std::string many;
             for (std::size_t i = 0; i < bound; ++i) many += accent;
             return many;
         }(),
         [&] {
             // 16381 bytes hold 8190 whole characters; the next one would be cut in two.
             std::string kept;
             for (std::size_t i = 0; i < (bound - 3) / 2; ++i) kept += accent;
             return kept + "\u2026";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notes go into the JSON without escaping, so the cases must not contain quotes,
        // backslashes or control characters.
        const auto info = decodeUpdateInfo(offer(R"(, "build": 1, "notes": ")" + c.notes + "\""));
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->notes);
        EXPECT_LE(info->notes->size(), bound);
        // A cut inside a two-byte character would leave half of it behind and fail here, even if
        // the length were right.
        EXPECT_TRUE(isValidUtf8(*info->notes));
        EXPECT_EQ(*info->notes, c.kept);
    }
}

TEST(UpdateInfoJson, RefusesMissingKeysWrongTypesAndBadAddresses) {
    // One fault per entry, and a single one refuses the whole description. The entries written out
    // in full cover an address without a scheme, one without a host, a null in a required field, a
    // size given as text, an array at the top level and JSON that breaks off.
    const std::string bad[] = {
        offer(""),                                    // no build
        offer(R"(, "build": "101")"),                 // build as text
        offer(R"(, "build": 101.5)"),                 // not whole
        offer(R"(, "build": 18446744073709551615)"),  // beyond the range
        offer(R"(, "build": 1, "min_os": 14)"),       // optional of the wrong type
        offer(R"(, "build": 1, "notes": false)"),
        R"({"version": "2", "build": 1, "url": "a.zip", "size": 1, "sha256": "a", "signature": "b"})",
        R"({"version": "2", "build": 1, "url": "https://", "size": 1, "sha256": "a", "signature": "b"})",
        R"({"version": null, "build": 1, "url": "https://u/a", "size": 1, "sha256": "a", "signature": "b"})",
        R"({"version": "2", "build": 1, "url": "https://u/a", "size": "1", "sha256": "a", "signature": "b"})",
        R"([1, 2])",
        R"({"version": "2")",
    };
    for (const auto& json : bad) {
        SCOPED_TRACE(json);
        EXPECT_EQ(decodeUpdateInfo(json), std::nullopt);
    }
}

TEST(HalvexAppVersion, BuildIsAWholeDecimalOrZero) {
    // The whole text has to be a number with at most one sign. Spaces, a fraction, a hex prefix or
    // a second sign give 0 and not the digits read so far. The last entry has twenty digits, more
    // than 64 bits can hold, and also gives 0 instead of being clamped.
    const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
        {"17", 17}, {"+17", 17}, {"-3", -3}, {"17.1", 0}, {std::nullopt, 0}, {"", 0},
        {" 17", 0}, {"17 ", 0},  {"+", 0},   {"+-1", 0},  {"0x11", 0},       {"99999999999999999999", 0},
    };
    for (const auto& [text, build] : cases) {
        SCOPED_TRACE(text.value_or("(none)"));
        EXPECT_EQ(HalvexAppVersion::parseBuild(text), build);
    }
    // Answers every key with nothing, so the two checks below see the fallbacks.
    const BundleInfo empty = [](const std::string&) { return std::optional<std::string>(); };
    EXPECT_EQ(HalvexAppVersion::shortVersion(empty), "0");
    EXPECT_EQ(ServiceConfig::serverURL(empty), ServiceConfig::defaultServerURL);
}

TEST(SystemVersion, TheMinimumReadsTheFirstThreeNumbers) {
    // Parts that are not whole numbers are skipped and do not count as zero, so later numbers move
    // up: "14.x.3" gives 14.3.0, and "+-1.3" gives 3.0.0 because its first part has two signs.
    // Empty parts between dots go the same way. Places left over are filled with 0, and a fourth
    // number is dropped.
    const std::pair<const char*, SystemVersion> cases[] = {
        {"14", {14, 0, 0}},    {"13.5.1", {13, 5, 1}},  {"14.x.3", {14, 3, 0}}, {"", {0, 0, 0}},
        {"beta", {0, 0, 0}},   {"..15..2", {15, 2, 0}}, {"1.2.3.4", {1, 2, 3}}, {"-1.2", {-1, 2, 0}},
        {"+14.1", {14, 1, 0}}, {"+-1.3", {3, 0, 0}},
    };
    for (const auto& [text, version] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SystemVersion::parse(text), version);
    }
    EXPECT_TRUE(osSatisfies(std::nullopt, {0, 0, 0}));
    // Text without a number reads as 0.0.0, so an unreadable minimum does not block an update.
    EXPECT_TRUE(osSatisfies("beta", {0, 0, 0}));
    // An equal version is enough. The numbers are compared from the left: 14.3.0 misses 14.3.1 on
    // the third, while 15.0.0 has already passed on the first.
    EXPECT_TRUE(osSatisfies("14.3", {14, 3, 0}));
    EXPECT_FALSE(osSatisfies("14.3.1", {14, 3, 0}));
    EXPECT_TRUE(osSatisfies("14.3.1", {15, 0, 0}));
}

}  // namespace
}  // namespace halvex
