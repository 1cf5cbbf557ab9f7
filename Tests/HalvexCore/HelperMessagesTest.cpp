/*
 * Checks the JSON messages exchanged with the helper: command names, requests, replies, the status
 * nested in a reply, and the error and probe values shown as text. Encoding tests parse the output
 * again with nlohmann::json or feed it back to decode, so both directions are held to the same
 * wire format. Malformed input is kept in two tables that drive parameterized tests, which compare
 * the exception text word for word. Tests share no mutable state: a status comes from a builder
 * function, and each test alters its own copy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/HelperProtocol/HelperError.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/HelperProtocol/HelperProtocolInfo.h"
#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"

namespace halvex {
namespace {

using nlohmann::json;

// Builds a status with every field set, so a round trip that drops one shows up as an inequality.
// The fractions .25 and .125 are exact in binary, which lets tests compare these dates with
// literals. The protocol version follows HelperProtocolInfo::version, while later tests expect the
// literal 2, so raising the constant means updating those expectations too.
HelperStatus sampleStatus() {
    return HelperStatus("1.3.8", 4242, false, true, true, 80, "nativeMCL", Date{789000000.25},
                        Date{789000100.125}, HelperProtocolInfo::version);
}

std::set<std::string> keysOf(const std::string& text) {
    // The parsed object needs a name because items() only refers to it; iterating over a temporary
    // would leave the loop reading a destroyed value. Text that is not valid JSON throws here and
    // fails the calling test.
    const json object = json::parse(text);
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

TEST(HelperCommandTest, WireNamesAreExactAndInDeclarationOrder) {
    // The order matters as much as the spelling, since the vector is compared element by element
    // with allHelperCommands. A new command has to be added here at the same position.
    const std::vector<std::string> expected = {"ping",       "status",        "smcRead",       "smcWrite",
                                               "nativeSet",  "nativeEnable",  "nativeDisable", "nativeClear",
                                               "adapterCut", "sleepDisabled", "magsafeLED",    "lowPowerMode",
                                               "heartbeat",  "shutdown"};
    std::vector<std::string> names;
    for (const HelperCommand command : allHelperCommands) {
        names.emplace_back(wireName(command));
        // The lookup must invert wireName for each command, so two commands sharing a name would
        // fail here.
        EXPECT_EQ(helperCommandNamed(wireName(command)), command);
    }
    EXPECT_EQ(names, expected);
    // Near misses in letter case, surrounding spaces and the empty string must find nothing: the
    // lookup neither trims nor folds case.
    for (const char* near :
         {"MagsafeLED", "magSafeLED", "MAGSAFELED", "magsafeled", "Ping", " ping", "ping ", ""}) {
        EXPECT_EQ(helperCommandNamed(near), std::nullopt) << near;
    }
}

TEST(HelperRequestTest, CarriesOnlyTheFieldsItWasGivenAndAFreshUppercaseUUID) {
    const HelperRequest ping(HelperCommand::ping);
    const std::string text = ping.encode();
    EXPECT_EQ(keysOf(text), (std::set<std::string>{"id", "command"}));
    // An unset field must be omitted rather than written as null. The random id cannot cause a
    // false match, as it holds only uppercase hex digits and hyphens.
    EXPECT_EQ(text.find("null"), std::string::npos);
    // regex_match has to cover the whole id. The fixed 4 and the [89AB] group are the version and
    // variant digits of a random (version 4) UUID.
    EXPECT_TRUE(std::regex_match(
        ping.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << ping.id;
    // A second request for the same command must get its own id.
    EXPECT_NE(HelperRequest(HelperCommand::ping).id, ping.id);

    // The arguments after the command are key, value, bytes and flag, so nullopt skips the value,
    // and "value" must then be missing from the JSON below.
    const HelperRequest write(HelperCommand::smcWrite, "bfD0", std::nullopt, HelperBytes{70, 0, 0, 0});
    // Comparing parsed objects ignores key order, so the test fixes the content of the message but
    // not its layout.
    EXPECT_EQ(json::parse(write.encode()),
              json({{"id", write.id}, {"command", "smcWrite"}, {"key", "bfD0"}, {"bytes", {70, 0, 0, 0}}}));
    // A flag of false is still a given value and must be written. Were it dropped as if unset, the
    // lookup would yield null, which does not equal false.
    EXPECT_EQ(json::parse(HelperRequest(HelperCommand::adapterCut, {}, {}, {}, false).encode())["flag"],
              false);
}

TEST(HelperRequestTest, RoundTripsEveryCommandWithEveryField) {
    for (const HelperCommand command : allHelperCommands) {
        const HelperRequest bare(command);
        EXPECT_EQ(HelperRequest::decode(bare.encode()), bare);
        // Uses the edges of each range: the smallest 64-bit integer, and bytes on both sides of
        // the signed limit (127, 128) plus 0 and 255. The minimum is written as a subtraction
        // because 9223372036854775808 does not fit a signed literal before the minus is applied.
        const HelperRequest full(command, "CH0I", -9223372036854775807LL - 1,
                                 HelperBytes{0, 1, 127, 128, 255}, true);
        EXPECT_EQ(HelperRequest::decode(full.encode()), full) << wireName(command);
    }
}

TEST(HelperRequestTest, EncodingReplacesBadUTF8AndNeverWritesARawNewline) {
    // The byte 0xFF can never occur in UTF-8, and nlohmann::json by default throws when asked to
    // write such a string, so encode has to choose replacement instead.
    const HelperRequest request(HelperCommand::smcRead, std::string("k\xff\n\x01y"));
    std::string text;
    ASSERT_NO_THROW(text = request.encode());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The bad byte returns as U+FFFD (EF BF BD), so a key with invalid UTF-8 does not round-trip
    // unchanged. The newline and the control character travel as escapes and come back intact.
    EXPECT_EQ(HelperRequest::decode(text).key, "k\xEF\xBF\xBD\n\x01y");
}

TEST(HelperReplyTest, LeavesAbsentFieldsOutAndNestsTheStatus) {
    const HelperReply bare{.id = "A", .ok = false, .error = "invalid request"};
    EXPECT_EQ(keysOf(bare.encode()), (std::set<std::string>{"id", "ok", "error"}));

    // Clears the status's optional fields, which leaves seven required keys in the nested object.
    HelperStatus status = sampleStatus();
    status.lastHeartbeat.reset();
    status.protocolVersion.reset();
    status.nativeLimit.reset();
    const json object = json::parse(HelperReply{.id = "B", .ok = true, .status = status}.encode());
    EXPECT_EQ(keysOf(object.dump()), (std::set<std::string>{"id", "ok", "status"}));
    EXPECT_EQ(keysOf(object["status"].dump()),
              (std::set<std::string>{"version", "pid", "adapterCut", "sleepDisabledByHelper", "nativeEnabled",
                                     "backend", "startedAt"}));
    // Dates travel as plain numbers of seconds, not as formatted text.
    EXPECT_EQ(object["status"]["startedAt"], 789000000.25);
}

TEST(HelperReplyTest, RoundTripsEveryFieldWithExactDates) {
    // Picks values that a careless encoder would lose: quotes, a backslash and a non-ASCII dash,
    // the largest 64-bit integer, a boolean that is set but false, and a string ending in a space.
    const HelperReply full{.id = "C",
                           .ok = true,
                           .error = "text with \"quotes\" and \\ and \u2014",
                           .intValue = 9223372036854775807LL,
                           .boolValue = false,
                           .bytes = HelperBytes{0, 255},
                           .stringValue = "ui8 ",
                           .status = sampleStatus()};
    const HelperReply decoded = HelperReply::decode(full.encode());
    EXPECT_EQ(decoded, full);
    EXPECT_EQ(decoded.status->startedAt, Date{789000000.25});
    // Bytes are written as an array of numbers, not as an encoded string.
    EXPECT_EQ(json::parse(full.encode())["bytes"].dump(), "[0,255]");

    // Dates that need every digit survive the trip exactly.
    HelperStatus status = sampleStatus();
    // nextafter gives the adjacent double, about 0.0000001 seconds later at this size. Printing
    // too few digits would collapse it into its neighbour and break the equality.
    status.startedAt = Date{std::nextafter(789000000.1, 1e12)};
    // Negative values stand for moments before the reference date and must survive as well.
    status.lastHeartbeat = Date{-0.1};
    EXPECT_EQ(HelperReply::decode(HelperReply{.id = "D", .ok = true, .status = status}.encode()).status,
              status);
}

TEST(HelperReplyTest, ANonFiniteDateCannotBeEncoded) {
    HelperStatus status = sampleStatus();
    // JSON has no NaN, and nlohmann::json would write it as null. An optional null reads back as
    // absent, so without the exception the heartbeat would vanish unnoticed.
    status.lastHeartbeat = Date{std::numeric_limits<double>::quiet_NaN()};
    // The parentheses around the braced initializer are required: the preprocessor splits macro
    // arguments at commas inside braces, but not inside parentheses.
    EXPECT_THROW(HelperReply({.id = "E", .ok = true, .status = status}).encode(), HelperEncodingError);
}

TEST(HelperReplyTest, ReadsNullOptionalsAsAbsentAndIgnoresUnknownKeys) {
    // Unknown keys appear at both levels, "future" in the reply and "extra" in the status, because
    // each must be tolerated for newer senders to stay readable.
    const HelperReply reply = HelperReply::decode(
        R"({"ok":true,"id":"F","error":null,"bytes":null,"future":{"x":[1,2]},"status":{"version":"1.0",)"
        R"("protocolVersion":null,"pid":7,"adapterCut":true,"sleepDisabledByHelper":false,"nativeEnabled":false,)"
        R"("backend":"smc","startedAt":0,"extra":1}})");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.error, std::nullopt);
    EXPECT_EQ(reply.bytes, std::nullopt);
    ASSERT_TRUE(reply.status);
    EXPECT_EQ(reply.status->protocolVersion, std::nullopt);
    // A status without a protocol version counts as protocol 1, whether the key is null, as here,
    // or missing, as in the next reply.
    EXPECT_EQ(reply.status->effectiveProtocolVersion(), 1);
    EXPECT_EQ(reply.status->lastHeartbeat, std::nullopt);
    // Zero is the reference date, 2001-01-01, not the Unix epoch.
    EXPECT_EQ(reply.status->startedAt.unixTime(), 978307200.0);

    const HelperReply missing =
        HelperReply::decode(R"({"id":"G","ok":true,"status":{"version":"1.0","pid":7,)"
                            R"("adapterCut":true,"sleepDisabledByHelper":false,)"
                            R"("nativeEnabled":false,"backend":"smc","startedAt":1.5}})");
    ASSERT_TRUE(missing.status);
    EXPECT_EQ(missing.status->protocolVersion, std::nullopt);
    EXPECT_EQ(missing.status->effectiveProtocolVersion(), 1);
    EXPECT_EQ(sampleStatus().effectiveProtocolVersion(), 2);
}

TEST(HelperStatusTest, EqualityComparesEveryFieldAndDatesExactly) {
    const HelperStatus status = sampleStatus();
    EXPECT_EQ(status, sampleStatus());
    HelperStatus other = status;
    other.lastHeartbeat.reset();
    EXPECT_NE(other, status);
    other = status;
    // Moves the start by the smallest possible step, so an equality with any tolerance would fail.
    other.startedAt = Date{std::nextafter(status.startedAt.secondsSinceReference, 1e12)};
    EXPECT_NE(other, status);
    other = status;
    other.protocolVersion.reset();
    EXPECT_NE(other, status);
}

// One table row: the input line and the exact text that the decoding exception must carry. Both
// the reply and the request tables use it.
struct UnreadableLine {
    std::string line;
    std::string description;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the struct. PrintToString quotes and escapes the line, keeping bytes such as 0xFF
// legible in test output.
void PrintTo(const UnreadableLine& value, std::ostream* out) {
    *out << testing::PrintToString(value.line);
}

class UnreadableReplyTest : public testing::TestWithParam<UnreadableLine> {};

// Uses try and catch instead of EXPECT_THROW because the message matters too. Returning normally
// is recorded as a failure, and an exception of another type escapes the handler and is reported
// by GoogleTest.
TEST_P(UnreadableReplyTest, IsRejectedWithItsReason) {
    try {
        HelperReply::decode(GetParam().line);
        ADD_FAILURE() << "decoded: " << GetParam().line;
    } catch (const HelperDecodingError& error) {
        EXPECT_EQ(error.what(), GetParam().description);
    }
}

// Stops after a comma inside the status object, so each row that uses it must add the remaining
// fields and both closing braces.
const std::string statusPrefix =
    R"({"id":"A","ok":true,"status":{"version":"1","pid":1,"adapterCut":false,"sleepDisabledByHelper":false,)"
    R"("nativeEnabled":false,"backend":"smc",)";

// Byte positions count from 1 and name the byte where parsing stopped. In the " trailing" row the
// object ends at byte 20, "tr" still matches the start of "true", and the "a" at byte 24 fails.
// The number 1e400 is valid syntax but too large for a double, so its message has no position.
// Integers are strict: 70.0 is refused for its decimal point, and 9223372036854775808 is one above
// the signed maximum. Errors inside the status carry a dotted path such as "status.version".
INSTANTIATE_TEST_SUITE_P(
    Lines, UnreadableReplyTest,
    testing::Values(
        UnreadableLine{"", "the data is not valid JSON (at byte 1)"},
        UnreadableLine{"garbage", "the data is not valid JSON (at byte 1)"},
        UnreadableLine{R"({"id":"A","ok":true} trailing)", "the data is not valid JSON (at byte 24)"},
        UnreadableLine{R"({"id":"A","ok":true}{})", "the data is not valid JSON (at byte 21)"},
        UnreadableLine{"{\"id\":\"\xff\",\"ok\":true}", "the data is not valid JSON (at byte 8)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":1e400})",
                       "the data is not valid JSON (a number is out of range)"},
        UnreadableLine{"[1,2]", "the data is not a JSON object"},
        UnreadableLine{"null", "the data is not a JSON object"},
        UnreadableLine{"42", "the data is not a JSON object"},
        UnreadableLine{R"("text")", "the data is not a JSON object"},
        UnreadableLine{R"({"ok":true})", R"(missing value for key "id")"},
        UnreadableLine{R"({"id":null,"ok":true})", R"(missing value for key "id")"},
        UnreadableLine{R"({"id":"A"})", R"(missing value for key "ok")"},
        UnreadableLine{R"({"id":7,"ok":true})", R"("id" is not a string)"},
        UnreadableLine{R"({"id":"A","ok":1})", R"("ok" is not a boolean)"},
        UnreadableLine{R"({"id":"A","ok":"true"})", R"("ok" is not a boolean)"},
        UnreadableLine{R"({"id":"A","ok":false,"error":5})", R"("error" is not a string)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":70.5})", R"("intValue" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":70.0})", R"("intValue" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":true})", R"("intValue" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":"7"})", R"("intValue" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","ok":true,"intValue":9223372036854775808})",
                       R"("intValue" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","ok":true,"boolValue":0})", R"("boolValue" is not a boolean)"},
        UnreadableLine{R"({"id":"A","ok":true,"stringValue":[]})", R"("stringValue" is not a string)"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":[0,256]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":[-1]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":[1.5]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":[true]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":[null]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","ok":true,"bytes":"AAE="})", R"("bytes" is not an array of bytes)"},
        UnreadableLine{R"({"id":"A","ok":true,"status":"up"})", R"("status" is not an object)"},
        UnreadableLine{R"({"id":"A","ok":true,"status":{}})", R"(missing value for key "status.version")"},
        UnreadableLine{statusPrefix + R"("startedAt":"yesterday"}})",
                       R"("status.startedAt" is not a date in seconds)"},
        UnreadableLine{statusPrefix + R"("startedAt":true}})",
                       R"("status.startedAt" is not a date in seconds)"},
        UnreadableLine{statusPrefix + R"("startedAt":1,"lastHeartbeat":[]}})",
                       R"("status.lastHeartbeat" is not a date in seconds)"},
        UnreadableLine{statusPrefix + R"("startedAt":1,"protocolVersion":2.5}})",
                       R"("status.protocolVersion" is not a 64-bit integer)"},
        UnreadableLine{statusPrefix + R"("startedAt":1,"nativeLimit":false}})",
                       R"("status.nativeLimit" is not a 64-bit integer)"}));

// A separate fixture gives requests their own table, since the same line can fail differently:
// {"id":"A"} lacks "ok" as a reply but "command" as a request.
class UnreadableRequestTest : public testing::TestWithParam<UnreadableLine> {};

TEST_P(UnreadableRequestTest, IsRejectedWithItsReason) {
    try {
        HelperRequest::decode(GetParam().line);
        ADD_FAILURE() << "decoded: " << GetParam().line;
    } catch (const HelperDecodingError& error) {
        EXPECT_EQ(error.what(), GetParam().description);
    }
}

// Command names are matched exactly here too, so "MagsafeLED" is as unknown as "reboot". The field
// rules are those of replies: no fractions or booleans as integers, no 1 as a boolean, and bytes
// from 0 to 255.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnreadableRequestTest,
    testing::Values(
        UnreadableLine{"", "the data is not valid JSON (at byte 1)"},
        UnreadableLine{"[]", "the data is not a JSON object"},
        UnreadableLine{R"({"command":"ping"})", R"(missing value for key "id")"},
        UnreadableLine{R"({"id":"A"})", R"(missing value for key "command")"},
        UnreadableLine{R"({"id":"A","command":3})", R"("command" is not a string)"},
        UnreadableLine{R"({"id":"A","command":"MagsafeLED"})", R"("command" is not a known command)"},
        UnreadableLine{R"({"id":"A","command":"magSafeLED"})", R"("command" is not a known command)"},
        UnreadableLine{R"({"id":"A","command":"reboot"})", R"("command" is not a known command)"},
        UnreadableLine{R"({"id":"A","command":"nativeSet","value":70.5})",
                       R"("value" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","command":"nativeSet","value":true})",
                       R"("value" is not a 64-bit integer)"},
        UnreadableLine{R"({"id":"A","command":"adapterCut","flag":1})", R"("flag" is not a boolean)"},
        UnreadableLine{R"({"id":"A","command":"smcRead","key":5})", R"("key" is not a string)"},
        UnreadableLine{R"({"id":"A","command":"smcWrite","key":"bfD0","bytes":[256]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"},
        UnreadableLine{R"({"id":"A","command":"smcWrite","key":"bfD0","bytes":[-1]})",
                       R"("bytes" is not an array of bytes (integers 0 to 255))"}));

TEST(HelperRequestTest, ReadsTheWireIdAndIgnoresUnknownKeys) {
    // The id must come from the line, not from the generator that the constructor uses; a fresh
    // one would no longer match what the sender wrote.
    const HelperRequest request = HelperRequest::decode(
        R"({"id":"given","command":"magsafeLED","value":3,"key":null,"colour":"amber"})");
    EXPECT_EQ(request.id, "given");
    EXPECT_EQ(request.command, HelperCommand::magsafeLED);
    EXPECT_EQ(request.value, 3);
    EXPECT_EQ(request.key, std::nullopt);
}

TEST(HelperRequestTest, DeeplyNestedUnknownValuesAreHarmless) {
    // The brackets are never closed, so this has to end in the ordinary decoding exception. Code
    // that recursed once per level could exhaust the stack at such depths instead.
    const std::string deep(200000, '[');
    EXPECT_THROW(HelperRequest::decode(R"({"id":"A","command":"ping","x":)" + deep), HelperDecodingError);
    // Balanced nesting is valid JSON under an ignored key, so the request must still decode, and
    // discarding the nested value must succeed as well.
    const std::string closed = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(HelperRequest::decode(R"({"id":"A","command":"ping","x":)" + closed + "}").command,
              HelperCommand::ping);
}

TEST(HelperErrorTest, TextsAreTheUsersOwn) {
    // Connection and invalid-response errors put a prefix before the detail, while a remote error
    // passes its message through unchanged.
    const std::vector<std::pair<HelperError, std::string>> cases = {
        {HelperError::connection("send failed"), "Helper connection failed: send failed"},
        {HelperError::invalidResponse("missing status"), "Invalid helper response: missing status"},
        {HelperError::remote("SMC unavailable"), "SMC unavailable"},
        {HelperError::notInstalled(), "Helper is not installed"},
        {HelperError::notRunning(), "Helper is installed but not running"},
        {HelperError::permissionDenied(), "Helper is running but refused this user's connection"},
        {HelperError::timeout(), "Helper did not respond in time"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
        EXPECT_STREQ(error.what(), text.c_str());
    }
}

TEST(HelperProbeTest, SummariesAndEquality) {
    // Stands for a helper that reports no protocol version; its summary must show the fallback,
    // "protocol 1".
    HelperStatus old = sampleStatus();
    old.protocolVersion.reset();
    old.version = "1.2.0";
    const std::vector<std::pair<HelperProbe, std::string>> cases = {
        {HelperProbe::connected(sampleStatus()), "connected (v1.3.8, protocol 2)"},
        {HelperProbe::connected(old), "connected (v1.2.0, protocol 1)"},
        {HelperProbe::failed("missing status"), "failed: missing status"},
        {HelperProbe::missingSocket(), "no socket"},
        {HelperProbe::notRunning(), "socket present, not listening"},
        {HelperProbe::permissionDenied(), "permission denied on socket"},
        {HelperProbe::timeout(), "timed out"},
    };
    for (const auto& [probe, summary] : cases) EXPECT_EQ(probe.summary(), summary);

    EXPECT_TRUE(HelperProbe::connected(sampleStatus()).isConnected());
    EXPECT_EQ(HelperProbe::connected(sampleStatus()).status(), sampleStatus());
    EXPECT_FALSE(HelperProbe::timeout().isConnected());
    EXPECT_EQ(HelperProbe::timeout().status(), std::nullopt);
    EXPECT_EQ(HelperProbe::timeout(), HelperProbe::timeout());
    EXPECT_NE(HelperProbe::failed("a"), HelperProbe::failed("b"));
    // Equality has to compare the kind of probe as well as its text: a failure with an empty
    // message is still not a timeout.
    EXPECT_NE(HelperProbe::failed(""), HelperProbe::timeout());
    // Changing only the pid must make two connected probes differ, so the whole status takes part
    // in the comparison and not just the version shown in the summary.
    HelperStatus otherPid = sampleStatus();
    otherPid.pid += 1;
    EXPECT_NE(HelperProbe::connected(otherPid), HelperProbe::connected(sampleStatus()));
}

}  // namespace
}  // namespace halvex
