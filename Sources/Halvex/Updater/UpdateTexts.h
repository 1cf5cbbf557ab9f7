/*
 * Holds the sentences `UpdateAnswer` shows when a check for updates fails.
 */
#pragma once

namespace halvex::UpdateTexts {

inline constexpr char offline[] = "Couldn't check for updates because this Mac is offline.";
inline constexpr char timedOut[] = "The update server didn't respond in time.";
inline constexpr char unreachable[] = "Couldn't reach the update server.";
inline constexpr char insecure[] = "Couldn't connect securely to the update server.";
inline constexpr char checkFailed[] = "Couldn't check for updates.";
inline constexpr char unreadable[] = "The update server sent a response Halvex couldn't read.";
// Left open on purpose: `UpdateAnswer::interpret` adds the status and the closing, so 503 ends in
// "(HTTP 503).".
inline constexpr char serverErrorPrefix[] = "The update server returned an error (HTTP ";

}  // namespace halvex::UpdateTexts
