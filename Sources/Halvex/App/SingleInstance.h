#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// Lets one copy of the application run per user. The first copy listens on a
/// Unix socket of the user's own; a later copy connects there, hands over its links
/// and leaves. Only connections from the same user are heard.
class SingleInstance {
public:
    /// Called on `queue` with the links of each later launch (empty when it had none).
    using Handler = std::function<void(std::vector<std::string> urls)>;

    /// How long a later copy waits for the running one to take its message.
    static constexpr double handOverTimeout = 5.0;

    enum class Outcome {
        /// This copy is the one that runs; it now listens.
        primary,
        /// Another copy runs and took the links.
        handedOver,
    };

    /// Either becomes the running copy (listening at `socketPath`, handing each later
    /// launch's links to `handler` on `queue`) or gives `urls` to the running copy.
    /// Throws std::system_error when neither works.
    static std::pair<Outcome, std::unique_ptr<SingleInstance>> claim(const std::string& socketPath,
                                                                     const std::vector<std::string>& urls,
                                                                     std::shared_ptr<DispatchQueue> queue,
                                                                     Handler handler);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// Sends `urls` to the copy listening at `socketPath`; false when none took them.
    static bool handOver(const std::string& socketPath, const std::vector<std::string>& urls);

private:
    struct Listener;
    explicit SingleInstance(std::unique_ptr<Listener> listener);
    std::unique_ptr<Listener> listener_;
};

}  // namespace halvex
