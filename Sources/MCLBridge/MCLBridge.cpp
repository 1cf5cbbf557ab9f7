/*
 * Wraps the PowerUI smart-charge client in plain functions that answer with status codes and text
 * in fixed buffers. The client class is found once and shared, while each call creates a client
 * from it and drops it on return. A status read reports trouble inside the record and still
 * returns 0; the three changes share one helper that returns -1 and writes the reason to the
 * caller's buffer.
 */
#include "MCLBridge/MCLBridge.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/PowerUI/SmartChargeClient.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

using powerui::PlatformError;
using powerui::SmartChargeClient;

constexpr std::string_view frameworkBundlePath = "/System/Library/PrivateFrameworks/PowerUI.framework";
constexpr std::string_view frameworkLibraryPath =
    "/System/Library/PrivateFrameworks/PowerUI.framework/Versions/A/PowerUI";
constexpr std::string_view clientClassName = "PowerUISmartChargeClient";
constexpr std::string_view clientName = "com.halvex.app";

constexpr std::string_view unavailableText = "PowerUI framework unavailable";
constexpr std::string_view failedWithoutErrorText = "PowerUI call failed";
constexpr std::string_view errorWithoutDescriptionText = "PowerUI error";
constexpr std::string_view notUtf8Text = "unknown error";

/// The client class, looked up once for the life of the process; a missing class stays missing.
const powerui::SmartChargeClientClass* hx_client_class() {
    // A function-local static is initialised once even when several threads arrive together, so
    // they all wait for and share the same lookup.
    static const powerui::SmartChargeClientClass* const found = [] {
        // The library is opened by path only when there is no bundle object. Both load results are
        // dropped, because the class lookup below settles whether the framework can be used.
        if (const auto bundle = powerui::FrameworkBundle::atPath(frameworkBundlePath)) {
            (void)bundle->load();
        } else {
            (void)powerui::openLibrary(frameworkLibraryPath);
        }
        return powerui::classNamed(clientClassName);
    }();
    return found;
}

// Null when the class is missing; callers also check what create returns, and report a null client
// as the framework being unavailable.
std::unique_ptr<SmartChargeClient> hx_new_client() {
    const auto* clientClass = hx_client_class();
    if (clientClass == nullptr) return nullptr;
    return clientClass->create(clientName);
}

/// Copies `text` NUL-terminated into `buffer`, cut to fit on a character boundary.
void copyText(std::string_view text, char* buffer, std::size_t size) {
    // Size 0 has to be caught here, since size - 1 below would wrap round to a huge length.
    if (buffer == nullptr || size == 0) return;
    // One byte is held back for the NUL: a 256-byte buffer takes at most 255 bytes of text, and
    // fewer when the cut would fall inside a character.
    const std::string_view kept = utf8Prefix(text, size - 1);
    std::memcpy(buffer, kept.data(), kept.size());
    buffer[kept.size()] = '\0';
}

/// The text that stands for an error object.
std::string_view errorText(const PlatformError& error) {
    if (!error.localizedDescription) return errorWithoutDescriptionText;
    // The record promises UTF-8, so a description that is not valid is replaced as a whole.
    if (!isValidUtf8(*error.localizedDescription)) return notUtf8Text;
    return *error.localizedDescription;
}

// A change can fail and leave the error unset; a general text then takes its place.
void hx_error_from(const std::optional<PlatformError>& error, char* buffer, std::size_t size) {
    copyText(error ? errorText(*error) : failedWithoutErrorText, buffer, size);
}

// Stops at the nearer end of the range: 3000000000 becomes 2147483647, where a plain cast would
// give -1294967296.
std::int32_t clampedToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

/// Runs one change on a new client.
template <typename Change>
std::int32_t changeWith(Change&& change, char* buffer, std::size_t size) {
    const auto client = hx_new_client();
    if (!client) {
        copyText(unavailableText, buffer, size);
        return -1;
    }
    std::optional<PlatformError> error;
    // The return value alone decides success, and `error` is looked at only after a false one.
    if (change(*client, &error)) return 0;
    hx_error_from(error, buffer, size);
    return -1;
}

}  // namespace

std::int32_t HX_MCL_ReadStatus(HX_MCL_StatusRecord* record) {
    if (record == nullptr) return -1;
    std::memset(record, 0, sizeof *record);
    // Zero would read as a limit of 0 percent, so the early returns below must find -1 already in
    // place.
    record->limit = -1;

    const auto client = hx_new_client();
    if (!client) {
        copyText(unavailableText, record->errorText, sizeof record->errorText);
        record->errorCode = -1;
        return 0;
    }
    record->supported = client->isMCLSupported() ? 1 : 0;
    // Lack of support is an answer and no error: the code stays 0 and the text empty.
    if (record->supported == 0) return 0;

    // Kept apart from the error below, so that a failed enabled check is not taken for a failed
    // limit read.
    std::optional<PlatformError> ignored;
    record->enabled = client->isMCLCurrentlyEnabled(&ignored) ? 1 : 0;

    std::optional<PlatformError> error;
    const std::int64_t limit = client->getMCLLimitWithError(&error);
    // The returned number has no value set aside for failure, so the error object is what tells
    // whether the limit was read.
    if (error) {
        copyText(errorText(*error), record->errorText, sizeof record->errorText);
        record->errorCode = clampedToInt32(error->code);
        record->limit = -1;
    } else {
        // A value that does not fit the field is no limit, rather than a wrapped one.
        record->limit = limit >= std::numeric_limits<std::int32_t>::min() &&
                                limit <= std::numeric_limits<std::int32_t>::max()
                            ? static_cast<std::int32_t>(limit)
                            : -1;
    }
    return 0;
}

std::int32_t HX_MCL_SetLimit(std::int32_t limit, char* errorBuffer, std::size_t bufferSize) {
    return changeWith(
        [limit](SmartChargeClient& client, std::optional<PlatformError>* error) {
            return client.setMCLLimit(static_cast<std::int64_t>(limit), error);
        },
        errorBuffer, bufferSize);
}

std::int32_t HX_MCL_Enable(char* errorBuffer, std::size_t bufferSize) {
    return changeWith([](SmartChargeClient& client,
                         std::optional<PlatformError>* error) { return client.enableMCL(error); },
                      errorBuffer, bufferSize);
}

std::int32_t HX_MCL_Disable(char* errorBuffer, std::size_t bufferSize) {
    return changeWith([](SmartChargeClient& client,
                         std::optional<PlatformError>* error) { return client.disableMCL(error); },
                      errorBuffer, bufferSize);
}

}  // namespace halvex
