/*
 * Runs https GET requests through libcurl, with a fresh handle for each. A job on the worker calls
 * perform, and the response then travels to the main queue, where the completion runs. While
 * curl_easy_perform blocks, libcurl calls onBody and onProgress on the same thread with one shared
 * Transfer, which collects the body and notes why a transfer was cut short. Those notes, or else
 * libcurl's result code, decide the UrlError. The closing flag, shared with queued jobs, lets the
 * destructor stop a transfer from another thread.
 */
#include "Platform/Net/CurlHttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "Platform/RootPrefix.h"

namespace halvex {

namespace {

struct CurlHandle {
    CURL* handle = curl_easy_init();
    ~CurlHandle() { curl_easy_cleanup(handle); }
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

/// The lowest speed, measured in stretches: each must bring its share of bytes
/// within its time, and the next begins when it has.
struct SpeedWatch {
    using Clock = std::chrono::steady_clock;
    double bytesPerSecond = 0;
    double seconds = 0;
    Clock::time_point stretchStart = Clock::now();
    curl_off_t bytesAtStart = 0;

    // With 1000 bytes per second over 10 seconds, a stretch needs 10000 bytes: if they are in
    // after 4 seconds, a new stretch starts there; if 10 seconds pass with 9999, the answer is
    // true. Zero in either field turns the watch off.
    bool tooSlow(curl_off_t received) {
        if (bytesPerSecond <= 0 || seconds <= 0) return false;
        const auto now = Clock::now();
        if (static_cast<double>(received - bytesAtStart) >= bytesPerSecond * seconds) {
            stretchStart = now;
            bytesAtStart = received;
            return false;
        }
        return std::chrono::duration<double>(now - stretchStart).count() >= seconds;
    }
};

struct Transfer {
    const HttpRequest* request;
    CURL* handle;
    const std::atomic<bool>* closing = nullptr;
    SpeedWatch speed{};
    HttpResponse response{};
    bool tooLarge = false;
    bool stoppedByReceiver = false;
    bool tooSlow = false;
};

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.request->receive) {
        long status = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
        const bool more = transfer.request->receive(
            status, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length));
        if (!more) transfer.stoppedByReceiver = true;
        // libcurl takes a count other than `length` as a write error and ends the transfer; the
        // flag above keeps the reason.
        return more ? length : 0;
    }
    // The cap is applied as bytes arrive, so a hostile server cannot make us hold more.
    if (transfer.response.body.size() + length > transfer.request->maxBody) {
        // With a cap of 1048576 and 1048000 bytes held, a piece of 1000 is refused whole; the
        // bytes held before it stay in the body.
        transfer.tooLarge = true;
        return 0;
    }
    transfer.response.body.append(data, length);
    return length;
}

// Called about once a second, also while nothing arrives, and on every piece received;
// non-zero stops the transfer.
int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.closing && transfer.closing->load()) return 1;
    if (transfer.speed.tooSlow(received)) {
        transfer.tooSlow = true;
        return 1;
    }
    return 0;
}

// Fractions of a millisecond are cut off, so 0.5 gives 500. Zero or less gives 0, which libcurl
// reads as no limit for the whole transfer but as its own default for connecting.
long milliseconds(double seconds) {
    return seconds > 0 ? static_cast<long>(seconds * 1000) : 0;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::shared_ptr<MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), worker_(std::make_unique<SerialQueue>("com.halvex.app.network")) {}

CurlHttpClient::~CurlHttpClient() {
    // The flag must be set before the queue goes: a running transfer then stops at its next
    // progress call, and a job that starts later gets `cancelled` from perform without touching
    // the network.
    closing_->store(true);
    worker_.reset();
}

void CurlHttpClient::get(HttpRequest request, std::function<void(HttpResponse)> completion) {
    // The job holds shared pointers to the queue and the flag instead of `this`, so it does not
    // depend on the client's own members.
    worker_->async([mainQueue = mainQueue_, closing = closing_, request = std::move(request),
                    completion = std::move(completion)] {
        auto response = perform(request, closing.get());
        mainQueue->async(
            [completion, response = std::move(response)]() mutable { completion(std::move(response)); });
    });
}

std::string CurlHttpClient::certificateBundle() {
    return RootPrefix::resolve("/etc/ssl/certs/ca-certificates.crt");
}

HttpResponse CurlHttpClient::perform(const HttpRequest& request, const std::atomic<bool>* closing) {
    if (closing && closing->load()) return HttpResponse{.error = UrlError::cancelled};
    static std::once_flag initialised;
    // perform is static and may run on several threads at once, while libcurl's global set-up must
    // happen once before the first handle.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl;
    if (!curl.handle) return HttpResponse{.error = UrlError::other};
    Transfer transfer{
        .request = &request,
        .handle = curl.handle,
        .closing = closing,
        .speed = {.bytesPerSecond = request.lowSpeedBytesPerSecond, .seconds = request.lowSpeedSeconds}};
    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
        headers.list = curl_slist_append(headers.list, (name + ": " + value).c_str());
    }
    CURL* h = curl.handle;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CAINFO, certificateBundle().c_str());
    // Clears libcurl's built-in certificate directory, so that the bundle above is not
    // supplemented from there.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(request.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeoutSeconds));
    // libcurl keeps a pointer to this list without copying it, so `headers` must outlive
    // curl_easy_perform.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    // The flags come before the result code because a stop from a callback reaches us as a write
    // error or an abort, both of which errorFor calls `cancelled`; the size and speed reasons
    // would be lost. An HTTP status such as 404 is no error here: it returns with its body and
    // `error` unset.
    if (transfer.tooLarge) {
        transfer.response.error = UrlError::responseTooLarge;
    } else if (transfer.tooSlow) {
        transfer.response.error = UrlError::tooSlow;
    } else if (transfer.stoppedByReceiver) {
        transfer.response.error = UrlError::cancelled;
    } else if (code != CURLE_OK) {
        transfer.response.error = errorFor(code);
    }
    if (code != CURLE_OK) transfer.response.errorText = curl_easy_strerror(code);
    return std::move(transfer.response);
}

UrlError CurlHttpClient::errorFor(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return UrlError::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return UrlError::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return UrlError::timedOut;
        // An expired certificate arrives under this code too, and so is reported as untrusted
        // rather than as having a bad date.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return UrlError::serverCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return UrlError::secureConnectionFailed;
        case CURLE_SSL_CERTPROBLEM:
            return UrlError::clientCertificateRejected;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return UrlError::networkConnectionLost;
        // A redirect to plain http ends here as well, since the allowed redirect protocols name
        // https alone.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return UrlError::unsupportedURL;
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            return UrlError::cancelled;
        default:
            return UrlError::other;
    }
}

}  // namespace halvex
