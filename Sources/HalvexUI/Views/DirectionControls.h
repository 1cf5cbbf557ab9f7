#pragma once

#include <QString>

namespace halvex {

/// `text` without the characters that embed, override or isolate a writing direction
/// (U+202A to U+202E, U+2066 to U+2069). Shown as plain text, outside text (a process's
/// name or path, an update's notes) could otherwise reorder what is drawn around it.
/// Every label and painted line of plain text takes its text through here.
QString withoutDirectionControls(QString text);

}  // namespace halvex
