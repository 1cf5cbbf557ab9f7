/*
 * Turns each client call into one JSON request to the power agent and reads the reply as a boolean
 * or an integer beside an optional error. The client keeps no charge state of its own, so every
 * answer comes from a fresh request. A client is reached in order: FrameworkBundle::load or
 * openLibrary sets a process-wide flag, classNamed then hands out the class, and its create makes
 * the client. Before that flag is set, classNamed finds nothing.
 */
#include "Platform/PowerUI/SmartChargeClient.h"

#include <atomic>
#include <filesystem>

#include "Platform/JsonInteger.h"
#include "Platform/RootPrefix.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/NativeLimitWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex::powerui {
namespace {

namespace op = machinewire::op;

constexpr std::string_view clientClassName = "PowerUISmartChargeClient";

/// Set once the framework's code is in the process; never unset, as code is never unloaded.
std::atomic<bool> frameworkLoaded{false};

// An answered call may carry both a result and an error; only a call without a result is certain
// to have an error.
struct CallReply {
    std::optional<nlohmann::json> result;
    std::optional<PlatformError> error;
};

/// One call to the power agent; without an answer the result is absent and the error
/// is the agent's unreachability.
CallReply call(const nlohmann::json& request) {
    const auto reply = SharedMachineControl::requestOk(request);
    if (!reply || !reply->contains("result")) return {std::nullopt, SmartChargeClient::agentUnreachable()};
    CallReply outcome{reply->at("result"), std::nullopt};
    if (const auto error = reply->find("error"); error != reply->end()) {
        PlatformError decoded;
        // An error that does not decode is dropped, so a reply can report failure through its
        // result alone.
        if (machinewire::decodeNativeError(*error, decoded.code, decoded.localizedDescription)) {
            outcome.error = std::move(decoded);
        }
    }
    return outcome;
}

// A missing or non-boolean result counts as false, so a malformed answer never reads as success.
bool booleanResult(const CallReply& reply) {
    return reply.result && reply.result->is_boolean() && reply.result->get<bool>();
}

// Also writes an absent error, which clears whatever the caller's variable held from an earlier
// call.
void report(const CallReply& reply, std::optional<PlatformError>* error) {
    if (error != nullptr) *error = reply.error;
}

bool change(const nlohmann::json& request, std::optional<PlatformError>* error) {
    const CallReply reply = call(request);
    const bool succeeded = booleanResult(reply);
    // Success clears the error even if the reply carried one. After a failure the error can still
    // be absent, when the agent answered false without a readable one, so callers must test the
    // returned boolean.
    if (error != nullptr) *error = succeeded ? std::nullopt : reply.error;
    return succeeded;
}

}  // namespace

PlatformError SmartChargeClient::agentUnreachable() {
    return {4097, "Couldn’t communicate with a helper application."};
}

bool SmartChargeClient::isMCLSupported() {
    return booleanResult(call({{"op", op::nativeSupported}}));
}

bool SmartChargeClient::isMCLCurrentlyEnabled(std::optional<PlatformError>* error) {
    const CallReply reply = call({{"op", op::nativeEnabled}});
    report(reply, error);
    return booleanResult(reply);
}

std::int64_t SmartChargeClient::getMCLLimitWithError(std::optional<PlatformError>* error) {
    const CallReply reply = call({{"op", op::nativeLimit}});
    report(reply, error);
    if (!reply.result) return -1;
    // -1 stands for no limit read: either no result came or it was not an integer. In the second
    // case the error may be absent.
    return jsonInteger(*reply.result).value_or(-1);
}

bool SmartChargeClient::setMCLLimit(std::int64_t limit, std::optional<PlatformError>* error) {
    return change({{"op", op::nativeSet}, {"limit", limit}}, error);
}

bool SmartChargeClient::enableMCL(std::optional<PlatformError>* error) {
    return change({{"op", op::nativeEnable}}, error);
}

bool SmartChargeClient::disableMCL(std::optional<PlatformError>* error) {
    return change({{"op", op::nativeDisable}}, error);
}

std::unique_ptr<SmartChargeClient> SmartChargeClientClass::create(std::string_view clientName) const {
    if (clientName.empty()) return nullptr;
    return std::make_unique<SmartChargeClient>(std::string(clientName));
}

std::optional<FrameworkBundle> FrameworkBundle::atPath(std::string_view path) {
    std::error_code error;
    const std::string resolved = RootPrefix::resolve(path);
    if (!std::filesystem::is_directory(resolved, error)) return std::nullopt;
    // The resolved path is stored, so load must not resolve it again.
    return FrameworkBundle(resolved);
}

bool FrameworkBundle::load() const {
    std::error_code error;
    // Checked again because the folder may have gone since atPath found it.
    if (!std::filesystem::is_directory(path_, error)) return false;
    frameworkLoaded = true;
    return true;
}

bool openLibrary(std::string_view path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(RootPrefix::resolve(path), error)) return false;
    frameworkLoaded = true;
    return true;
}

const SmartChargeClientClass* classNamed(std::string_view name) {
    // One shared instance that lasts as long as the process; callers get a pointer they must not
    // delete.
    static const SmartChargeClientClass clientClass;
    if (!frameworkLoaded || name != clientClassName) return nullptr;
    return &clientClass;
}

}  // namespace halvex::powerui
