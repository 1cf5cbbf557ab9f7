#pragma once

#include <xcb/xcb.h>

#include <array>
#include <bitset>

namespace halvex {

/// The true state of each key of the keyboard as one X client sees it, so that a held key's
/// repeats can be told from a user's own presses, however late the client handles them.
///
/// The server is asked to send a held key as presses alone (XKB's detectable auto-repeat,
/// for this client only): a press of a key already down is a repeat, and a release followed
/// by a press is a real release and a real press, however close together (a switch device or
/// a script may put them in one millisecond). Each event is to be seen as it comes off the
/// connection, before the toolkit handles it.
class X11KeyRepeats {
public:
    /// Asks the server of `connection` (with XKB in use on it) for detectable auto-repeat.
    explicit X11KeyRepeats(xcb_connection_t* connection);

    /// Whether the server sends held keys as presses alone: where it does not, every event
    /// is seen as `other` and the toolkit tells repeats as it can.
    bool detectable() const { return detectable_; }

    enum class Seen { other, press, repeat, release };
    /// Takes in `event` and tells what it was for the keys. A release is told one millisecond
    /// early (see the source) and so changed in place.
    Seen see(xcb_generic_event_t* event);

    /// The keysym `code` gives without modifiers (X's first level of the first group); 0 for none.
    xcb_keysym_t keysym(xcb_keycode_t code);

private:
    /// Lets go of the keys the server does not hold down now: while this client had not the
    /// keyboard, their releases went to another.
    void readKeyboard();

    xcb_connection_t* connection_;
    bool detectable_ = false;
    std::bitset<256> down_;
    /// The keysyms read so far, by key code; dropped when the server changes the keyboard.
    std::array<xcb_keysym_t, 256> keysyms_{};
    std::bitset<256> keysymRead_;
};

}  // namespace halvex
