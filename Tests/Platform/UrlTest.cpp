/*
 * Checks which texts count as valid addresses and how a path and query are joined to a base. Being
 * HTTPS is a narrower condition than being valid, and joining gives no result for a base that does
 * not meet it.
 */
#include <gtest/gtest.h>

#include "Platform/Net/Url.h"

namespace halvex {
namespace {

TEST(Url, ValidAddressesNeedASchemeAndAHost) {
    const std::pair<const char*, bool> cases[] = {
        {"https://u.test/a.zip", true}, {"http://u.test", true},
        {"ftp://u.test/x", true},       {"https://", false},
        {"u.test/a.zip", false},        {"", false},
        {"https://u.test/a b", false},  {"file:///etc", false},
        {"https://u.test\n/x", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(Url::isValid(text), valid) << text;
    }
    EXPECT_TRUE(Url::isHttps("https://127.0.0.1:8443/x"));
    EXPECT_FALSE(Url::isHttps("http://127.0.0.1/x"));
    EXPECT_FALSE(Url::isHttps("HTTPS//x"));
}

TEST(Url, PathAndQueryAreAppendedToAnHttpsBaseOnly) {
    const std::vector<std::pair<std::string, std::string>> query{{"a", "1 2"}, {"b", "x&y=z"}};
    // Values are form-encoded: a space becomes "+", and "&" and "=" are escaped so that they
    // cannot split the query.
    EXPECT_EQ(Url::withPathAndQuery("https://u.test", "/v1/x", query),
              "https://u.test/v1/x?a=1+2&b=x%26y%3dz");
    // Slashes at the end of the base are dropped, those inside it stay, and an empty query adds no
    // "?".
    EXPECT_EQ(Url::withPathAndQuery("https://u.test//base//", "/v1/x", {}), "https://u.test//base/v1/x");
    EXPECT_EQ(Url::withPathAndQuery("http://u.test", "/v1/x", query), std::nullopt);
    EXPECT_EQ(Url::withPathAndQuery("u.test", "/v1/x", query), std::nullopt);
}

}  // namespace
}  // namespace halvex
