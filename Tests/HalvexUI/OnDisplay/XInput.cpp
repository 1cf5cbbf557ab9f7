/*
 * Opens a connection of its own to an X display and has the server fake pointer and key events
 * through the XTEST extension. The constructor finds the root window and asks for the extension's
 * version, and only a reply makes the object ready. The key actions first turn their keysym into a
 * keycode and do nothing if the keymap has none. Each action queues its requests and then makes a
 * round trip, so the server has processed them when the method returns.
 */
#include "XInput.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>

namespace halvex::test {
namespace {

constexpr unsigned controlKeysym = 0xffe3;  // Control_L

}  // namespace

XInput::XInput(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    // xcb_connect gives back an object even when it fails, so the error is asked for here. ready_
    // then stays false, and the destructor still has an object to disconnect.
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* version = xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr);
    ready_ = version != nullptr;
    std::free(version);
}

XInput::~XInput() {
    xcb_disconnect(connection_);
}

void XInput::sync() {
    // The reply serves only as a fence: waiting for it flushes xcb's buffer, and the server takes
    // one client's requests in order.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XInput::moveTo(QPoint global) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(global.x()),
                        std::int16_t(global.y()), 0);
    sync();
}

void XInput::click(int button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, std::uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, std::uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    sync();
}

void XInput::clickAt(QPoint global, int button) {
    moveTo(global);
    click(button);
}

void XInput::key(unsigned keysym, bool control) {
    const unsigned char code = keycode(keysym);
    const unsigned char controlCode = control ? keycode(controlKeysym) : 0;
    // Both codes are known before anything is pressed, so a missing one cannot leave Control held
    // down.
    if (code == 0 || (control && controlCode == 0)) return;
    if (control)
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, controlCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (control)
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, controlCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XInput::keyTwice(unsigned keysym) {
    const unsigned char code = keycode(keysym);
    if (code == 0) return;
    for (int press = 0; press < 2; ++press) {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    sync();
}

void XInput::hold(unsigned keysym) {
    if (const unsigned char code = keycode(keysym)) {
        const std::uint32_t repeatOn = XCB_AUTO_REPEAT_MODE_ON;
        // This setting belongs to the server's keyboard, not to this key, and release() leaves it
        // on.
        xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &repeatOn);
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
}

void XInput::release(unsigned keysym) {
    if (const unsigned char code = keycode(keysym)) {
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
}

unsigned char XInput::keycode(unsigned keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Both ends of the range count: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, std::uint8_t(count)), nullptr);
    unsigned char found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        // The map is one flat array with a row per keycode. With 7 keysyms in a row and a lowest
        // keycode of 8, index 15 reads entry 105 and gives keycode 23.
        for (int index = 0; index < count && found == 0; ++index) {
            // The first keysym of a keycode is the one it gives without Shift.
            if (syms[index * map->keysyms_per_keycode] == keysym)
                found = static_cast<unsigned char>(setup->min_keycode + index);
        }
    }
    std::free(map);
    return found;
}

}  // namespace halvex::test
