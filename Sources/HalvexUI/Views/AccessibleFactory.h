#pragma once

#include <QAccessible>

namespace halvex {

/// Installs `factory` with Qt's accessibility the first time it is given; later calls do
/// nothing, so a widget can ask for its factory each time one is made. Main thread only.
void installAccessibleFactoryOnce(QAccessible::InterfaceFactory factory);

}  // namespace halvex
