/*
 * Lays out widgets and captions in a column of fixed width and takes its picture, and builds the
 * rows that go into it. focusedRow photographs each control in a window of its own, because only
 * one widget can hold the focus at a time.
 */
#include "Examples/Screens/Sheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "Examples/Screens/Pictures.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

Sheet::Sheet(Appearance appearance, int width) : window_(new QWidget) {
    window_->setPalette(paletteFor(appearance));
    window_->setAutoFillBackground(true);
    // With the width fixed, only the height follows the content when grab() adjusts the size.
    window_->setFixedWidth(width);
    layout_ = new QVBoxLayout(window_.get());
    layout_->setContentsMargins(14, 12, 14, 12);
    layout_->setSpacing(6);
}

void Sheet::addCaption(const QString& caption, int above) {
    auto* label = new QLabel(caption);
    // Keeps a caption that contains angle brackets from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::font(9));
    label->setForegroundRole(QPalette::PlaceholderText);
    layout_->addSpacing(6);
    layout_->addWidget(label);
    if (above > 0) layout_->addSpacing(above);
}

QImage Sheet::grab() {
    window_->adjustSize();
    window_->show();
    QCoreApplication::processEvents();
    return pictureOf(*window_);
}

// The row takes ownership of the widgets, but has no parent itself until the caller places it.
QWidget* inRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the widgets stay together at the left.
    layout->addStretch(1);
    return row;
}

QWidget* focusedRow(Appearance appearance, const std::vector<std::function<FocusShot()>>& makers,
                    Qt::FocusReason reason) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const auto& make : makers) {
        // Lives for one round only and deletes the shown widget with it; the row keeps just the
        // pixmap.
        QWidget window;
        window.setPalette(paletteFor(appearance));
        window.setAutoFillBackground(true);
        auto* inner = new QHBoxLayout(&window);
        inner->setContentsMargins(4, 4, 4, 4);
        const FocusShot shot = make();
        inner->addWidget(shot.shown);
        window.show();
        QApplication::setActiveWindow(&window);
        // The window hands its first control the focus as it is activated: taken back first,
        // so that the focus arrives for `reason`.
        if (QWidget* first = window.focusWidget()) first->clearFocus();
        // The focused widget has to be inside the shown one, as only this window is grabbed.
        shot.focus->setFocus(reason);
        QCoreApplication::processEvents();
        auto* picture = new QLabel;
        picture->setPixmap(QPixmap::fromImage(pictureOf(window)));
        layout->addWidget(picture, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return row;
}

}  // namespace halvex
