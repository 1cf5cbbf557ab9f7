/*
 * Sends one StartTransientUnit request to the user's manager over a bus connection opened for that
 * call and closed on return. The message is built in a helper, sent, and its reply awaited for at
 * most callTimeoutMicros. sd-bus reports failures as negative errno values, which are negated on
 * the way out, so callers see 0 or a positive errno.
 */
#include "Platform/Process/SessionBusServiceManager.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace halvex {
namespace {

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

/// Builds the manager's StartTransientUnit call: the unit, the job mode, the unit's
/// properties and no auxiliary units.
int appendScope(sd_bus_message* call, const std::string& unit, Pid pid, const std::string& description) {
    // Each step runs only if the ones before it succeeded, so the first error is what gets
    // returned. The mode "fail" makes the manager refuse the job rather than replace a conflicting
    // queued one.
    int result = sd_bus_message_append(call, "ss", unit.c_str(), "fail");
    if (result >= 0) result = sd_bus_message_open_container(call, 'a', "(sv)");
    if (result >= 0) result = sd_bus_message_append(call, "(sv)", "Description", "s", description.c_str());
    // "au" takes an element count, here 1, and then that many 32-bit unsigned values, hence the
    // exact cast.
    if (result >= 0) result = sd_bus_message_append(call, "(sv)", "PIDs", "au", 1, std::uint32_t(pid));
    // The scope goes once its process has ended, failed or not.
    if (result >= 0) result = sd_bus_message_append(call, "(sv)", "CollectMode", "s", "inactive-or-failed");
    if (result >= 0) result = sd_bus_message_close_container(call);
    // The empty array must still be appended, because the method's signature includes it.
    if (result >= 0) result = sd_bus_message_append(call, "a(sa(sv))", 0);
    return result;
}

}  // namespace

ServiceManager& ServiceManager::user() {
    static SessionBusServiceManager manager;
    return manager;
}

int SessionBusServiceManager::startTransientScope(const std::string& unit, Pid pid,
                                                  const std::string& description) {
    if (pid <= 1) return EINVAL;
    sd_bus* opened = nullptr;
    int result = sd_bus_open_user(&opened);
    if (result < 0) return -result;
    const std::unique_ptr<sd_bus, BusClose> bus(opened);
    sd_bus_message* made = nullptr;
    result = sd_bus_message_new_method_call(bus.get(), &made, "org.freedesktop.systemd1",
                                            "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                                            "StartTransientUnit");
    if (result < 0) return -result;
    // Declared after the connection, so the message is released before the bus closes.
    const std::unique_ptr<sd_bus_message, MessageUnref> call(made);
    result = appendScope(call.get(), unit, pid, description);
    if (result < 0) return -result;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result = sd_bus_call(bus.get(), call.get(), callTimeoutMicros, &error, &reply);
    // A failed call leaves the reply null, which unref accepts.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return result < 0 ? -result : 0;
}

}  // namespace halvex
