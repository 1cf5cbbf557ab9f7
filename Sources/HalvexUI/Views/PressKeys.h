#pragma once

namespace halvex {

/// The keys that press a control, alike in every window of the application. Return and
/// Space press the focused push button, both as the key goes down, before anything the
/// window does with Return where no button has the keys (a dialog's default button, a
/// window's own Return). A switch or a choice keeps Qt's Space alone. And a key held down
/// is one press (HeldKeys, installed with it): the repeats of a held Return, Enter or Space
/// press, arm and confirm nothing; only a text field still types them.
namespace PressKeys {

/// Installs, once, the application's watch over Return, Enter and Space, and HeldKeys.
void install();

}  // namespace PressKeys
}  // namespace halvex
