/*
 * Exercises the C interface to the SMC, first its code and error helpers, then reads and writes
 * against a simulated laptop that records each request. A successful read or write takes two
 * requests, one for the key's size and type and one for the data, and the tests compare the
 * recorded bytes with the expected layout. Tests that inspect the trace clear it just before the
 * call, so it holds that call's requests alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ByteOrder.h"
#include "Platform/IOKit/IOReturn.h"
#include "SMCCore/smc.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using Handle = std::unique_ptr<HXSMCHandle, decltype(&HXSMC_Close)>;

// The handle closes itself when it goes out of scope. A failed open gives an empty handle, for
// which unique_ptr does not call the deleter, so tests check for null before use.
Handle openHandle() {
    return Handle(HXSMC_Open(), &HXSMC_Close);
}

/// Expects every byte of `record` to be zero except those listed.
void expectOnly(const SMCKeyRecord& record,
                const std::vector<std::pair<std::size_t, std::uint8_t>>& expected) {
    std::array<std::uint8_t, SMCKeyRecord::size> want{};
    for (const auto& [offset, byte] : expected) want[offset] = byte;
    for (std::size_t i = 0; i < SMCKeyRecord::size; ++i)
        EXPECT_EQ(record.bytes[i], want[i]) << "offset " << i;
}

// Spreads four bytes over consecutive offsets: field(28, {4, 0, 0, 0}) gives 28:4, 29:0, 30:0 and
// 31:0.
std::vector<std::pair<std::size_t, std::uint8_t>> field(std::size_t offset,
                                                        std::array<std::uint8_t, 4> bytes) {
    return {{offset, bytes[0]}, {offset + 1, bytes[1]}, {offset + 2, bytes[2]}, {offset + 3, bytes[3]}};
}

template <typename... Parts>
std::vector<std::pair<std::size_t, std::uint8_t>> join(Parts... parts) {
    // The fold expression appends the parts from left to right.
    std::vector<std::pair<std::size_t, std::uint8_t>> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

// "TB0T" becomes 0x54 0x42 0x30 0x54, with the first character in the top byte. Null or fewer than
// four characters give 0, a code that later tests see answered as key not found.
TEST(SmcFourCCTest, PacksTheFirstFourCharactersMostSignificantFirst) {
    EXPECT_EQ(HXSMC_FourCC("TB0T"), 0x54423054u);
    EXPECT_EQ(HXSMC_FourCC("TB0TX"), 0x54423054u);  // characters after the fourth are ignored
    EXPECT_EQ(HXSMC_FourCC("TB0"), 0u);
    EXPECT_EQ(HXSMC_FourCC(""), 0u);
    EXPECT_EQ(HXSMC_FourCC(nullptr), 0u);
    EXPECT_EQ(HXSMC_FourCC("\xff\x01\x02\x03"), 0xff010203u);

    // Room for four characters and the terminator. The trailing space of "flt " belongs to the
    // code and must survive.
    char text[5] = "????";
    HXSMC_FourCCString(0x666c7420, text);
    EXPECT_STREQ(text, "flt ");
    HXSMC_FourCCString(0x54423054, nullptr);  // ignored
}

// Codes from 0x1080 to 0x1088 in this table print only their low byte as an SMC error, unless they
// have a text of their own, as 0x1084 and 0x1087 do. 0x1089 already falls outside and prints in
// full. Negative codes print as unsigned 32-bit values, so -1 becomes 0xffffffff.
TEST(SmcErrorStringTest, FixedTextsAndFormattedCodes) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "ok"},
        {0x1080, "SMC error 0x80"},
        {0x1083, "SMC error 0x83"},
        {0x1084, "key not found"},
        {0x1086, "SMC error 0x86"},
        {0x1087, "not privileged"},
        {0x1088, "SMC error 0x88"},
        {0x1089, "error 0x1089"},
        {iokit::kIOReturnNotPrivileged, "not privileged"},
        {iokit::kIOReturnError, "IOKit error"},
        {iokit::kIOReturnNotPermitted, "not permitted"},
        {iokit::kIOReturnNotFound, "not found"},
        {-1, "error 0xffffffff"},
        {0x2000, "error 0x2000"},
        {0x2001, "error 0x2001"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(HXSMC_ErrorString(status), text) << status;
}

TEST(SmcErrorStringTest, AFormattedTextIsNotOverwrittenByAnotherThread) {
    // The pointer is kept while another thread formats its own text. The join makes sure that has
    // finished before the comparison, so a buffer shared between threads would be noticed.
    const char* mine = HXSMC_ErrorString(-1);
    std::thread([] { EXPECT_STREQ(HXSMC_ErrorString(0x2001), "error 0x2001"); }).join();
    EXPECT_STREQ(mine, "error 0xffffffff");
}

TEST(SmcOpenTest, NoLaptopMeansNoServiceAndNullArgumentsAreRefused) {
    test::TempRoot emptyRoot;
    EXPECT_EQ(HXSMC_Open(), nullptr);
    HXSMC_Close(nullptr);

    std::uint8_t byte = 0;
    // A null handle gives -1 before any key is looked at, so callers can tell it from a controller
    // result.
    EXPECT_EQ(HXSMC_ReadKey(nullptr, HXSMC_FourCC("TB0T"), &byte, 1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(HXSMC_WriteKey(nullptr, HXSMC_FourCC("CHIE"), &byte, 1), -1);
}

class SmcLaptopTest : public ::testing::Test {
protected:
    // The order of these members matters: the laptop has to exist before the handle is opened,
    // and, as members are destroyed in reverse, the handle is closed while the laptop is still
    // there.
    test::SimulatedLaptop laptop;
    Handle handle = openHandle();

    std::vector<SMCTraceEntry> trace() { return laptop.machine().smcTrace(); }
};

TEST_F(SmcLaptopTest, ReadAsksForKeyInfoThenReadsTheFullSize) {
    ASSERT_NE(handle, nullptr);
    std::uint8_t bytes[32];
    std::uint32_t size = 0, type = 0;
    std::uint8_t attributes = 0;
    laptop.machine().clearSMCTrace();
    ASSERT_EQ(
        HXSMC_ReadKey(handle.get(), HXSMC_FourCC("TB0T"), bytes, sizeof bytes, &size, &type, &attributes), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, HXSMC_FourCC("flt "));
    EXPECT_EQ(attributes, 0x80);

    const auto requests = trace();
    ASSERT_EQ(requests.size(), 2u);
    // Key code little-endian at 0, the command at 42, the data size at 28; all else zero.
    const auto key = littleEndianBytes(0x54423054);
    expectOnly(requests[0].request,
               join(field(0, key), std::vector<std::pair<std::size_t, std::uint8_t>>{{42, 9}}));
    // The second request repeats the key and carries the size learned from the first: 4 as 04 00
    // 00 00 from offset 28.
    expectOnly(requests[1].request, join(field(0, key), field(28, littleEndianBytes(4)),
                                         std::vector<std::pair<std::size_t, std::uint8_t>>{{42, 5}}));

    // Out-pointers may be null.
    EXPECT_EQ(
        HXSMC_ReadKey(handle.get(), HXSMC_FourCC("TB0T"), bytes, sizeof bytes, nullptr, nullptr, nullptr), 0);
}

TEST_F(SmcLaptopTest, WriteSendsSizeTypeAttributesAndData) {
    ASSERT_NE(handle, nullptr);
    const std::uint8_t cut = 8;
    laptop.machine().clearSMCTrace();
    ASSERT_EQ(HXSMC_WriteKey(handle.get(), HXSMC_FourCC("CHIE"), &cut, 1), 0);
    const auto requests = trace();
    ASSERT_EQ(requests.size(), 2u);
    const auto key = littleEndianBytes(HXSMC_FourCC("CHIE"));
    // The caller passes only key, data and length, so the type at 32 and the attributes at 36 come
    // from the key info answer. The data itself starts at 48.
    expectOnly(requests[1].request,
               join(field(0, key), field(28, littleEndianBytes(1)),
                    field(32, littleEndianBytes(HXSMC_FourCC("hex_"))),
                    std::vector<std::pair<std::size_t, std::uint8_t>>{{36, 0xc0}, {42, 6}, {48, 8}}));
    EXPECT_TRUE(laptop.machine().status().adapterCut);
}

TEST_F(SmcLaptopTest, AKeyLongerThan32BytesReadsAsItsFirst32) {
    ASSERT_NE(handle, nullptr);
    std::uint8_t bytes[40];
    // The filler 0xee shows which bytes the read left alone.
    std::fill(std::begin(bytes), std::end(bytes), 0xee);
    std::uint32_t size = 0;
    laptop.machine().clearSMCTrace();
    ASSERT_EQ(HXSMC_ReadKey(handle.get(), HXSMC_FourCC("BMDN"), bytes, 32, &size, nullptr, nullptr), 0);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), "Halvex ");
    EXPECT_EQ(bytes[32], 0xee);
    EXPECT_EQ(trace().at(1).request.dataSize(), 40u);  // the read asks for the whole value

    // A short destination gets only what fits.
    std::fill(std::begin(bytes), std::end(bytes), 0xee);
    ASSERT_EQ(HXSMC_ReadKey(handle.get(), HXSMC_FourCC("BMDN"), bytes, 3, &size, nullptr, nullptr), 0);
    // The size stays 32 although only 3 bytes were copied, so a caller must not take it as the
    // number of bytes filled in.
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(bytes[2], 'l');
    EXPECT_EQ(bytes[3], 0xee);
}

// Every case ends after the key info request. 33 bytes for the one-byte CHIE is a size mismatch,
// 0x2000, even though it is also over 32. BMDN with 40 matches its size and so reaches the length
// limit, 0x2001. "CH" is too short for a code, packs to 0 and is not found.
TEST_F(SmcLaptopTest, RefusedWritesNeverReachTheWriteCommand) {
    ASSERT_NE(handle, nullptr);
    struct Case {
        const char* key;
        std::uint32_t length;
        std::int32_t status;
    };
    // The size test comes before the 32-byte test.
    const std::vector<Case> cases = {
        {"CHIE", 33, 0x2000}, {"CHIE", 0, 0x2000}, {"bfD0", 1, 0x2000},
        {"BMDN", 40, 0x2001}, {"XXXX", 1, 0x1084}, {"CH", 1, 0x1084},
    };
    // 64 bytes cover the longest length in the table, 40, so no case could read past the source.
    const std::vector<std::uint8_t> source(64, 0x42);
    for (const auto& c : cases) {
        laptop.machine().clearSMCTrace();
        EXPECT_EQ(HXSMC_WriteKey(handle.get(), HXSMC_FourCC(c.key), source.data(), c.length), c.status)
            << c.key;
        const auto requests = trace();
        ASSERT_EQ(requests.size(), 1u) << c.key;
        EXPECT_EQ(requests[0].request.command(), SMCKeyRecord::readKeyInfo);
    }
    const auto status = laptop.machine().status();
    EXPECT_FALSE(status.adapterCut);
    EXPECT_FALSE(status.limitPercent.has_value());
}

TEST_F(SmcLaptopTest, UnknownAndReadOnlyKeysGiveTheControllerResult) {
    ASSERT_NE(handle, nullptr);
    std::uint8_t bytes[32];
    EXPECT_EQ(HXSMC_ReadKey(handle.get(), HXSMC_FourCC("ZZZZ"), bytes, 32, nullptr, nullptr, nullptr),
              0x1084);
    EXPECT_EQ(HXSMC_ReadKey(handle.get(), HXSMC_FourCC("TB"), bytes, 32, nullptr, nullptr, nullptr), 0x1084);
    const std::uint8_t value[4] = {};
    // Four bytes is the right size for TB0T, so this write passes the size checks and the refusal
    // is the controller's own.
    EXPECT_EQ(HXSMC_WriteKey(handle.get(), HXSMC_FourCC("TB0T"), value, 4), 0x1086);
}

TEST_F(SmcLaptopTest, ALaptopThatStopsAnswersWithAnIOKitCode) {
    ASSERT_NE(handle, nullptr);
    // The laptop stops after the handle was opened, so the open handle stays non-null and the
    // fault shows only in the next call. The code has no fixed text and is printed as a number.
    laptop.stop();
    std::uint8_t bytes[32];
    const std::int32_t status =
        HXSMC_ReadKey(handle.get(), HXSMC_FourCC("TB0T"), bytes, 32, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, iokit::kIOReturnNotResponding);
    EXPECT_STREQ(HXSMC_ErrorString(status), "error 0xe00002ed");
    EXPECT_EQ(HXSMC_Open(), nullptr);
}

}  // namespace
}  // namespace halvex
