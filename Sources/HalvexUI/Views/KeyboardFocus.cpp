#include "HalvexUI/Views/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include "HalvexUI/Views/ApplicationFilter.h"
#include "HalvexUI/Views/TabChain.h"

namespace halvex::KeyboardFocus {
namespace {

bool isArrow(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

bool isTab(const QKeyEvent& key) {
    const auto others = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && others == Qt::NoModifier;
}

/// A time box moves from field to field with Tab before the focus leaves it.
bool keepsTab(const QWidget& widget, bool forward) {
    const auto* box = qobject_cast<const QDateTimeEdit*>(&widget);
    if (box == nullptr) return false;
    return forward ? box->currentSectionIndex() + 1 < box->sectionCount() : box->currentSectionIndex() > 0;
}

/// The widget a key goes to first: the focused one, or the active window without one.
QObject* focused(QObject* fallback) {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    if (auto* widget = qobject_cast<QWidget*>(fallback)) return widget->isWindow() ? widget : nullptr;
    return nullptr;
}

/// Watches every widget's events from the application object.
class Watch final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            if (auto* widget = qobject_cast<QWidget*>(watched))
                noteFocus(*widget, *static_cast<QFocusEvent*>(event));
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (auto* widget = qobject_cast<QWidget*>(watched)) notePress(*widget);
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isTab(*key) && watched == focused(watched)) {
                auto* widget = static_cast<QWidget*>(watched);
                if (keepsTab(*widget, key->key() == Qt::Key_Tab)) return false;
                if (QWidget* view = TabChain::scopeOf(widget))
                    return TabChain::move(*view, widget, key->key() == Qt::Key_Tab);
            }
            // Qt's buttons pass an arrow key on as a move of the focus to the next or the
            // previous control; in the app's own views, whose controls step by the arrow
            // keys, it stays with the button and does nothing. Elsewhere (an alert's
            // buttons) the arrows move between the buttons, as desktop users expect.
            return isArrow(key->key()) && qobject_cast<QAbstractButton*>(watched) != nullptr &&
                   TabChain::scopeOf(static_cast<QWidget*>(watched)) != nullptr;
        }
        return false;
    }

private:
    /// The window remembers how its focus last moved, in the attribute Qt's style
    /// options read. Qt sets it on Tab and shortcuts but never clears it on a click.
    static void noteFocus(QWidget& widget, const QFocusEvent& focus) {
        QWidget* window = widget.window();
        switch (focus.reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                window->setAttribute(Qt::WA_KeyboardFocusChange, true);
                break;
            case Qt::MouseFocusReason:
                window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                break;
            default:
                // A window activated again, a popup closed or a focus set by the program:
                // the focus shows as the last move by a user left it.
                break;
        }
    }

    /// Qt repaints a control when the focus moves, not when the attribute changes; nor does
    /// a repaint of the window reach what lies under an opaque child (a scroll area's page).
    /// So the control is drawn again, with what draws inside it (a list's page of items, a
    /// button's label).
    static void redraw(QWidget& control) {
        control.update();
        for (QWidget* inner : control.findChildren<QWidget*>()) inner->update();
    }

    /// A mouse press hides the ring wherever it lands, also on a control that takes no
    /// focus by a click or on no control at all, where the focus stays put: the ring left
    /// on the control Tab reached would read as that control's own state (a style cell's
    /// frame). A press in a popup counts for the window it opened from as well.
    static void notePress(QWidget& pressed) {
        for (QWidget* window = pressed.window(); window != nullptr;) {
            if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                if (QWidget* focus = window->focusWidget()) redraw(*focus);
            }
            QWidget* opener = window->parentWidget();
            window = window->windowType() == Qt::Popup && opener != nullptr ? opener->window() : nullptr;
        }
    }
};

}  // namespace

void install() {
    installApplicationFilter<Watch>();
}

bool shown(const QWidget& control) {
    return control.hasFocus() && control.isEnabled() &&
           control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool shown(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Enabled) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

}  // namespace halvex::KeyboardFocus
