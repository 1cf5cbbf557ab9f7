/*
 * Translates between the list of links and the single line of JSON sent over the socket, and picks
 * the socket's path. Decoding accepts a message whole or not at all.
 */
#include "Halvex/App/SingleInstanceMessage.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Platform/ApplicationSupport.h"

namespace halvex {

std::string SingleInstanceMessage::encoded() const {
    // The compact form escapes line feeds inside links, so the one added here is the only one.
    // Invalid UTF-8 is replaced instead of throwing.
    return nlohmann::json{{"urls", urls}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

std::optional<SingleInstanceMessage> SingleInstanceMessage::decode(const std::string& line) {
    if (line.size() > maxBytes) return std::nullopt;
    // With exceptions off, a parse error gives a discarded value, which fails the object test.
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto urls = json.find("urls");
    if (urls == json.end() || !urls->is_array()) return std::nullopt;
    SingleInstanceMessage message;
    for (const auto& url : *urls) {
        if (!url.is_string()) return std::nullopt;
        message.urls.push_back(url.get<std::string>());
    }
    return message;
}

std::string singleInstanceSocketPath() {
    static constexpr const char* name = "com.halvex.app.sock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to the data folder.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + name;
    return ApplicationSupport::file(name);
}

}  // namespace halvex
