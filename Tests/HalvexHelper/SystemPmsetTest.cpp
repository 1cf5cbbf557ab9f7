/*
 * Runs SystemPmset against a shell script placed in a temporary root, or against a root without
 * one, to check arguments, output, exit status and the launch error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/SystemPmset.h"
#include "Platform/RootPrefix.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// Puts a script at the root's /usr/bin/pmset.
void installPmset(const std::string& script) {
    // The path depends on the root in force, so a TempRoot must exist before this is called.
    const std::string path = RootPrefix::resolve("/usr/bin/pmset");
    std::filesystem::create_directories(RootPrefix::resolve("/usr/bin"));
    { std::ofstream(path) << "#!/bin/sh\n" << script; }
    ::chmod(path.c_str(), 0755);
}

TEST(SystemPmsetTest, RunsTheRootsPmsetWithAnArgumentVector) {
    test::TempRoot root;
    installPmset("printf 'args:%s|' \"$@\"\nexit 3\n");
    // The script prints a bar after each argument, so the last one coming back in one piece shows
    // that no shell split it at the semicolon. Exit status 3 is returned as a result, not thrown.
    const PmsetOutput output = SystemPmset().run({"-a", "disablesleep", "1; touch /tmp/x"});
    EXPECT_EQ(output.exitStatus, 3);
    EXPECT_EQ(output.standardOutput, "args:-a|args:disablesleep|args:1; touch /tmp/x|");
}

TEST(SystemPmsetTest, AMissingPmsetIsALaunchFailure) {
    test::TempRoot root;
    try {
        SystemPmset().run({"-g"});
        FAIL() << "ran";
    } catch (const HelperFailure& failure) {
        EXPECT_EQ(failure.message(), "could not launch " + RootPrefix::resolve("/usr/bin/pmset") +
                                         ": No such file or directory");
    }
}

}  // namespace
}  // namespace halvex
