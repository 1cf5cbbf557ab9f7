#pragma once

#include <QString>

namespace halvex {

/// `text` without the characters that embed, override or isolate a writing direction
/// (U+202A to U+202E, U+2066 to U+2069). Shown as plain text, outside text (a process's
/// name or path, an update's notes) could otherwise reorder what is drawn around it.
/// Every label and painted line of plain text takes its text through here.
QString withoutDirectionControls(QString text);

/// A tooltip showing the plain text `text`, without direction controls: made into markup
/// from plain text, since a tooltip that looks like markup is read as such. A text past
/// 1,024 characters is cut there with an ellipsis.
QString plainToolTip(const QString& text);

}  // namespace halvex
