#include <gtest/gtest.h>

#include <string>

#include "Halvex/Settings/LenientJson.h"

namespace halvex {
namespace {

TEST(LenientJsonTest, OnlyNumbersTooLargeForADoubleBecomeText) {
    const std::string huge(400, '9');
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"a": 1e999})", R"({"a": "1e999"})"},
        {R"([-1E+400,2e308,1.7e308])", R"(["-1E+400","2e308",1.7e308])"},
        {"[" + huge + "]", "[\"" + huge + "\"]"},
        // Too small reads as 0, as it always has; zero with any exponent is zero.
        {R"([1e-999, 0.000e999, 0])", R"([1e-999, 0.000e999, 0])"},
        // Inside a string nothing changes, escaped quotes included.
        {R"({"1e999": "x\"1e999\\", "b": [true, null]})", R"({"1e999": "x\"1e999\\", "b": [true, null]})"},
        {R"({"cut": "1e999)", R"({"cut": "1e999)"},
    };
    for (const Case& c : cases) EXPECT_EQ(LenientJson::quotingHugeNumbers(c.text), c.expected) << c.text;

    const auto parsed = LenientJson::parseObject(R"({"limit": 1e999, "kept": 80})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at("limit"), "1e999");
    EXPECT_EQ(parsed->at("kept"), 80);
    EXPECT_FALSE(LenientJson::parseObject("[1e999]"));
    EXPECT_FALSE(LenientJson::parseObject(R"({"a": 1e999)"));
}

}  // namespace
}  // namespace halvex
