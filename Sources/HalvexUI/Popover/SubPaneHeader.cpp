#include "HalvexUI/Popover/SubPaneHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <utility>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/PlainLabel.h"

namespace halvex {

SubPaneHeader::SubPaneHeader(std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      back_(new BackButton),
      title_(plainLabel(QString(), SystemFont::font(12.5, FontWeight::semibold))) {
    auto* layout = new QHBoxLayout(this);
    // The back control keeps room for its focus ring: its chevron stands where the margin would.
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(4);
    connect(back_, &QAbstractButton::clicked, this, [back = std::move(back)] {
        if (back) back();
    });
    layout->addWidget(back_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // An invisible control as wide as the back control weighs against it.
    auto* counterweight = new QWidget;
    counterweight->setFixedSize(back_->sizeHint().width(), 1);
    layout->addWidget(counterweight, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SubPaneHeader::setTitle(const QString& title) {
    title_->setText(title);
}

QString SubPaneHeader::title() const {
    return title_->text();
}

}  // namespace halvex
