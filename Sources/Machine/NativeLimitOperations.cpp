/*
 * Adds the handlers through which a client reads, changes and disturbs the native charge limit.
 * Each one takes what it needs from the request, works on the limit inside `withNativeLimit`,
 * which also supplies the time, and turns the outcome into JSON. A refused limit call is still
 * answered through `success`, with the refusal carried in "result" and "error"; malformed fault
 * objects raise `MachineError` instead.
 */
#include <optional>

#include "Machine/ControlOperations.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/NativeLimitWire.h"

namespace halvex::control {
namespace {

// A failure without an error object adds no "error" field, so the caller can tell it only from
// `result`.
json replyOf(const NativeLimitReply& reply, json result) {
    json fields = {{"result", std::move(result)}};
    if (!reply.succeeded && reply.error) {
        fields["error"] = machinewire::encodeNativeError(reply.error->code, reply.error->description);
    }
    return success(std::move(fields));
}

// A changing call reports whether it was accepted; the reply's `value` is not sent.
json changeReply(const NativeLimitReply& reply) {
    return replyOf(reply, reply.succeeded);
}

// Null means no fault. An empty object is a fault too: changing calls then fail without an error
// object, and limit reads keep working.
std::optional<NativeLimitFault> faultFrom(const json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) throw MachineError("missing or invalid \"fault\"");
    NativeLimitFault fault;
    const auto error = value.find("error");
    // A null "error" counts the same as a missing one.
    if (error != value.end() && !error->is_null()) {
        NativeLimitError decoded;
        if (!machinewire::decodeNativeError(*error, decoded.code, decoded.description)) {
            throw MachineError("missing or invalid \"error\"");
        }
        fault.error = std::move(decoded);
    }
    if (value.contains("reads")) fault.affectsLimitRead = field<bool>(value, "reads");
    return fault;
}

}  // namespace

void addNativeLimitOperations(Table& table) {
    namespace op = machinewire::op;
    table.emplace(op::nativeSupported, [](Machine& m, const json&, const MachinePeer&) {
        return success(
            {{"result", m.withNativeLimit([](NativeChargeLimit& n, double) { return n.supported(); })}});
    });
    table.emplace(op::nativeEnabled, [](Machine& m, const json&, const MachinePeer&) {
        return success(
            {{"result", m.withNativeLimit([](NativeChargeLimit& n, double) { return n.enabled(); })}});
    });
    table.emplace(op::nativeLimit, [](Machine& m, const json&, const MachinePeer&) {
        const auto reply = m.withNativeLimit([](NativeChargeLimit& n, double) { return n.readLimit(); });
        // A faulted read sends -1 together with its error, while a plain -1 means that there is no
        // limit to report.
        return replyOf(reply, reply.value);
    });
    table.emplace(op::nativeSet, [](Machine& m, const json& r, const MachinePeer& peer) {
        // Kept at 64 bits so that the range check in `setLimit` sees the number as sent, before it
        // is narrowed to an int.
        const auto percent = field<std::int64_t>(r, "limit");
        // The privilege check rests on the peer's uid, not on a field of the request.
        return changeReply(m.withNativeLimit(
            [&](NativeChargeLimit& n, double now) { return n.setLimit(percent, peer.uid, now); }));
    });
    table.emplace(op::nativeEnable, [](Machine& m, const json&, const MachinePeer& peer) {
        return changeReply(
            m.withNativeLimit([&](NativeChargeLimit& n, double now) { return n.enable(peer.uid, now); }));
    });
    table.emplace(op::nativeDisable, [](Machine& m, const json&, const MachinePeer& peer) {
        return changeReply(
            m.withNativeLimit([&](NativeChargeLimit& n, double now) { return n.disable(peer.uid, now); }));
    });
    table.emplace(op::nativeKnobs, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        // An absent field leaves the current setting as it is.
        const std::optional<bool> never =
            r.contains("neverApplies") ? std::optional(field<bool>(r, "neverApplies")) : std::nullopt;
        // Presence is remembered separately because an empty `fault` has its own meaning: a null
        // "fault" clears the fault, while a request without the field keeps it.
        const bool changeFault = r.contains("fault");
        const auto fault = changeFault ? faultFrom(r.at("fault")) : std::nullopt;
        // Both fields are decoded by now, so a malformed request throws before either setting has
        // changed.
        m.withNativeLimit([&](NativeChargeLimit& n, double) {
            if (never) n.setNeverApplies(*never);
            if (changeFault) n.setFault(fault);
            return true;
        });
        return success();
    });
}

}  // namespace halvex::control
