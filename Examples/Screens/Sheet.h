#pragma once

#include <QImage>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// A window-coloured sheet of captioned widgets, one per row, grabbed as a picture.
class Sheet {
public:
    explicit Sheet(Appearance appearance, int width = 340);
    /// Adds `widget` under a caption; `above` leaves room for what floats over it.
    template <class W>
    W* add(const QString& caption, W* widget, int above = 0) {
        addCaption(caption, above);
        layout_->addWidget(widget);
        return widget;
    }
    QWidget& window() { return *window_; }
    QImage grab();

private:
    void addCaption(const QString& caption, int above);

    std::unique_ptr<QWidget> window_;
    QVBoxLayout* layout_;
};

/// A row of widgets side by side, for small things.
QWidget* inRow(std::initializer_list<QWidget*> widgets);

/// A control to picture with the focus: what is shown, and what takes the focus (the
/// shown widget itself when none is named).
struct FocusShot {
    FocusShot(QWidget* shown, QWidget* focus = nullptr) : shown(shown), focus(focus ? focus : shown) {}
    QWidget* shown;
    QWidget* focus;
};

/// A row of `makers`' controls, each grabbed in a window of `appearance` of its own while
/// it holds the focus, given for `reason` (Tab, as the keyboard gives it, or a click).
QWidget* focusedRow(Appearance appearance, const std::vector<std::function<FocusShot()>>& makers,
                    Qt::FocusReason reason = Qt::TabFocusReason);

}  // namespace halvex
