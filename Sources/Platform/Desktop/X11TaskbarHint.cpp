/*
 * Changes one entry of a window's state list by reading the whole property, editing the copy and
 * writing it back. The helpers each send one request and wait for its answer, so a call here
 * blocks for several round trips to the server. Server errors are discarded: a failed request
 * shows as a null reply, which each helper turns into its own answer (no atom, no list, not
 * mapped, no root).
 */
#include "Platform/Desktop/X11TaskbarHint.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace halvex::X11TaskbarHint {
namespace {

// XCB allocates replies with malloc, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 asks the server to create an atom that does not exist yet, so XCB_ATOM_NONE comes back
    // only when the request itself failed.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

/// The window's states, or none when the property cannot be read.
std::optional<std::vector<xcb_atom_t>> states(xcb_connection_t* connection, xcb_window_t window,
                                              xcb_atom_t state) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A window that never had the property still gets a reply, with another type, and so gives an
    // empty list rather than none.
    if (!reply) return std::nullopt;
    std::vector<xcb_atom_t> atoms;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes are three atoms of four bytes each.
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    return atoms;
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // A window that is mapped under an unmapped ancestor is "unviewable", and counts as mapped
    // here.
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void set(xcb_connection_t* connection, std::uint32_t window, bool skip) {
    if (!connection || !window) return;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> atoms = states(connection, window, state).value_or(std::vector<xcb_atom_t>{});
    // Taken out first in both cases, so that adding the state twice still leaves it in the list
    // once.
    std::erase(atoms, skipTaskbar);
    if (skip) atoms.push_back(skipTaskbar);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    if (isMapped(connection, window)) {
        if (const xcb_window_t root = rootOf(connection, window)) {
            // The zeroed message leaves data32[2] at 0, which says that no second state is to
            // change.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = state;
            message.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
            message.data.data32[1] = skipTaskbar;
            message.data.data32[3] = 1;  // from an application
            // The event goes to the clients that selected these masks on the root window, which is
            // how the window manager gets it.
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        }
    }
    // Requests without a reply stay in XCB's buffer until it is flushed.
    xcb_flush(connection);
}

std::optional<bool> get(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection || !window) return std::nullopt;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto atoms = states(connection, window, state);
    if (!atoms) return std::nullopt;
    return std::find(atoms->begin(), atoms->end(), skipTaskbar) != atoms->end();
}

}  // namespace halvex::X11TaskbarHint
