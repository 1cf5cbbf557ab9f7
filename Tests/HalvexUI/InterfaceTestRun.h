#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "HalvexUI/Views/HalvexStyle.h"
#include "PainterWarnings.h"
#include "StrayWindowWatch.h"

namespace halvex::test {

/// Runs the interface tests in the application's style and font, each failing on a painting warning
/// or on a widget shown as a window of its own.
inline int runInterfaceTests(int argc, char** argv) {
    QApplication application(argc, argv);
    HalvexStyle::install();
    PainterWarnings::install();
    StrayWindowWatch strayWindows;
    application.installEventFilter(&strayWindows);
    return RUN_ALL_TESTS();
}

}  // namespace halvex::test
