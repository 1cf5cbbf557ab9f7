#pragma once

class QListWidget;

namespace halvex {

/// Presents `list` to assistive tools with its rows that cannot be selected (a grouped
/// list's section titles) as headings, and its other rows as list items, as Qt presents
/// them: each with its text, place, selection and focus; the current row is told of as
/// the focus when the list takes it and as it changes. Call before the list is first read,
/// when it is made.
void readUnselectableRowsAsHeadings(QListWidget& list);

}  // namespace halvex
