#pragma once

namespace halvex {

/// Why a request over the network failed, in the terms the user's texts are chosen by.
enum class UrlError {
    notConnectedToInternet,
    networkConnectionLost,
    timedOut,
    cannotFindHost,
    cannotConnectToHost,
    secureConnectionFailed,
    serverCertificateUntrusted,
    serverCertificateHasBadDate,
    clientCertificateRejected,
    /// The address, or a redirect, is not one the client may follow (https only).
    unsupportedURL,
    /// The answer was longer than the request allowed.
    responseTooLarge,
    /// The transfer stayed below the request's lowest speed for the request's time.
    tooSlow,
    /// The receiver stopped the transfer (a full disk, a promised size exceeded).
    cancelled,
    other,
};

}  // namespace halvex
