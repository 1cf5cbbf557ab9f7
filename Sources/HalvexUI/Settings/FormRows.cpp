/*
 * Building blocks for settings forms: each row lays its title out on the leading side and its
 * value or control on the trailing side, with one set of fonts and no margins of its own, so the
 * enclosing layout decides the spacing around it. Rows hold plain pointers to their child widgets,
 * which Qt's parent ownership deletes with the row.
 */
#include "HalvexUI/Settings/FormRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {

RowTitle::RowTitle(const QString& title, const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = plainLabel(title, SystemFont::font(13));
    column->addWidget(title_);
    // Without a caption no label is made, so caption() stays null and the title gets no empty line
    // beneath it.
    if (!caption.isEmpty()) setCaption(caption);
}

// The label is made on the first call and reused afterwards. An empty text clears it but does not
// remove it, so caption() is no longer null from then on.
void RowTitle::setCaption(const QString& text) {
    if (!caption_) {
        caption_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
        caption_->setWordWrap(true);
        layout()->addWidget(caption_);
    }
    caption_->setText(text);
}

LabeledRow::LabeledRow(QWidget* label, QWidget* content, QWidget* parent)
    : QWidget(parent), label_(label), content_(content) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The label takes all the extra width and the content keeps its own, which holds the content
    // at the trailing edge.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addWidget(content_, 0, Qt::AlignVCenter);
}

// Only this constructor names the content; a row given a ready-made label widget leaves naming to
// its caller. The cast below holds because the label was made here as a plain label.
LabeledRow::LabeledRow(const QString& title, QWidget* content, QWidget* parent)
    : LabeledRow(plainLabel(title, SystemFont::font(13)), content, parent) {
    // The control is read by its row's title: as its name, and as the label that names it
    // (a drop-down list's name on this platform is its current entry).
    static_cast<QLabel*>(label_)->setBuddy(content_);
    content_->setAccessibleName(title);
}

ValueRow::ValueRow(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainLabel(title, SystemFont::font(13)), 0, Qt::AlignVCenter);
    row->addStretch(1);
    value_ = plainLabel(QString(), SystemFont::font(13), QPalette::PlaceholderText);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
}

void ValueRow::setValue(const QString& value) {
    value_->setText(value);
}

ToggleRow::ToggleRow(const QString& title, const QString& caption, SettingBinding<bool> binding,
                     QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    titles_ = new RowTitle(title, caption);
    row->addWidget(titles_, 1, Qt::AlignVCenter);
    // The switch shows the bound value; a click asks for the other one.
    switch_ = new ToggleSwitch(ToggleSwitch::Size::small, [this](bool on) {
        // Either half of the binding may be empty: without a setter a click stores nothing, and
        // without a getter refresh leaves the switch as it is.
        if (binding_.set) binding_.set(on);
    });
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // Shows the stored value from the start; needs the switch and the binding in place.
    refresh();
}

void ToggleRow::refresh() {
    if (binding_.get) switch_->setOn(binding_.get());
}

bool ToggleRow::isOn() const {
    return switch_->isOn();
}

// This and the two makers below return a button without a parent; the caller places it in a layout
// or parent, which then owns it.
QPushButton* destructiveButton(const QString& title) {
    return new PillButton(title, PillButton::Role::destructive);
}

QPushButton* prominentButton(const QString& title) {
    return new PillButton(title, PillButton::Role::prominent);
}

QPushButton* borderedButton(const QString& title) {
    return new PillButton(title, PillButton::Role::bordered);
}

}  // namespace halvex
