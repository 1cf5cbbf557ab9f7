#pragma once

namespace halvex::QueueLabels {

/// The charge engine's serial queue.
inline constexpr char engine[] = "com.halvex.engine";
/// The application model's serial work queue (hardware and daemon I/O).
inline constexpr char model[] = "com.halvex.model";
/// The application model's serial battery-read queue.
inline constexpr char power[] = "com.halvex.power";
/// The daemon's serial accept loop.
inline constexpr char helperAccept[] = "com.halvex.helper.accept";
/// The daemon's concurrent queue that reads and decodes requests.
inline constexpr char helperIO[] = "com.halvex.helper.io";
/// The daemon's serial queue for ping, status and heartbeat.
inline constexpr char helperControl[] = "com.halvex.helper.control";
/// The daemon's serial queue for every state-changing command.
inline constexpr char helperOps[] = "com.halvex.helper.ops";
/// The daemon's serial queue that asks who is at the console.
inline constexpr char helperConsole[] = "com.halvex.helper.console";
/// The energy monitor's serial sampling queue.
inline constexpr char energy[] = "com.halvex.energy";
/// The duty-cycle engine's own thread.
inline constexpr char capEngine[] = "com.halvex.cap-engine";

}  // namespace halvex::QueueLabels
