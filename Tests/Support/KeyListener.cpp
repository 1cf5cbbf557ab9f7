#include "Support/KeyListener.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "Support/AccessibilityClient.h"

namespace halvex::test {
namespace {

constexpr char registryName[] = "org.a11y.atspi.Registry";
constexpr char controllerPath[] = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr char controllerInterface[] = "org.a11y.atspi.DeviceEventController";
constexpr char listenerPath[] = "/org/a11y/atspi/listeners/keys";
constexpr char listenerInterface[] = "org.a11y.atspi.DeviceEventListener";
/// AT-SPI's key event type of a press, as the registry passes it on, and the bits of the
/// types a listener asks for: presses and releases.
constexpr std::uint32_t keyPressed = 0;
constexpr std::uint32_t keyTypes = (1u << keyPressed) | (1u << 1);

}  // namespace

struct KeyEventCall {
    /// The listener's one method, with `data` the KeyListener.
    static int notify(sd_bus_message* call, void* data, sd_bus_error*) {
        auto& listener = *static_cast<KeyListener*>(data);
        // The event: its type, key, hardware code, modifiers, time, text and whether it is text.
        std::uint32_t type = 0;
        if (sd_bus_message_enter_container(call, 'r', "uiuuisb") >= 0 &&
            sd_bus_message_read(call, "u", &type) >= 0 && type == keyPressed)
            ++listener.presses_;
        std::this_thread::sleep_for(listener.answerAfter_);
        // Not consumed: the application handles the key.
        return sd_bus_reply_method_return(call, "b", 0);
    }
};

KeyListener::KeyListener(const std::string& sessionAddress, std::chrono::milliseconds answerAfter)
    : answerAfter_(answerAfter) {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("NotifyEvent", "(uiuuisb)", "b", &KeyEventCall::notify, 0),
        SD_BUS_VTABLE_END,
    };
    const std::string address = AccessibilityClient::busAddress(sessionAddress);
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, &object_, listenerPath, listenerInterface, vtable, this) < 0) {
        close();
        throw std::runtime_error("cannot connect to the accessibility bus at " + address);
    }
    // Every key (no key set), with no modifier, pressed or released; answered before the
    // application goes on (synchronous), able to consume it (preemptive), in the
    // applications rather than the whole desktop (not global): a reader's listener.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus_, registryName, controllerPath, controllerInterface,
                                          "RegisterKeystrokeListener", &error, nullptr, "oa(iisi)uu(bbb)",
                                          listenerPath, 0, 0u, keyTypes, 1, 1, 0);
    const std::string why = error.message ? error.message : std::strerror(-called);
    sd_bus_error_free(&error);
    // The registry's answer says false whether or not it took the listener: its list tells.
    if (called < 0 || !registered()) {
        close();
        throw std::runtime_error("the registry took no key listener: " + (called < 0 ? why : "not listed"));
    }
    answering_ = std::thread([this] { answer(); });
}

KeyListener::~KeyListener() {
    stopping_ = true;
    answering_.join();
    close();
}

bool KeyListener::registered() {
    const char* self = nullptr;
    sd_bus_message* reply = nullptr;
    if (sd_bus_get_unique_name(bus_, &self) < 0 ||
        sd_bus_call_method(bus_, registryName, controllerPath, controllerInterface, "GetKeystrokeListeners",
                           nullptr, &reply, "") < 0)
        return false;
    bool found = false;
    // Each listener: its bus name, path, event types, modifiers, keys and mode.
    if (sd_bus_message_enter_container(reply, 'a', "(souua(iisi)u(bbb))") >= 0) {
        while (!found && sd_bus_message_enter_container(reply, 'r', "souua(iisi)u(bbb)") > 0) {
            const char* name = nullptr;
            const char* path = nullptr;
            found = sd_bus_message_read(reply, "so", &name, &path) >= 0 && name && path &&
                    std::strcmp(name, self) == 0 && std::strcmp(path, listenerPath) == 0;
            if (sd_bus_message_skip(reply, "uua(iisi)u(bbb)") < 0 || sd_bus_message_exit_container(reply) < 0)
                break;
        }
    }
    sd_bus_message_unref(reply);
    return found;
}

void KeyListener::close() {
    sd_bus_slot_unref(object_);
    sd_bus_flush_close_unref(bus_);
}

void KeyListener::answer() {
    while (!stopping_) {
        const int handled = sd_bus_process(bus_, nullptr);
        // A tenth of a second at most between looks at whether to stop.
        if (handled == 0) sd_bus_wait(bus_, 100'000);
        if (handled < 0) return;
    }
}

}  // namespace halvex::test
