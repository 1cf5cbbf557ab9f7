#include "HalvexUI/Popover/WrappedRows.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace halvex {
namespace {

/// The characters laid out first: more than four rows of a wide label hold.
constexpr qsizetype firstSpan = 2048;

}  // namespace

WrappedRows WrappedRows::of(const QString& text, const QFont& font, double width, int maxRows) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype span = firstSpan;; span *= 4) {
        // A span never ends between the halves of a character.
        if (span < text.size() && text.at(span - 1).isHighSurrogate()) ++span;
        const bool whole = span >= text.size();
        QTextLayout layout(whole ? text : text.left(span), font);
        layout.setTextOption(option);
        layout.beginLayout();
        WrappedRows wrapped;
        // Past the end of a span the text was cut short: the rows shown are settled once the
        // row after them has ended by wrapping, that is, once one more row follows it.
        const int settledAfter = whole ? maxRows + 1 : maxRows + 2;
        int made = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && made < settledAfter;
             line = layout.createLine()) {
            line.setLineWidth(width);
            if (++made <= maxRows) wrapped.rows.push_back({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (whole || made == settledAfter) {
            wrapped.cut = made > maxRows;
            return wrapped;
        }
    }
}

}  // namespace halvex
