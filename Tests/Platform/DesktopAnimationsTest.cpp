#include <gtest/gtest.h>

#include "Platform/Desktop/DesktopAnimations.h"

namespace halvex {
namespace {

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

TEST(DesktopAnimationsTest, AnimationsOffIsReduceMotionAndAnythingUnknownIsMotion) {
    struct Case {
        int status;
        std::string output;
        std::optional<bool> enabled;
        bool reduce;
    };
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

TEST(DesktopAnimationsTest, AsksGsettingsForTheInterfaceKeyWithoutAShell) {
    std::vector<std::string> seen;
    DesktopAnimations::enabled(answering(0, "true\n", &seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"/usr/bin/gsettings", "get", "org.gnome.desktop.interface",
                                              "enable-animations"}));
}

TEST(DesktopAnimationsTest, AToolThatCannotStartMeansMotion) {
    const auto missing = [](const std::string&, const std::vector<std::string>&, const Subprocess::Options&) {
        SubprocessResult result;
        result.launched = false;
        result.launchError = ENOENT;
        return result;
    };
    EXPECT_FALSE(DesktopAnimations::enabled(missing));
    EXPECT_FALSE(DesktopAnimations::reduceMotion(missing));
}

}  // namespace
}  // namespace halvex
