/*
 * Exercises SMCConnection against the simulated laptop's keys: opening, raw and typed reads,
 * writes, and the error each failure gives. An exchange is two calls, a key-info request followed
 * by the read or write itself, and the machine's trace records them so that tests can check which
 * requests arrived and in what order. The fixture opens one connection per test, and the last test
 * shares it between threads.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <thread>

#include "HalvexCore/SMC/SMCConnection.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

/// Runs `body` and expects it to throw exactly `expected`.
template <typename Body>
void expectError(Body&& body, const SMCError& expected) {
    // A body that returns normally is recorded as a failure, and exceptions other than SMCError
    // pass through to fail the test themselves.
    try {
        body();
        ADD_FAILURE() << "no error; expected " << expected.description();
    } catch (const SMCError& error) {
        EXPECT_EQ(error, expected) << error.description();
        EXPECT_EQ(error.description(), expected.description());
    }
}

TEST(SMCConnectionOpenTest, NoLaptopGivesNoConnection) {
    // The failure comes back as a null pointer and not as a throw, so callers have to check the
    // result before using it.
    test::TempRoot emptyRoot;
    EXPECT_EQ(SMCConnection::open(), nullptr);
}

TEST(SMCConnectionOpenTest, AConnectionWithoutAHandleFailsEveryExchange) {
    // Built directly, because open() gives null and not a closed object. Reads and writes throw,
    // while exists() turns the same failure into false.
    SMCConnection closed(nullptr);
    EXPECT_FALSE(closed.isOpen());
    expectError([&] { closed.read("TB0T"); }, SMCError::openFailed());
    expectError([&] { closed.write("CHIE", {8}); }, SMCError::openFailed());
    EXPECT_FALSE(closed.exists("TB0T"));
}

class SMCConnectionTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop;
    // Has to be declared after laptop: members initialize in order, and open() needs the laptop to
    // be there already.
    std::shared_ptr<SMCConnection> smc = SMCConnection::open();

    // A fatal failure in SetUp() keeps the test body from running, so the tests can dereference
    // smc without checking it.
    void SetUp() override { ASSERT_NE(smc, nullptr); }
};

TEST_F(SMCConnectionTest, ReadGivesBytesSizeTrimmedTypeAndAttributes) {
    laptop.machine().setTemperature(31.25);
    const SMCValue temperature = smc->read("TB0T");
    EXPECT_EQ(temperature.size, 4u);
    EXPECT_EQ(temperature.type, "flt");
    EXPECT_EQ(temperature.attributes, 0x80);
    // 31.25 is 0x41FA0000 as a 32-bit float, and the bytes arrive lowest first.
    EXPECT_EQ(temperature.hexString(), "0000fa41");
    EXPECT_FLOAT_EQ(smc->readFloat("TB0T"), 31.25f);

    const SMCValue band = smc->read("bfD0");
    EXPECT_EQ(band.type, "ui32");
    EXPECT_EQ(band.attributes, 0xc0);
    EXPECT_EQ(band.uint32LittleEndian(), 100u);
    EXPECT_EQ(smc->read("CHIE").type, "hex_");
    EXPECT_EQ(smc->read("BMDN").type, "ch8*");
}

TEST_F(SMCConnectionTest, ATypeCodeReadsAsItsCharactersUpToTheFirstNul) {
    struct Case {
        std::string_view code;
        std::string type;
    };
    using namespace std::string_view_literals;
    // The sv literals keep their full length, so the NUL bytes inside them reach the machine.
    // Trailing blanks go as well: "ui8 " reads as "ui8", and a blank before the first NUL leaves
    // nothing.
    const Case cases[] = {
        {""sv, ""},       {"\0\0\0\0"sv, ""}, {"ab"sv, "ab"},
        {"a\0bc"sv, "a"}, {"ui8 "sv, "ui8"},  {" \0\0\0"sv, ""},
    };
    for (const Case& c : cases) {
        laptop.machine().overrideSMCKey("ZZZZ", c.code, {1});
        EXPECT_EQ(smc->read("ZZZZ").type, c.type) << testing::PrintToString(std::string(c.code));
    }
}

TEST_F(SMCConnectionTest, TypedReadsTakeTheLeadingBytesWhateverTheType) {
    // Four bytes of an integer key read as the float with the same bits.
    EXPECT_EQ(smc->readFloat("bfD0"), std::bit_cast<float>(std::uint32_t{100}));
    // The first byte of a multi-byte key.
    EXPECT_EQ(smc->readUInt8("bfD0"), 100);
    // A float needs four bytes and CHIE holds one, so the read succeeds and the conversion is what
    // fails. An unknown key already fails in the read, with the machine's own code.
    expectError([&] { smc->readFloat("CHIE"); }, SMCError::invalidData("CHIE is not a float value"));
    expectError([&] { smc->readFloat("B0AV"); }, SMCError::invalidData("B0AV is not a float value"));
    expectError([&] { smc->readUInt8("ZZZZ"); }, SMCError::failure(0x1084));
}

TEST_F(SMCConnectionTest, KeysLongerThan32BytesAndOddKeyStrings) {
    const SMCValue pack = smc->keyInfo("BMDN");
    EXPECT_EQ(pack.size, 32u);
    EXPECT_EQ(pack.bytes.size(), 32u);
    EXPECT_EQ(smc->read("BMDN"), pack);

    EXPECT_EQ(smc->read("TB0Txyz"), smc->read("TB0T"));  // only the first four characters count
    // A short key is not completed to a matching one. The explicit length below keeps the NUL in
    // the string, where it counts as one of the four characters.
    expectError([&] { smc->read("TB0"); }, SMCError::failure(0x1084));
    expectError([&] { smc->read(std::string("TB\0T", 4)); }, SMCError::failure(0x1084));
}

TEST_F(SMCConnectionTest, ExistsSwallowsEveryError) {
    EXPECT_TRUE(smc->exists("CHIE"));
    EXPECT_FALSE(smc->exists("CHTE"));  // not on this model
    EXPECT_FALSE(smc->exists("TB"));
    // The connection object outlives the stop. Afterwards exists() gives the same false as for a
    // missing key, so only the error from read() shows that the machine is silent.
    laptop.stop();
    EXPECT_FALSE(smc->exists("CHIE"));
    expectError([&] { smc->read("CHIE"); }, SMCError::failure(iokit::kIOReturnNotResponding));
}

TEST_F(SMCConnectionTest, WritesReachTheRegistersOrAreRefusedWhole) {
    // 70 is 0x46, stored lowest byte first as 46 00 00 00.
    smc->writeUInt32LittleEndian("bfD0", 70);
    EXPECT_EQ(smc->read("bfD0").hexString(), "46000000");
    smc->writeUInt8("CHIE", 8);
    EXPECT_TRUE(laptop.machine().status().adapterCut);

    // Drops the two successful writes above, so a write found in the trace below could only come
    // from a refused call.
    laptop.machine().clearSMCTrace();
    // The lengths do not match the keys: one and zero bytes for a four-byte key, then 40 for a
    // one-byte key. Each is refused before a write request goes out.
    expectError([&] { smc->write("bfD0", {1}); }, SMCError::failure(0x2000));
    expectError([&] { smc->write("bfD0", {}); }, SMCError::failure(0x2000));
    expectError([&] { smc->write("CHIE", std::vector<std::uint8_t>(40, 0)); }, SMCError::failure(0x2000));
    for (const auto& entry : laptop.machine().smcTrace()) {
        EXPECT_NE(entry.request.command(), SMCKeyRecord::writeBytes);
    }
    EXPECT_EQ(smc->read("bfD0").hexString(), "46000000");
    // Four bytes do match the size of TB0T, so this write is refused for another reason and with
    // another code.
    expectError([&] { smc->write("TB0T", {0, 0, 0, 0}); }, SMCError::failure(0x1086));
}

TEST_F(SMCConnectionTest, EachExchangeHoldsTheLockAcrossItsTwoCalls) {
    const std::vector<std::string> keys = {"TB0T", "B0AC", "B0AV", "bfD0", "PSTR", "CHIE"};
    // Earlier requests would add to the count and could shift the pairs checked below.
    laptop.machine().clearSMCTrace();
    std::vector<std::thread> threads;
    for (const auto& key : keys) {
        threads.emplace_back([this, key] {
            for (int i = 0; i < 50; ++i) {
                if (key == "CHIE") {
                    smc->writeUInt8(key, i % 2 == 0 ? 8 : 0);
                } else {
                    smc->read(key);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    const auto trace = laptop.machine().smcTrace();
    // Six keys, 50 rounds and two calls per exchange make 600 entries. The check is fatal because
    // the loop reads entry i + 1 and relies on an even count.
    ASSERT_EQ(trace.size(), keys.size() * 50 * 2);
    for (std::size_t i = 0; i < trace.size(); i += 2) {
        // Every key-info request is followed at once by the read or write of the same key.
        EXPECT_EQ(trace[i].request.command(), SMCKeyRecord::readKeyInfo) << i;
        EXPECT_NE(trace[i + 1].request.command(), SMCKeyRecord::readKeyInfo) << i;
        EXPECT_EQ(trace[i].request.key(), trace[i + 1].request.key()) << i;
    }
}

}  // namespace
}  // namespace halvex
