#pragma once

#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "Machine/Machine.h"
#include "Machine/MachineError.h"

// The control service's one table of operations, filled by concern.
namespace halvex::control {

using json = nlohmann::json;
using Handler = std::function<json(Machine&, const json&, const MachinePeer&)>;
using Table = std::map<std::string, Handler, std::less<>>;

inline json success(json fields = json::object()) {
    fields["ok"] = true;
    return fields;
}

inline json failure(const std::string& text) {
    return {{"ok", false}, {"error", text}};
}

/// The request's field `name` as T; MachineError when it is missing, of another type
/// or out of T's range.
template <typename T>
T field(const json& request, const char* name) {
    const auto found = request.find(name);
    const auto invalid = [name] { return MachineError(std::string("missing or invalid \"") + name + "\""); };
    if (found == request.end()) throw invalid();
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) throw invalid();
        return found->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) throw invalid();
        return found->get<bool>();
    } else if constexpr (std::is_same_v<T, double>) {
        if (!found->is_number()) throw invalid();
        return found->get<double>();
    } else {
        if (!found->is_number_integer()) throw invalid();
        if (found->is_number_unsigned()) {
            const auto value = found->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw invalid();
            return static_cast<T>(value);
        }
        const auto value = found->get<std::int64_t>();
        if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (value > 0 &&
             static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
            throw invalid();
        }
        return static_cast<T>(value);
    }
}

/// Refuses a request from a peer other than root.
inline void requireRoot(const MachinePeer& peer) {
    if (peer.uid != 0) throw MachineError("only root may do this");
}

/// The laptop's physical knobs, status, registry matching and power assertions.
void addHardwareOperations(Table& table);
/// The smart-charge client's calls and the native limit's knobs.
void addNativeLimitOperations(Table& table);
/// The registry's properties, the power settings, the console session, preferences and notifications.
void addSystemOperations(Table& table);
/// launchd's jobs, Background approval, the Login Items page and the administrator prompt.
void addLaunchOperations(Table& table);

}  // namespace halvex::control
