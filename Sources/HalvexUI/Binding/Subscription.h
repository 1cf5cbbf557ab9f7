#pragma once

#include <functional>
#include <memory>

namespace halvex {

/// Ends a subscription to an observer list when called.
using Unsubscribe = std::function<void()>;
/// Subscribes `changed` to one of the model's observer lists and returns how to
/// end that subscription. Any observer list adapts to this in one line.
using Subscribe = std::function<Unsubscribe(std::function<void()> changed)>;

/// The subscription to a published value of the model (anything whose
/// `subscribe(observer)` hands the new value to `observer` and returns a
/// cancellable subscription). The value must outlive the subscription's use.
template <class PublishedValue>
Subscribe subscribeTo(const PublishedValue& published) {
    return [&published](std::function<void()> changed) -> Unsubscribe {
        using Token = decltype(published.subscribe([](const auto&) {}));
        auto token = std::make_shared<Token>(published.subscribe([changed](const auto&) { changed(); }));
        return [token] { token->cancel(); };
    };
}

}  // namespace halvex
