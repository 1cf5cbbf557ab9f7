#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "InterfaceTestRun.h"
#include "Support/DesktopUnderTest.h"

// Qt's X platform asks the session bus about the tray even without one; the bus library
// keeps a buffer of that for the life of the process, which the leak check must not count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// The tests of this program need a real X server with a tray, where a popup closes
// as it does on a desktop; they bring it up before the application connects.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as test discovery does) needs no desktop.
    std::unique_ptr<halvex::test::DesktopUnderTest> desktop;
    if (!testing::GTEST_FLAG(list_tests)) desktop = std::make_unique<halvex::test::DesktopUnderTest>();
    if (desktop && desktop->running()) {
        desktop->useForQt();
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    halvex::test::DesktopUnderTest::current() = desktop.get();
    return halvex::test::runInterfaceTests(argc, argv);
}
