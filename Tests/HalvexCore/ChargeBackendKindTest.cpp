/*
 * Fixes the external names of the charge backends and the links between the enum, its raw strings,
 * its display names and JSON. One table drives the forward and backward conversions, and the other
 * two tests cover text and JSON values that must be refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HalvexCore/Hardware/ChargeBackendKind.h"

namespace halvex {
namespace {

TEST(ChargeBackendKindTest, RawValuesDisplayNamesAndFlagsInDeclarationOrder) {
    struct Row {
        std::string raw;
        std::string displayName;
        bool lowerBound;
    };
    // The rows must stand in the order of the enum, because they are matched to it by index.
    const std::vector<Row> rows = {
        {"nativeMCL", "macOS native charge limit", false},
        {"firmwareLimit", "Firmware charge band (bfD0/bfE0)", true},
        {"smcTahoe", "SMC charge inhibit (CHTE)", true},
        {"smcLegacy", "SMC charge inhibit (CH0B/CH0C)", true},
        {"bclm", "Battery charge limit register (BCLM)", true},
        {"none", "Unsupported", false},
    };
    // A fatal check, since the loop below indexes the kinds with the row count.
    ASSERT_EQ(allChargeBackendKinds.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ChargeBackendKind kind = allChargeBackendKinds[i];
        EXPECT_EQ(static_cast<std::size_t>(kind), i);
        EXPECT_EQ(rawValue(kind), rows[i].raw);
        EXPECT_EQ(displayName(kind), rows[i].displayName);
        EXPECT_EQ(supportsSailingLowerBound(kind), rows[i].lowerBound) << rows[i].raw;
        // This holds for every kind, "none" included, so a true result does not show that a
        // backend is present.
        EXPECT_TRUE(supportsForceDischarge(kind));
        EXPECT_EQ(chargeBackendKindFromRawValue(rows[i].raw), kind);
    }
}

TEST(ChargeBackendKindTest, OnlyTheExactCaseNamesParse) {
    // Parsing neither folds case, trims spaces nor accepts a prefix such as "smc".
    for (const char* text : {"", "NativeMCL", "nativemcl", "BCLM", "none ", " none", "unsupported", "smc"}) {
        EXPECT_EQ(chargeBackendKindFromRawValue(text), std::nullopt) << text;
    }
}

TEST(ChargeBackendKindTest, EncodesAndDecodesAsItsRawValue) {
    for (const ChargeBackendKind kind : allChargeBackendKinds) {
        const nlohmann::json encoded = kind;
        EXPECT_EQ(encoded, std::string(rawValue(kind)));
        EXPECT_EQ(encoded.get<ChargeBackendKind>(), kind);
    }
    // "Unsupported" is the display name of the kind whose raw value is "none", so it must not
    // decode. A wrong string, a number and null all throw within the JSON library's exception
    // family.
    for (const auto& bad : {nlohmann::json("Unsupported"), nlohmann::json(5), nlohmann::json(nullptr)}) {
        EXPECT_THROW(bad.get<ChargeBackendKind>(), nlohmann::json::exception) << bad.dump();
    }
}

}  // namespace
}  // namespace halvex
