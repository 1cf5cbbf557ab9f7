#include <gtest/gtest.h>

#include "InterfaceTestRun.h"

int main(int argc, char** argv) {
    // Headless unless the caller chose a platform: test discovery runs this too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    return halvex::test::runInterfaceTests(argc, argv);
}
