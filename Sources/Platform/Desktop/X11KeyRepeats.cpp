#include "Platform/Desktop/X11KeyRepeats.h"

// The extension's C header names a field `explicit`, a keyword of C++.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace halvex {

X11KeyRepeats::X11KeyRepeats(xcb_connection_t* connection) : connection_(connection) {
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
    if (xkb == nullptr || !xkb->present) return;
    // The extension must be in use on the connection before its requests; a client that uses
    // it already (Qt's X platform does) gets the same answer again.
    std::free(xcb_xkb_use_extension_reply(
        connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    detectable_ = reply != nullptr && (reply->value & flag) != 0;
    std::free(reply);
}

X11KeyRepeats::Seen X11KeyRepeats::see(xcb_generic_event_t* event) {
    if (!detectable_) return Seen::other;
    switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const xcb_keycode_t code = reinterpret_cast<xcb_key_press_event_t*>(event)->detail;
            const bool held = down_.test(code);
            down_.set(code);
            return held ? Seen::repeat : Seen::press;
        }
        case XCB_KEY_RELEASE: {
            auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
            down_.reset(release->detail);
            // Qt's X platform still takes a release and a press of one key in the same millisecond
            // for the halves of a repeat, as they are where the server does not tell repeats; here
            // it does, and they are a real release and a real press. Told a millisecond early, the
            // release no longer matches the press that follows it.
            if (release->time > 1) --release->time;
            return Seen::release;
        }
        case XCB_FOCUS_IN:
            readKeyboard();
            return Seen::other;
        case XCB_MAPPING_NOTIFY:
            keysymRead_.reset();
            return Seen::other;
        default:
            return Seen::other;
    }
}

xcb_keysym_t X11KeyRepeats::keysym(xcb_keycode_t code) {
    if (!keysymRead_.test(code)) {
        xcb_keysym_t found = 0;
        if (xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, code, 1), nullptr)) {
            if (xcb_get_keyboard_mapping_keysyms_length(reply) > 0)
                found = xcb_get_keyboard_mapping_keysyms(reply)[0];
            std::free(reply);
        }
        keysyms_[code] = found;
        keysymRead_.set(code);
    }
    return keysyms_[code];
}

void X11KeyRepeats::readKeyboard() {
    xcb_query_keymap_reply_t* reply =
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr);
    if (reply == nullptr) return;
    // Only what came up meanwhile is taken: a key still down stays held, and one pressed since
    // is seen as its press comes in.
    for (std::size_t code = 0; code < down_.size(); ++code)
        if ((reply->keys[code / 8] & (1u << (code % 8))) == 0) down_.reset(code);
    std::free(reply);
}

}  // namespace halvex
