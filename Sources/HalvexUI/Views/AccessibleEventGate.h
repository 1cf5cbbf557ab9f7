#pragma once

class QWidget;

namespace halvex {

/// Installs, once, the gate through which the application's accessibility events pass to
/// assistive tools. It holds back what changes in widgets that are not shown (a closed
/// dashboard's screens keep being refreshed; a reader that hears of them floods and drops
/// what matters) and tells the changes still owed when a widget shows again. It tells the
/// states that Qt leaves out: with each showing of a widget that a reader may have met
/// hidden, that it became visible, so that the reader reads it once it shows; and each
/// opening and closing of what a widget discloses, once it shows. Main thread only; call
/// before the tree is first read.
void installAccessibleEventGate();

/// Tells assistive tools nothing of `widget`, or of what it holds, until control returns to
/// the event loop: no change, showing or hiding, only where the keys go. For a view made
/// and shown in one go, which no reader can have met before it shows and which a reader
/// reads afresh when it comes to it, and for one hidden on its way out.
void passOverUntilIdle(QWidget& widget);

}  // namespace halvex
