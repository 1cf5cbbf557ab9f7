/*
 * Builds one settings section from nested layouts: an outer column for header, card and footer,
 * and an inner one for rows with divider widgets between them. Rows enter at the end or above a
 * given row, and both ways keep `dividers_` one shorter than a non-empty `rows_`, so divider i
 * belongs above row i + 1. The section filters its rows' events, so hiding or showing a row
 * elsewhere in the program also corrects the lines around it.
 */
#include "HalvexUI/Settings/FormSection.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title =
            plainLabel(header, SystemFont::font(11, FontWeight::semibold), QPalette::PlaceholderText);
        title->setContentsMargins(rowPadding, 0, rowPadding, 0);
        layout_->addWidget(title);
    }
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 2, 0, 2);
    rowsLayout_->setSpacing(0);
    layout_->addWidget(new Surface(0, 8, rows));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QWidget* FormSection::makeDivider() {
    auto* inset = new QWidget;
    auto* line = new QVBoxLayout(inset);
    line->setContentsMargins(rowPadding, 0, rowPadding, 0);
    line->addWidget(new DividerLine);
    return inset;
}

void FormSection::adopt(QWidget* row) {
    row->setContentsMargins(rowPadding, 7, rowPadding, 7);
    row->installEventFilter(this);
}

void FormSection::addRow(QWidget* row) {
    if (!rows_.empty()) {
        QWidget* divider = makeDivider();
        rowsLayout_->addWidget(divider);
        dividers_.push_back(divider);
    }
    adopt(row);
    rowsLayout_->addWidget(row);
    rows_.push_back(row);
    updateDividers();
}

// With rows A, B, C and dividers ab, bc, the layout holds A, ab, B, bc, C. Inserting X above B
// gives index 1 and place 2: X goes to 2, the new line to 3, and B moves to 4. `dividers_` becomes
// ab, new, bc, which keeps the pairing by index.
void FormSection::insertRow(QWidget* row, QWidget* below) {
    const auto at = std::find(rows_.begin(), rows_.end(), below);
    if (at == rows_.end()) {
        addRow(row);
        return;
    }
    // The row takes the place of `below`, with a line between the two: the line that was
    // above `below` is now above the row. Each line sits above the row of its index + 1.
    const auto index = at - rows_.begin();
    const int place = rowsLayout_->indexOf(below);
    QWidget* divider = makeDivider();
    adopt(row);
    rowsLayout_->insertWidget(place, row);
    rowsLayout_->insertWidget(place + 1, divider);
    rows_.insert(at, row);
    dividers_.insert(dividers_.begin() + index, divider);
    updateDividers();
}

void FormSection::setFooter(Footnote* footer) {
    footer_ = footer;
    footer->setContentsMargins(rowPadding, 0, rowPadding, 0);
    layout_->addWidget(footer);
}

bool FormSection::eventFilter(QObject* watched, QEvent* event) {
    // These events follow a row's own show and hide calls, even while the section is off screen.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) updateDividers();
    return QWidget::eventFilter(watched, event);
}

void FormSection::updateDividers() {
    // A line goes above a shown row only when a shown row lies above it.
    bool shownAbove = !rows_.empty() && !rows_[0]->isHidden();
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        const bool shown = !rows_[i]->isHidden();
        dividers_[i - 1]->setVisible(shown && shownAbove);
        shownAbove = shownAbove || shown;
    }
}

}  // namespace halvex
