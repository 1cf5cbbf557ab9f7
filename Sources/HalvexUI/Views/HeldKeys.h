#pragma once

class QWidget;

namespace halvex {

/// A key held down is one press, for every control and every window's shortcut: the
/// server's repeats of it reach only a control that types or steps by them. The judgement is
/// made on the X server's own events, before Qt, its shortcuts or its accessibility bridge
/// see them: with a screen reader listening for keys, the bridge holds each key until the
/// reader has answered and hands Qt a copy, too late and too bare for a repeat to be told
/// there. Two presses are two presses however close together. A key held with Control, Alt
/// or Super is a command (a window's shortcut among them): once, wherever the keys are.
namespace HeldKeys {

/// Installs, once, the watch over the X server's key events (nothing off X11).
void install();

/// Whether `receiver`, the widget a held `key` (a Qt::Key) goes to, takes its repeats: a
/// text field types them (a single line takes Return as its confirmation, once), and a
/// control that steps by the arrow and page keys (a slider, a spin box, a list, a menu)
/// steps on. Tab and Escape move and close once.
bool takesRepeats(QWidget& receiver, int key);

}  // namespace HeldKeys
}  // namespace halvex
