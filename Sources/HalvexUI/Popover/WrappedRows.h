#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace halvex {

/// The rows a plain text wraps onto at a width, at word boundaries and inside a word too
/// long for a row, as many as are shown. Only as much of the text is laid out as those
/// rows need: the text engine reads and shapes all it is given, and a label that shows four
/// rows of notes of 16 KiB needs a few hundred characters of them.
struct WrappedRows {
    /// One row: where it starts in the text and how many code units it holds.
    struct Row {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Row&) const = default;
    };

    /// At most the rows asked for, from the first.
    std::vector<Row> rows;
    /// Whether the text goes on past the last of `rows`.
    bool cut = false;

    /// The first `maxRows` rows of `text` (line breaks as `QChar::LineSeparator`) in `font`
    /// at `width`.
    static WrappedRows of(const QString& text, const QFont& font, double width, int maxRows);
};

}  // namespace halvex
