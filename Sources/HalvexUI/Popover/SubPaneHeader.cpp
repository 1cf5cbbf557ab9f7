#include "HalvexUI/Popover/SubPaneHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

SubPaneHeader::SubPaneHeader(std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      back_(new BackButton),
      title_(plainLabel(QString(), SystemFont::font(12.5, FontWeight::semibold))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(4);
    connect(back_, &QAbstractButton::clicked, this, [back = std::move(back)] {
        if (back) back();
    });
    layout->addWidget(back_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // An invisible "Back" with 14 before it weighs against the back control.
    auto* counterweight = new QWidget;
    counterweight->setFixedSize(
        static_cast<int>(
            std::ceil(14 + textWidth(SystemFont::font(12, FontWeight::medium), QStringLiteral("Back")))),
        1);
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
