/*
 * Turns one HTTP exchange of the update check into a result for the user. Transport errors are
 * settled first, then the status, and only a 200 has its body decoded and weighed against the
 * running build and system. Failures carry a finished sentence, chosen by `message` where the
 * transport gave an error.
 */
#include "Halvex/Updater/UpdateAnswer.h"

#include "Halvex/Updater/UpdateInfoJson.h"
#include "Halvex/Updater/UpdateTexts.h"

namespace halvex {

UpdateCheckResult UpdateAnswer::interpret(const HttpResponse& response, const Context& context) {
    // An oversized body under status 200 is an answer that can't be read. Under another status
    // this error is passed over here and below, so the switch reports the status instead.
    if (response.error == UrlError::responseTooLarge && response.status == 200) {
        return UpdateCheckResult::failed(UpdateTexts::unreadable);
    }
    if (response.error && response.error != UrlError::responseTooLarge) {
        UrlError error = *response.error;
        // Without a network path a host that cannot be found or reached says only that.
        if (!context.online &&
            (error == UrlError::cannotFindHost || error == UrlError::cannotConnectToHost)) {
            error = UrlError::notConnectedToInternet;
        }
        return UpdateCheckResult::failed(message(error));
    }
    switch (response.status) {
        case 200: {
            const auto info = decodeUpdateInfo(response.body);
            if (!info) return UpdateCheckResult::failed(UpdateTexts::unreadable);
            // Build 41 is offered 42 but not 41 again. An offer whose minimum system isn't met
            // counts as up to date, not as a failure.
            if (context.build < info->build && osSatisfies(info->minOS, context.system)) {
                return UpdateCheckResult::available(*info);
            }
            return UpdateCheckResult::upToDate();
        }
        case 204:
            return UpdateCheckResult::upToDate();
        default:
            return UpdateCheckResult::failed(UpdateTexts::serverErrorPrefix +
                                             std::to_string(response.status) + ").");
    }
}

std::string UpdateAnswer::message(UrlError error) {
    switch (error) {
        case UrlError::notConnectedToInternet:
        case UrlError::networkConnectionLost:
            return UpdateTexts::offline;
        case UrlError::timedOut:
            return UpdateTexts::timedOut;
        case UrlError::cannotFindHost:
        case UrlError::cannotConnectToHost:
            return UpdateTexts::unreachable;
        case UrlError::secureConnectionFailed:
        case UrlError::serverCertificateUntrusted:
        case UrlError::serverCertificateHasBadDate:
        case UrlError::clientCertificateRejected:
            return UpdateTexts::insecure;
        default:
            return UpdateTexts::checkFailed;
    }
}

}  // namespace halvex
