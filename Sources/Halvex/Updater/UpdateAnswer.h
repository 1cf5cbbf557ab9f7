#pragma once

#include <cstdint>
#include <string>

#include "Halvex/Model/UpdateCheck.h"
#include "Halvex/Updater/SystemVersion.h"
#include "Platform/Net/HttpClient.h"

namespace halvex {

/// What the update service's answer means for this application.
struct UpdateAnswer {
    /// The running application and system, against which an offer is weighed.
    struct Context {
        std::int64_t build = 0;
        SystemVersion system;
        /// The machine had a network path when the request was sent.
        bool online = true;
    };

    /// The check's result for one response of "/v1/updates/latest".
    static UpdateCheckResult interpret(const HttpResponse& response, const Context& context);
    /// The user's text for a failed request.
    static std::string message(UrlError error);
};

}  // namespace halvex
