#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "HalvexUI/Binding/Subscription.h"

namespace halvex {

/// Keeps widgets in step with the model: runs `update` once at once, then after
/// every change that any of the subscriptions reports, always on the thread of
/// `owner` (the main thread). An update is posted to that thread's event loop,
/// never run inside the change: observers hear of a change before the model
/// stores it, and several changes of one step come out as one update. Changes
/// that arrive while an update is pending are merged into it. The binding is a
/// child of `owner` and unsubscribes when `owner` is destroyed.
class ModelBinding final : public QObject {
    Q_OBJECT

public:
    static ModelBinding* bind(QObject* owner, std::vector<Subscribe> subscriptions,
                              std::function<void()> update);
    ~ModelBinding() override;

    /// Runs the update now.
    void refresh();

private:
    struct Shared;

    ModelBinding(QObject* owner, std::function<void()> update);
    void changed();

    std::function<void()> update_;
    std::shared_ptr<Shared> shared_;
    std::vector<Unsubscribe> unsubscribes_;
};

}  // namespace halvex
