/*
 * Checks that the taskbar hint can be switched on and off in a window's _NET_WM_STATE list without
 * disturbing the other atoms there. A small xcb client creates the windows, seeds that property
 * and reads it back, so the outcome is judged from what the X server holds as well as from the
 * hint's own getter. The hint code shares the client's connection, and the server handles one
 * connection's requests in order, so a read sees the changes sent before it.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Desktop/X11TaskbarHint.h"
#include "Support/DisplayRequired.h"
#include "Support/PrivateDisplay.h"

namespace halvex::test {
namespace {

/// A client of the private display with windows of its own.
class X11Client {
public:
    explicit X11Client(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~X11Client() { xcb_disconnect(connection_); }

    xcb_connection_t* connection() const { return connection_; }

    // The caller gets the id without waiting for a reply; the flush pushes out the requests xcb
    // has buffered.
    xcb_window_t window(bool mapped) {
        const xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (mapped) xcb_map_window(connection_, id);
        xcb_flush(connection_);
        return id;
    }

    // The 0 passed for only_if_exists makes the server create a name it doesn't know yet.
    // XCB_ATOM_NONE therefore means the request failed.
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    void setStates(xcb_window_t window, const std::vector<xcb_atom_t>& states) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(states.size()), states.data());
        xcb_flush(connection_);
    }

    // Reads at most 64 atoms, as the length is given in 32-bit units. A window without the
    // property replies with format 0 and yields an empty list.
    std::vector<xcb_atom_t> states(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
        std::vector<xcb_atom_t> atoms;
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: two atoms take 8, and 8 / 4 gives 2.
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return atoms;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

TEST(X11TaskbarHintTest, TheHintIsAddedAndRemovedOnWindowsShownOrNotKeepingTheirOtherStates) {
    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    // Declared after the display, so it is destroyed first and disconnects before the display goes
    // away.
    X11Client client(display.name());
    const xcb_atom_t above = client.atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t skip = client.atom("_NET_WM_STATE_SKIP_TASKBAR");
    for (const bool mapped : {false, true}) {
        const xcb_window_t window = client.window(mapped);
        EXPECT_EQ(X11TaskbarHint::get(client.connection(), window), false) << "no state yet";
        client.setStates(window, {above});
        X11TaskbarHint::set(client.connection(), window, true);
        EXPECT_EQ(X11TaskbarHint::get(client.connection(), window), true) << mapped;
        // The order matters in this comparison: the hint has to follow the state already there.
        EXPECT_EQ(client.states(window), (std::vector<xcb_atom_t>{above, skip}));
        X11TaskbarHint::set(client.connection(), window, true);
        EXPECT_EQ(client.states(window).size(), 2u) << "never twice";
        X11TaskbarHint::set(client.connection(), window, false);
        EXPECT_EQ(X11TaskbarHint::get(client.connection(), window), false) << mapped;
        EXPECT_EQ(client.states(window), std::vector<xcb_atom_t>{above});
    }
    // Without a connection the answer is unknown, which is distinct from the false of a window
    // with no state.
    EXPECT_EQ(X11TaskbarHint::get(nullptr, 1), std::nullopt);
}

}  // namespace
}  // namespace halvex::test
