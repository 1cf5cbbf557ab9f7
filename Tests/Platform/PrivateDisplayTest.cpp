/*
 * Tests how a private X server and the desktop over it report trouble. A program that cannot be
 * found shows in missing(), while one that started and then ended shows in failure() with its exit
 * and its own error output. Shell scripts named Xvfb and trayer go first on PATH, so a test
 * decides how each behaves; PATH must be changed before the display or desktop is built.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Support/DesktopUnderTest.h"
#include "Support/PrivateDisplay.h"
#include "Support/ScopedEnvironment.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

/// A folder of stand-in programs to put first on PATH.
class StandIns {
public:
    /// A program `name` that runs the shell `script`.
    void add(const std::string& name, const std::string& script) {
        const std::string path = folder_.file(name);
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0755);
    }
    /// PATH with the stand-ins first, or (`alone`) with nothing else.
    std::string path(bool alone = false) const {
        // Reads PATH as it is at the call, so the result builds on whatever value is in force
        // then.
        const char* system = std::getenv("PATH");
        return alone || !system ? folder_.path() : folder_.path() + ":" + system;
    }

private:
    TempDirectory folder_;
};

bool installed(const char* program) {
    // findProgram signals an absent program by throwing, which becomes false here; exceptions of
    // other kinds pass through.
    try {
        SpawnedProcess::findProgram(program);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

TEST(PrivateDisplay, AServerThatDoesNotStartIsReportedInItsOwnWords) {
    StandIns programs;
    programs.add(
        "Xvfb",
        "echo '(EE) Fatal server error:' >&2\necho '(EE) Cannot establish any listening sockets' >&2\n"
        "exit 1");
    // This tray would keep running, so the failure seen below can come from the server alone.
    programs.add("trayer", "sleep 600");
    const ScopedEnvironment path("PATH", programs.path().c_str());

    const PrivateDisplay display;
    EXPECT_EQ(display.name(), "");
    EXPECT_EQ(display.missing(), "");
    EXPECT_NE(display.failure().find("Xvfb exited with status 1"), std::string::npos) << display.failure();
    EXPECT_NE(display.failure().find("Cannot establish any listening sockets"), std::string::npos);

    // The desktop over it fails for the server's reason, and is not taken for missing.
    const DesktopUnderTest desktop;
    EXPECT_EQ(desktop.missing(), "");
    EXPECT_FALSE(desktop.running());
    EXPECT_NE(desktop.failure().find("Cannot establish any listening sockets"), std::string::npos)
        << desktop.failure();
}

TEST(PrivateDisplay, ATrayThatDoesNotStartIsReportedInItsOwnWords) {
    if (!installed("Xvfb")) GTEST_SKIP() << "no Xvfb to run here";
    StandIns programs;
    // The script's shell expands DISPLAY, so the message names the display the tray was given and
    // can be compared with the desktop's own.
    programs.add("trayer", "echo \"cannot open display: $DISPLAY\" >&2\nexit 1");
    const ScopedEnvironment path("PATH", programs.path().c_str());

    const DesktopUnderTest desktop;
    EXPECT_EQ(desktop.missing(), "");
    EXPECT_NE(desktop.failure().find("trayer exited with status 1"), std::string::npos) << desktop.failure();
    EXPECT_NE(desktop.failure().find("cannot open display: " + desktop.display()), std::string::npos);
}

TEST(PrivateDisplay, OnlyMissingProgramsMakeADesktopMissing) {
    StandIns programs;
    {
        // PATH now holds just an empty folder, so neither program can be found. The block ends
        // before installed() is asked, which needs the real PATH back.
        const ScopedEnvironment path("PATH", programs.path(true).c_str());
        const DesktopUnderTest desktop;
        EXPECT_NE(desktop.missing(), "");
        EXPECT_EQ(desktop.failure(), "");
        EXPECT_FALSE(desktop.running());
        EXPECT_NE(PrivateDisplay().missing(), "");
    }
    if (!installed("Xvfb") || !installed("trayer")) GTEST_SKIP() << "no Xvfb or no trayer to run here";
    // A desktop that started and then lost its server says so, in the end's own terms.
    const DesktopUnderTest desktop;
    ASSERT_TRUE(desktop.running()) << desktop.failure();
    // SIGKILL cannot be caught, so the server gets no chance to write a message and the report
    // must come from how it ended.
    ASSERT_EQ(::kill(desktop.serverPid(), SIGKILL), 0);
    // The death is noticed a little later, so this polls every 10 ms for up to about 10 seconds.
    for (int tries = 0; tries < 1000 && desktop.running(); ++tries) ::usleep(10000);
    EXPECT_NE(desktop.failure().find("Xvfb was killed by signal 9"), std::string::npos) << desktop.failure();
}

}  // namespace
}  // namespace halvex::test
