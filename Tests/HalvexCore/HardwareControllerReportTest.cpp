/*
 * Checks the diagnostic table of SMC keys and the reading of the active limit from those same
 * keys. The report keeps a fixed order and gives a row for each key even when it is missing or the
 * SMC cannot be reached, with the reason in the row's error. Values are formatted by their type
 * and size, falling back to plain hex. The limit tests write raw keys first, then make a
 * controller and compare its interpretation.
 */
#include <gtest/gtest.h>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HardwareControllerTestSupport.h"
#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

using test::ControllerRig;

std::vector<std::string> keysOf(const std::vector<SMCKeyReport>& rows) {
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row.key);
    return keys;
}

// The full list in the order expected of the report, whichever keys the model really has.
const std::vector<std::string> reportOrder = {"BCLM", "CH0B", "CH0C", "CHTE", "CH0I", "CH0J", "CHIE", "CHWA",
                                              "ACLC", "bfF0", "bfD0", "bfE0", "TB0T", "TB1T", "TB2T"};

TEST(HardwareControllerReportTest, WithoutSMCEveryRowSaysSo) {
    ControllerRig rig(std::nullopt);
    const auto rows = rig.makeController()->keyReport();
    EXPECT_EQ(keysOf(rows), reportOrder);
    for (const auto& row : rows) {
        // The key is taken from the row itself because the order was checked above; the rest must
        // be the same placeholders in each row.
        EXPECT_EQ(row, (SMCKeyReport{row.key, false, "-", 0, "-", "SMC unavailable"}));
        EXPECT_EQ(row.id(), row.key);
    }
}

TEST(HardwareControllerReportTest, RowsShowEachKeyInItsFormat) {
    ControllerRig rig("firmware");
    rig.laptop->machine().setTemperature(31.25);
    rig.smc->writeUInt32LittleEndian("bfD0", 80);
    rig.smc->writeUInt8("CHIE", 2);
    const auto rows = rig.makeController()->keyReport();
    ASSERT_EQ(keysOf(rows), reportOrder);

    // Finds a row by its key. A key that is not there gives a default row, which then fails the
    // comparison instead of ending the test.
    auto row = [&](std::string_view key) {
        for (const auto& r : rows) {
            if (r.key == key) return r;
        }
        return SMCKeyReport{};
    };
    // Numbers appear in decimal, then in hex padded to the size of the value: 80 is 0x50, written
    // with eight digits for four bytes.
    EXPECT_EQ(row("bfD0"), (SMCKeyReport{"bfD0", true, "ui32", 4, "80 (0x00000050)", std::nullopt}));
    EXPECT_EQ(row("CHIE"), (SMCKeyReport{"CHIE", true, "hex_", 1, "2 (0x02)", std::nullopt}));
    EXPECT_EQ(row("ACLC"), (SMCKeyReport{"ACLC", true, "ui8", 1, "0 (0x00)", std::nullopt}));
    EXPECT_EQ(row("TB0T"), (SMCKeyReport{"TB0T", true, "flt", 4, "31.25", std::nullopt}));
    EXPECT_EQ(row("BCLM"), (SMCKeyReport{"BCLM", false, "-", 0, "-", "key not found"}));
    EXPECT_EQ(row("CH0B").error, "key not found");
}

