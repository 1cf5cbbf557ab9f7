#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The platform's private smart-charge client, which reads and sets the system's own
// charge limit, served by the simulated laptop's power agent.
namespace halvex::powerui {

/// An error object as the client returns it.
struct PlatformError {
    std::int64_t code = 0;
    /// Its localized description's bytes, not necessarily UTF-8; absent when it has none.
    std::optional<std::string> localizedDescription;

    bool operator==(const PlatformError&) const = default;
};

/// One client object; every call is synchronous. An out-error pointer may be null.
class SmartChargeClient {
public:
    explicit SmartChargeClient(std::string clientName) : clientName_(std::move(clientName)) {}

    const std::string& clientName() const { return clientName_; }

    bool isMCLSupported();
    bool isMCLCurrentlyEnabled(std::optional<PlatformError>* error);
    /// The limit in percent; when it cannot be read, `*error` says why.
    std::int64_t getMCLLimitWithError(std::optional<PlatformError>* error);
    bool setMCLLimit(std::int64_t limit, std::optional<PlatformError>* error);
    bool enableMCL(std::optional<PlatformError>* error);
    bool disableMCL(std::optional<PlatformError>* error);

    /// The error of a call that could not reach the power agent.
    static PlatformError agentUnreachable();

private:
    std::string clientName_;
};

/// The client class, found among the classes of a loaded framework.
class SmartChargeClientClass {
public:
    /// A new client initialised with `clientName`; null when the initializer refuses it.
    std::unique_ptr<SmartChargeClient> create(std::string_view clientName) const;
};

/// A framework bundle installed on the system.
class FrameworkBundle {
public:
    /// The bundle at `path`, when one is installed there.
    static std::optional<FrameworkBundle> atPath(std::string_view path);
    /// Loads the bundle's code, making its classes available; false when it cannot.
    bool load() const;

private:
    explicit FrameworkBundle(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

/// Opens a framework's library with every symbol resolved at once, making its classes
/// available; false when there is no such library.
bool openLibrary(std::string_view path);

/// The class called `name` among the loaded frameworks' classes; null when none has it.
const SmartChargeClientClass* classNamed(std::string_view name);

}  // namespace halvex::powerui
