/*
 * Builds the rows under a tour page's text and the wrapping labels that the pages share. Each row
 * puts an icon tile beside a title and text, and tourRows() stacks them in a box of fixed width,
 * which is what makes the measured text heights hold.
 */
#include "HalvexUI/Onboarding/TourRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/IconTile.h"

namespace halvex {
namespace {

constexpr int rowsWidth = 430, iconSide = 30, spacing = 12;

}  // namespace

QLabel* wrappingLabel(const QString& text, const QFont& font, bool secondary, Qt::Alignment alignment) {
    QLabel* label = plainLabel(text, font, secondary ? QPalette::PlaceholderText : QPalette::WindowText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, bool secondary, Qt::Alignment alignment,
                      int width) {
    QLabel* label = wrappingLabel(text, font, secondary, alignment);
    // Measured once, for the text given now. Whoever changes the text later must set the height
    // again, as the limit page does for its note.
    label->setMinimumHeight(label->heightForWidth(width));
    return label;
}

TourRow::TourRow(const Content& content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new IconTile(content.icon, content.tint, iconSide), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(plainLabel(content.title, SystemFont::font(13, FontWeight::semibold)));
    // The text gets what the tile and the gap leave: 430 - 30 - 12 = 388.
    column->addWidget(wrappingLabel(content.text, SystemFont::font(12), true, Qt::AlignLeft | Qt::AlignTop,
                                    rowsWidth - iconSide - spacing));
    row->addLayout(column, 1);
    setAccessibleName(content.title + QStringLiteral(", ") + content.text);
}

QWidget* tourRows(const std::vector<TourRow::Content>& rows) {
    // Has no parent, so the caller must place it in a page or delete it.
    auto* box = new QWidget;
    box->setFixedWidth(rowsWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const auto& row : rows) column->addWidget(new TourRow(row));
    return box;
}

}  // namespace halvex
