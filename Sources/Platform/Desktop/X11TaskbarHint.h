#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace halvex {

/// The window manager's skip-taskbar state (_NET_WM_STATE_SKIP_TASKBAR) of one X11
/// window, the stand-in for a Dock icon: a window that carries it is left out of the
/// desktop's taskbar.
namespace X11TaskbarHint {

/// Adds (`skip`) or removes the state, keeping the window's other states. The
/// property is written directly, which is what a window manager reads when it maps
/// the window; a window already mapped also asks the window manager through the
/// root window, as a managed window must.
void set(xcb_connection_t* connection, std::uint32_t window, bool skip);
/// Whether the window's state holds it; none when the state cannot be read.
std::optional<bool> get(xcb_connection_t* connection, std::uint32_t window);

}  // namespace X11TaskbarHint
}  // namespace halvex
