#include <gtest/gtest.h>

#include <QApplication>

#include "HalvexUI/Views/HalvexStyle.h"

int main(int argc, char** argv) {
    // Headless unless the caller chose a platform: test discovery runs this too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    halvex::HalvexStyle::install();
    return RUN_ALL_TESTS();
}
