/*
 * Checks and builds addresses with libcurl's own URL parser, so that they are read the same way as
 * when a request is sent. Each function parses into a handle of its own, which parse fills and
 * part reads back, and frees it on return.
 */
#include "Platform/Net/Url.h"

#include <curl/curl.h>

#include <memory>

namespace halvex {

namespace {

struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    CurlText value;
    if (curl_url_get(url, which, &value.text, 0) != CURLUE_OK || !value.text) return std::nullopt;
    return std::string(value.text);
}

// Parses without guessing a scheme and without white space, which the parser would
// otherwise let through in places.
bool parse(CURLU* url, std::string_view text) {
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    // No scheme is guessed, so "example.com" fails, while a scheme libcurl cannot transfer still
    // parses; isHttps narrows that down.
    if (curl_url_set(url, CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return false;
    }
    const auto host = part(url, CURLUPART_HOST);
    return host && !host->empty();
}

}  // namespace

bool Url::isValid(std::string_view text) {
    UrlHandle url;
    return url.handle && parse(url.handle, text);
}

bool Url::isHttps(std::string_view text) {
    UrlHandle url;
    if (!url.handle || !parse(url.handle, text)) return false;
    return part(url.handle, CURLUPART_SCHEME) == "https";
}

std::optional<std::string> Url::withPathAndQuery(
    std::string_view base, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& query) {
    UrlHandle url;
    if (!url.handle || !parse(url.handle, base) || part(url.handle, CURLUPART_SCHEME) != "https") {
        return std::nullopt;
    }
    std::string joined = part(url.handle, CURLUPART_PATH).value_or("");
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    // A base path of "/api/" is cut to "/api", and "/v1" makes it "/api/v1"; `path` must bring its
    // own leading slash.
    joined += path;
    if (curl_url_set(url.handle, CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // The base's own query must go before the loop, which appends to whatever query is there.
    curl_url_set(url.handle, CURLUPART_QUERY, nullptr, 0);
    curl_url_set(url.handle, CURLUPART_FRAGMENT, nullptr, 0);
    for (const auto& [name, value] : query) {
        const std::string item = name + "=" + value;
        // The first "=" of an item is kept and later ones are encoded, so a name must not contain
        // one; q with the value a&b becomes q=a%26b.
        if (curl_url_set(url.handle, CURLUPART_QUERY, item.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE) !=
            CURLUE_OK) {
            return std::nullopt;
        }
    }
    return part(url.handle, CURLUPART_URL);
}

}  // namespace halvex
