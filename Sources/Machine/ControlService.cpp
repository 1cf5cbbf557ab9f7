#include "Machine/ControlService.h"

#include <functional>
#include <limits>
#include <map>
#include <string>

#include "Machine/MachineError.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex {
namespace {

using json = nlohmann::json;
namespace op = machinewire::op;

json success(json fields = json::object()) {
    fields["ok"] = true;
    return fields;
}

json failure(const std::string& text) {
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

using Handler = std::function<json(Machine&, const json&, const MachinePeer&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table = {
        {std::string(op::status),
         [](Machine& m, const json&, const MachinePeer&) {
             return success({{"status", m.status()}});
         }},
        {std::string(op::plug),
         [](Machine& m, const json& r, const MachinePeer&) {
             m.plug(r.contains("watts") ? std::optional<int>(field<int>(r, "watts")) : std::nullopt);
             return success();
         }},
        {std::string(op::unplug),
         [](Machine& m, const json&, const MachinePeer&) {
             m.unplug();
             return success();
         }},
        {std::string(op::charge),
         [](Machine& m, const json& r, const MachinePeer&) {
             m.setCharge(field<double>(r, "percent"));
             return success();
         }},
        {std::string(op::temperature),
         [](Machine& m, const json& r, const MachinePeer&) {
             m.setTemperature(field<double>(r, "celsius"));
             return success();
         }},
        {std::string(op::speed),
         [](Machine& m, const json& r, const MachinePeer&) {
             m.setSpeed(field<double>(r, "factor"));
             return success();
         }},
        {std::string(op::model),
         [](Machine& m, const json& r, const MachinePeer&) {
             m.setModel(field<std::string>(r, "name"));
             return success();
         }},
        {std::string(op::matchService),
         [](Machine& m, const json& r, const MachinePeer&) {
             return success({{"present", m.hasService(field<std::string>(r, "class"))}});
         }},
        {std::string(op::createAssertion),
         [](Machine& m, const json& r, const MachinePeer& peer) {
             std::uint32_t id = 0;
             const auto code =
                 m.createAssertion(field<std::string>(r, "type"), field<std::uint32_t>(r, "level"),
                                   field<std::string>(r, "name"), peer, id);
             json reply = success({{"code", code}});
             if (code == iokit::kIOReturnSuccess) reply["id"] = id;
             return reply;
         }},
        {std::string(op::releaseAssertion),
         [](Machine& m, const json& r, const MachinePeer& peer) {
             return success({{"code", m.releaseAssertion(field<std::uint32_t>(r, "id"), peer)}});
         }},
    };
    return table;
}

}  // namespace

json ControlService::invalidRequest() {
    return failure("invalid request");
}

json ControlService::handle(const json& request, const MachinePeer& peer) {
    if (!request.is_object()) return invalidRequest();
    const auto name = request.find("op");
    if (name == request.end() || !name->is_string()) return invalidRequest();
    const auto& table = handlers();
    const auto handler = table.find(name->get_ref<const std::string&>());
    if (handler == table.end()) return failure("unknown operation \"" + name->get<std::string>() + "\"");
    try {
        return handler->second(machine_, request, peer);
    } catch (const MachineError& error) {
        return failure(error.what());
    }
}

}  // namespace halvex
