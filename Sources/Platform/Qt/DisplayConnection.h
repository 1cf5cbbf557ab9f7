#pragma once

namespace halvex::DisplayConnection {

/// What the application sets before it connects to the display (before the application
/// object is made). On X it sends its windows' pixels through the connection, not through
/// shared memory: before painting again where the server may still be reading shared
/// memory, Qt waits for a round trip to the server, and the moving parts of the dashboard
/// repaint the same few pixels many times a second, so every such frame cost a round trip
/// where a copy of those pixels costs less. A setting already in the environment is kept.
void prepare();

}  // namespace halvex::DisplayConnection
