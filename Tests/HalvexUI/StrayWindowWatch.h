#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <set>

namespace halvex::test {

/// Fails the running test when a widget is shown while it has no parent and is
/// given one afterwards: for that moment it was a window of its own, and on a
/// real desktop any new window of the application closes the popover.
class StrayWindowWatch final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget->parentWidget() == nullptr) {
            if (shownAlone_.insert(widget).second) {
                connect(widget, &QObject::destroyed, this,
                        [this](QObject* gone) { shownAlone_.erase(gone); });
            }
        } else if (event->type() == QEvent::ParentChange && widget->parentWidget() != nullptr &&
                   shownAlone_.erase(widget) > 0) {
            ADD_FAILURE() << "a " << widget->metaObject()->className()
                          << " was shown as a window of its own before it was put into "
                          << widget->parentWidget()->metaObject()->className();
        }
        return false;
    }

private:
    std::set<QObject*> shownAlone_;
};

}  // namespace halvex::test
