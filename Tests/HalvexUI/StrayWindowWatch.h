#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>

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
            shownAlone_[widget] = widget;
        } else if (event->type() == QEvent::ParentChange && widget->parentWidget() != nullptr &&
                   wasShownAlone(widget)) {
            ADD_FAILURE() << "a " << widget->metaObject()->className()
                          << " was shown as a window of its own before it was put into "
                          << widget->parentWidget()->metaObject()->className();
        }
        return false;
    }

private:
    /// Whether `widget` itself was shown alone: a widget made where one that was shown alone
    /// lay before is another (a widget deleted with its signals blocked says nothing of it).
    bool wasShownAlone(QWidget* widget) {
        const auto found = shownAlone_.find(widget);
        if (found == shownAlone_.end()) return false;
        const bool same = !found->second.isNull();
        shownAlone_.erase(found);
        return same;
    }

    std::map<QObject*, QPointer<QWidget>> shownAlone_;
};

}  // namespace halvex::test
