#pragma once

namespace halvex {

/// Installs, once, the gate through which the application's accessibility events pass to
/// assistive tools. It holds back what changes in widgets that are not shown (a closed
/// dashboard's screens keep being refreshed; a reader that hears of them floods and drops
/// what matters) and tells the changes still owed when a widget shows again. It tells the
/// states that Qt leaves out: with each showing and hiding of a widget, that it became
/// visible or not, so that a reader that first met a widget hidden reads it once it shows;
/// and each opening and closing of what a widget discloses, once it shows. Main thread
/// only; call before the tree is first read.
void installAccessibleEventGate();

}  // namespace halvex
