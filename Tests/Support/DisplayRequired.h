#pragma once

#include <gtest/gtest.h>

#include <string>

// In a test (its body or SetUp): skips the test where `display` has no programs to run
// here, and fails it with the server's (or the tray's) own words where they were there
// but did not start. `display` is a PrivateDisplay or a DesktopUnderTest.
#define HALVEX_REQUIRE_DISPLAY(display)                                        \
    do {                                                                       \
        if (!(display).missing().empty()) GTEST_SKIP() << (display).missing(); \
        const std::string failure = (display).failure();                       \
        ASSERT_TRUE(failure.empty()) << failure;                               \
    } while (false)
