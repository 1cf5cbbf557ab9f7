#pragma once

#include <QString>

namespace halvex {

/// The most characters one character cluster keeps when shown: a base character with
/// thirty marks, as the Unicode stream-safe text format allows, and one more.
inline constexpr int longestCluster = 32;

/// Outside text (a process's name or path, an update's notes) as a view shows it: without
/// the direction controls, which could reorder what is drawn around it, and with each
/// character cluster cut to its first `longestCluster` characters, since the text engine
/// measures a cluster whole, so that one letter with thousands of marks costs no more to
/// lay out than a short word. Every label and painted line of plain text takes its text
/// through here.
QString displayedText(QString text);

/// A tooltip showing the plain text `text` as `displayedText` gives it: made into markup
/// from plain text, since a tooltip that looks like markup is read as such. A text past
/// 1,024 characters is cut there with an ellipsis.
QString plainToolTip(const QString& text);

}  // namespace halvex
