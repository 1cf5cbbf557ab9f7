/*
 * Checks how the raw bytes of an SMC value turn into numbers and hex text, and how values and SMC
 * errors compare and describe themselves. The value tests build their inputs through one helper
 * that takes the size from the byte count, so a case is given by its bytes alone. A typed view
 * that has too few bytes gives no value instead of a partial one.
 */
#include <gtest/gtest.h>

#include "HalvexCore/SMC/SMCError.h"
#include "HalvexCore/SMC/SMCValue.h"

namespace halvex {
namespace {

SMCValue valueOf(std::vector<std::uint8_t> bytes) {
    // Taken before the move: once the bytes have gone into the value, the parameter's size need no
    // longer be their count.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    return SMCValue{std::move(bytes), size, "ui8", 0x80};
}

TEST(SMCValueTest, TypedViewsReadLittleEndianAndNeedEnoughBytes) {
    const SMCValue empty = valueOf({});
    EXPECT_FALSE(empty.uint8());
    EXPECT_EQ(empty.hexString(), "");

    const SMCValue one = valueOf({0x08});
    EXPECT_EQ(one.uint8(), 0x08);
    EXPECT_FALSE(one.uint16LittleEndian());
    EXPECT_FALSE(one.int16LittleEndian());

    const SMCValue two = valueOf({0x08, 0x00});
    EXPECT_EQ(two.uint16LittleEndian(), 8);
    EXPECT_EQ(two.hexString(), "0800");
    EXPECT_FALSE(two.uint32LittleEndian());
    EXPECT_FALSE(two.floatLittleEndian());

    // The pair reads as 0xfc18: 64536 unsigned, and 64536 - 65536 = -1000 as a signed 16-bit
    // number.
    const SMCValue negative = valueOf({0x18, 0xfc});
    EXPECT_EQ(negative.int16LittleEndian(), -1000);
    EXPECT_EQ(negative.uint16LittleEndian(), 0xfc18);

    const SMCValue word = valueOf({0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(word.uint32LittleEndian(), 1u);
    EXPECT_EQ(word.hexString(), "01000000");

    // The first four bytes read as 0x41f00000, which is 1.875 * 2^4 = 30. The fifth byte is
    // ignored by the float view but still shows in the hex text.
    const SMCValue thirtyDegrees = valueOf({0x00, 0x00, 0xf0, 0x41, 0xff});
    EXPECT_FLOAT_EQ(*thirtyDegrees.floatLittleEndian(), 30.0f);
    EXPECT_EQ(thirtyDegrees.hexString(), "0000f041ff");
}

TEST(SMCValueTest, EqualityComparesEveryField) {
    const SMCValue base = valueOf({1, 2});
    SMCValue other = base;
    EXPECT_EQ(base, other);
    other.type = "ui16";
    EXPECT_NE(base, other);
    // Starts again from the base, so that the next difference comes from the attributes alone.
    other = base;
    other.attributes = 0xc0;
    EXPECT_NE(base, other);
}

TEST(SMCErrorTest, TextsAndEquality) {
    EXPECT_EQ(SMCError::failure(0x1084).description(), "key not found");
    // The code is printed as 32 unsigned bits, so -1 shows as eight f digits.
    EXPECT_STREQ(SMCError::failure(-1).what(), "error 0xffffffff");
    EXPECT_EQ(SMCError::failure(0x2000).description(), "error 0x2000");
    EXPECT_EQ(SMCError::openFailed().description(), "Could not open the AppleSMC service");
    EXPECT_EQ(SMCError::invalidData("TB0T is not a float value").description(), "TB0T is not a float value");

    EXPECT_EQ(SMCError::failure(0x1084), SMCError::failure(0x1084));
    EXPECT_NE(SMCError::failure(0x1084), SMCError::failure(0x1087));
    // The kind of error counts as well as the code: a failure with code 0 is not a failed open.
    EXPECT_NE(SMCError::openFailed(), SMCError::failure(0));
    EXPECT_EQ(SMCError::invalidData("a"), SMCError::invalidData("a"));
    EXPECT_NE(SMCError::invalidData("a"), SMCError::invalidData("b"));
}

}  // namespace
}  // namespace halvex