TEST(HardwareControllerReportTest, ValuesAreFormattedByTypeThenSize) {
    // Size and bytes are set separately so that a case can claim four bytes and carry only two.
    auto value = [](std::string type, std::uint32_t size, std::vector<std::uint8_t> bytes) {
        SMCValue v;
        v.type = std::move(type);
        v.size = size;
        v.bytes = std::move(bytes);
        return v;
    };
    auto floatBytes = [](float f) {
        // Stores the float's bit pattern with the lowest byte first, the order in which the
        // formatter reads it.
        const auto b = littleEndianBytes(std::bit_cast<std::uint32_t>(f));
        return std::vector<std::uint8_t>(b.begin(), b.end());
    };
    // A value is decoded only if its type, size and byte count fit together; otherwise its bytes
    // are printed as they stand. So 70 in four bytes gives a number, but the same type with just
    // two bytes gives 4600. The float -0.125 lies exactly between two results and rounds to the
    // even digit, -0.12.
    const std::vector<std::pair<SMCValue, std::string>> cases = {
        {value("flt", 4, floatBytes(31.25f)), "31.25"},
        {value("flt", 4, floatBytes(30.0f)), "30.00"},
        {value("flt", 4, floatBytes(-0.125f)), "-0.12"},
        {value("flt", 2, {0x01, 0x02}), "0102"},  // too short for a float
        {value("ui32", 4, {70, 0, 0, 0}), "70 (0x00000046)"},
        {value("ui32", 4, {0xff, 0xff, 0xff, 0xff}), "4294967295 (0xffffffff)"},
        {value("ui32", 4, {70, 0}), "4600"},
        {value("ui8", 1, {8}), "8 (0x08)"},
        {value("ui8", 1, {}), ""},
        {value("si16", 2, {0x08, 0x00}), "0800"},
        {value("ch8*", 3, {0x41, 0x42, 0x00}), "414200"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SMCKeyReport::formatValue(input), expected) << input.type << " " << input.size;
    }
}

TEST(HardwareControllerReportTest, TheAppliedLimitIsReadBackFromTheBackendsKeys) {
    struct Case {
        std::optional<std::string_view> model;
        std::function<void(SMCConnection&)> set;
        std::optional<int> expected;
    };
    auto word = [](std::string key, std::uint32_t v) {
        // Key and value are captured by copy, since the returned function runs long after this
        // call has ended.
        return [key, v](SMCConnection& smc) { smc.writeUInt32LittleEndian(key, v); };
    };
    auto byte = [](std::string key, std::uint8_t v) {
        return [key, v](SMCConnection& smc) { smc.writeUInt8(key, v); };
    };
    auto both = [](auto first, auto second) {
        return [first, second](SMCConnection& smc) {
            first(smc);
            second(smc);
        };
    };
    // The firmware limit counts only while bfF0 is on, and 0x80000000 is too large for a signed
    // 32-bit int, so it reads as no limit. For legacy, CH0B decides: a 2 in CH0C alone is not
    // reported. The result -1 stands for charging held without a percentage.
    const std::vector<Case> cases = {
        {"firmware", both(word("bfD0", 70), word("bfF0", 0)), std::nullopt},  // band off
        {"firmware", both(word("bfD0", 70), word("bfF0", 2)), 70},
        {"firmware", both(word("bfD0", 0x80000000u), word("bfF0", 2)), std::nullopt},
        {"tahoe", word("CHTE", 1), -1},
        {"tahoe", word("CHTE", 0), std::nullopt},
        {"legacy", byte("CH0B", 2), -1},
        {"legacy", both(byte("CH0B", 0), byte("CH0C", 2)), std::nullopt},
        {"bclm", byte("BCLM", 65), 65},
        {"none", [](SMCConnection&) {}, std::nullopt},
        {std::nullopt, [](SMCConnection&) {}, std::nullopt},
    };
    for (const auto& c : cases) {
        ControllerRig rig(c.model);
        // The model without SMC access has no connection to write through, so its setter is
        // skipped.
        if (rig.smc) c.set(*rig.smc);
        const auto controller = rig.makeController();
        EXPECT_EQ(controller->currentAppliedLimit(), c.expected) << c.model.value_or("no SMC");
    }

    // A laptop that stops answering reads as no limit.
    ControllerRig rig("bclm");
    const auto controller = rig.makeController();
    // Stopped only after detection has chosen bclm, so the reads below fail on a backend that had
    // worked. Each must give its plain negative answer without throwing.
    rig.laptop->stop();
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);
    EXPECT_FALSE(controller->isAdapterCutActive());
    EXPECT_FALSE(controller->magSafeAvailable());
    for (const auto& row : controller->keyReport()) EXPECT_FALSE(row.exists) << row.key;
}

}  // namespace
}  // namespace halvex
