#pragma once

class QObject;

namespace halvex {

/// Tells screen readers on the accessibility bus that `object` (a widget with an
/// accessible element) is now visible or not. Qt's bridge reports only whether an object
/// is showing; a reader that first met an object while it was hidden keeps it as not
/// visible until it hears otherwise, and never reads it. Does nothing while no reader's
/// bus is connected.
void announceVisible(QObject& object, bool visible);

}  // namespace halvex
