/*
 * Checks how the desktop's animation setting is read by running gsettings and turned into a
 * reduce-motion choice. The fixture puts a script of that name alone on PATH, and most tests pass
 * a runner that starts nothing and returns a prepared result. Only a clear false leads to reduced
 * motion; a failure, a timeout or an unknown answer gives no value and leaves motion on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Desktop/DesktopAnimations.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// A `gsettings` of the test's own, alone on PATH.
class DesktopAnimationsTest : public ::testing::Test {
protected:
    // Writes an executable script that prints true. The members are initialised before this body
    // runs, so the folder and the tool's path already exist.
    DesktopAnimationsTest() {
        std::ofstream(tool) << "#!/bin/sh\necho true\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }

    test::TempDirectory folder;
    const std::string tool = folder.file("gsettings");
    // Declared after folder because it takes its path from there, and therefore destroyed before
    // it.
    test::ScopedEnvironment path{"PATH", folder.path().c_str()};
};

// Builds a runner that reports a launched process with this status and output, and appends the
// path and arguments to seen if given. The captures are copies, but the vector behind seen has to
// outlive the runner.
DesktopAnimations::Runner answering(int status, std::string output,
                                    std::vector<std::string>* seen = nullptr) {
    return [=](const std::string& path, const std::vector<std::string>& args,
               const Subprocess::Options& options) {
        if (seen) {
            seen->push_back(path);
            seen->insert(seen->end(), args.begin(), args.end());
        }
        EXPECT_TRUE(options.captureOutput);
        SubprocessResult result;
        result.launched = true;
        result.exitStatus = status;
        result.output = output;
        return result;
    };
}

TEST_F(DesktopAnimationsTest, AnimationsOffIsReduceMotionAndAnythingUnknownIsMotion) {
    struct Case {
        int status;
        std::string output;
        std::optional<bool> enabled;
        bool reduce;
    };
    // White space around the answer is ignored, but quotes are not, so 'false' in quotes is
    // unknown. The last row fails by its exit status.
    for (const Case& c : std::initializer_list<Case>{
             {0, "true\n", true, false},
             {0, "false\n", false, true},
             {0, "  false  \n", false, true},
             {0, "'false'\n", std::nullopt, false},
             {0, "", std::nullopt, false},
             {1, "No such schema “org.gnome.desktop.interface”\n", std::nullopt, false},
         }) {
        EXPECT_EQ(DesktopAnimations::enabled(answering(c.status, c.output)), c.enabled) << c.output;
        EXPECT_EQ(DesktopAnimations::reduceMotion(answering(c.status, c.output)), c.reduce) << c.output;
    }
}

TEST_F(DesktopAnimationsTest, AsksGsettingsOnThePathForTheInterfaceKeyWithoutAShell) {
    std::vector<std::string> seen;
    DesktopAnimations::enabled(answering(0, "true\n", &seen));
    EXPECT_EQ(seen,
              (std::vector<std::string>{tool, "get", "org.gnome.desktop.interface", "enable-animations"}));
    EXPECT_EQ(DesktopAnimations::enabled(), true);  // the tool itself

    // PATH holds no gsettings now, so the runner is not even called, which the empty seen shows.
    std::filesystem::remove(tool);
    seen.clear();
    EXPECT_EQ(DesktopAnimations::enabled(answering(0, "false\n", &seen)), std::nullopt);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DesktopAnimationsTest, AToolThatDoesNotAnswerInTimeMeansMotion) {
    Subprocess::Options given;
    const auto hung = [&given](const std::string&, const std::vector<std::string>&,
                               const Subprocess::Options& options) {
        given = options;
        SubprocessResult result;
        result.launched = true;
        result.timedOut = true;
        result.terminatedBySignal = true;
        result.exitStatus = SIGKILL;
        // A run that is cut off can leave part of an answer, here the start of true, and that must
        // not be taken for a value.
        result.output = "tr";
        return result;
    };
    EXPECT_EQ(DesktopAnimations::enabled(hung), std::nullopt);
    EXPECT_EQ(given.timeLimit, DesktopAnimations::timeLimit);
    EXPECT_FALSE(DesktopAnimations::reduceMotion(hung));
}

TEST_F(DesktopAnimationsTest, AToolThatCannotStartMeansMotion) {
    const auto missing = [](const std::string&, const std::vector<std::string>&, const Subprocess::Options&) {
        SubprocessResult result;
        result.launched = false;
        result.launchError = ENOENT;
        return result;
    };
    // Checks that the optional is empty, not that animations are off.
    EXPECT_FALSE(DesktopAnimations::enabled(missing));
    EXPECT_FALSE(DesktopAnimations::reduceMotion(missing));
}

}  // namespace
}  // namespace halvex
