/*
 * Decodes the update service's JSON into an `UpdateInfo`, or into nothing at all. The small
 * readers each fetch one key and throw `Invalid` when it breaks the rules, which lets the whole
 * struct be filled in one expression. `decodeUpdateInfo` catches that, so callers see only an
 * empty optional.
 */
#include "Halvex/Updater/UpdateInfoJson.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "Platform/Net/Url.h"
#include "Platform/Utf8.h"

namespace halvex {

namespace {

// Carries no reason, because every kind of malformed answer has the same result.
struct Invalid {};

const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw Invalid{};
    return *found;
}

std::string requiredString(const nlohmann::json& object, const char* key) {
    const auto& value = required(object, key);
    if (!value.is_string()) throw Invalid{};
    return value.get<std::string>();
}

std::int64_t requiredInteger(const nlohmann::json& object, const char* key) {
    const auto& value = required(object, key);
    // A number written as 42.0 is parsed as floating point and refused, even though it is whole.
    if (!value.is_number_integer()) throw Invalid{};
    // An unsigned number beyond the signed range would otherwise wrap around.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) throw Invalid{};
    return value.get<std::int64_t>();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    // A wrong type fails the whole answer, even for a key that may be absent.
    if (!found->is_string()) throw Invalid{};
    return found->get<std::string>();
}

/// The notes as far as they are kept: cut on a character boundary, the cut marked with an ellipsis.
std::optional<std::string> keptNotes(std::optional<std::string> notes) {
    if (!notes || notes->size() <= UpdateInfo::longestNotes) return notes;
    static constexpr std::string_view ellipsis = "…";
    // Sizes are in bytes, and the ellipsis takes three in UTF-8, so the prefix stops three short
    // and the result stays within the limit.
    return std::string(utf8Prefix(*notes, UpdateInfo::longestNotes - ellipsis.size())) +
           std::string(ellipsis);
}

}  // namespace

std::optional<UpdateInfo> decodeUpdateInfo(std::string_view json) {
    const auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    try {
        UpdateInfo info{
            .version = requiredString(object, "version"),
            .build = requiredInteger(object, "build"),
            .minOS = optionalString(object, "min_os"),
            .url = requiredString(object, "url"),
            .size = requiredInteger(object, "size"),
            .sha256 = requiredString(object, "sha256"),
            .signature = requiredString(object, "signature"),
            .notes = keptNotes(optionalString(object, "notes")),
            .publishedAt = optionalString(object, "published_at"),
        };
        // Only the address's form is tested here; `UpdatePipeline::run` demands HTTPS and a size
        // within range.
        if (!Url::isValid(info.url)) return std::nullopt;
        return info;
    } catch (const Invalid&) {
        return std::nullopt;
    }
}

}  // namespace halvex
