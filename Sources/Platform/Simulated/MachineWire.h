#pragma once

#include <cstddef>
#include <string_view>

// The wire between the simulated laptop (halvex-machine) and the platform layer's
// clients. Every connection starts with one line naming a service; the laptop
// answers "ok" or an error line and then speaks that service's protocol:
//
//   smc      binary, one opened AppleSMC user client per connection; each request
//            is one 80-byte key record, each reply a 4-byte little-endian
//            kern_return code followed by the 80-byte reply record.
//   control  newline-delimited JSON: {"op": ...} -> {"ok": true, ...} or
//            {"ok": false, "error": text}. Power assertions created on a control
//            connection belong to it and go when it closes, as the system drops a
//            process's assertions when the process exits.
//   events   the laptop sends one line, "power-source", after each change of the
//            adapter, of charging or of the level, and "will-sleep" or "did-wake"
//            when the system goes to sleep or wakes; the client sends nothing.
//
// The peer's user id (SO_PEERCRED) is taken per connection.
namespace halvex::machinewire {

/// The laptop's socket, resolved under the root prefix.
inline constexpr std::string_view socketPath = "/var/run/halvex-machine.sock";

inline constexpr std::string_view smcService = "smc";
inline constexpr std::string_view controlService = "control";
inline constexpr std::string_view eventsService = "events";
inline constexpr std::string_view powerSourceEvent = "power-source";
inline constexpr std::string_view willSleepEvent = "will-sleep";
inline constexpr std::string_view didWakeEvent = "did-wake";

/// The laptop's answer to an accepted greeting.
inline constexpr std::string_view greetingAccepted = "ok";

inline constexpr std::size_t maxGreetingLength = 64;
inline constexpr std::size_t maxControlLine = 64 * 1024;
/// kern_return code before the reply record of the smc service.
inline constexpr std::size_t smcReplyHeader = 4;
/// A client gives up on a laptop that does not answer within this time.
inline constexpr double clientTimeoutSeconds = 10.0;

/// Operations of the control service.
namespace op {
inline constexpr std::string_view status = "status";
inline constexpr std::string_view plug = "plug";
inline constexpr std::string_view unplug = "unplug";
inline constexpr std::string_view charge = "charge";
inline constexpr std::string_view temperature = "temp";
inline constexpr std::string_view speed = "speed";
inline constexpr std::string_view model = "model";
/// The system goes to sleep / wakes, as if the lid were closed / opened.
inline constexpr std::string_view sleep = "sleep";
inline constexpr std::string_view wake = "wake";
/// Whether a registry service of the given class exists ("class": name) -> "present".
inline constexpr std::string_view matchService = "match";
/// The properties of the first registry service of a class ("class": name) -> "present",
/// and "properties" (an object) when present.
inline constexpr std::string_view registryProperties = "registry.properties";
/// -> "sleepDisabled", "lowPowerMode" (booleans) and "pmsetFault" ("none", "fail", "garbage").
inline constexpr std::string_view powerSettings = "power.settings";
/// Root only: "setting" ("disablesleep" or "lowpowermode") and "value" (boolean).
inline constexpr std::string_view powerSet = "power.set";
/// Knob: "mode" ("none", "fail", "garbage"), how the pmset stand-in misbehaves.
inline constexpr std::string_view pmsetFault = "pmset.fault";
/// -> "version", the running system's version ("15.0.0").
inline constexpr std::string_view osVersion = "os.version";
/// Root only: "version" (three decimal numbers joined by ".").
inline constexpr std::string_view setOSVersion = "os.setVersion";
/// -> "uid", "gid" of the console user (0 and 0 while nobody is logged in).
inline constexpr std::string_view consoleUser = "console.get";
/// Root only: "uid", "gid".
inline constexpr std::string_view setConsoleUser = "console.set";
/// The peer's own preferences: "domain" and "values" (an object; null removes a key).
inline constexpr std::string_view writePreferences = "prefs.write";
/// "domain" (and "uid", for root only) -> "values".
inline constexpr std::string_view readPreferences = "prefs.read";
/// Posts a Darwin notification: "name".
inline constexpr std::string_view postNotification = "notify.post";
/// "type", "level", "name" -> "code" (kern_return) and "id".
inline constexpr std::string_view createAssertion = "assertion.create";
/// "id" -> "code".
inline constexpr std::string_view releaseAssertion = "assertion.release";

// launchd, Background approval and the administrator prompt.
/// Root only: "path" of a job file in the daemons folder.
inline constexpr std::string_view launchdBootstrap = "launchd.bootstrap";
/// Root only: "label".
inline constexpr std::string_view launchdBootout = "launchd.bootout";
/// "label" -> "description" (text); fails for a job launchd does not know.
inline constexpr std::string_view launchdPrint = "launchd.print";
/// "plist" (a job file's path) -> "status" (loginItemStatusName).
inline constexpr std::string_view approvalStatus = "approval.status";
/// Root only: "label" and "status" (loginItemStatusName).
inline constexpr std::string_view approvalSet = "approval.set";
/// Records that the Login Items settings page was opened -> "count" (so far).
inline constexpr std::string_view openLoginItems = "loginitems.open";
/// Root only: "answer" ("accept", "cancel", "fail") and, for "fail", "text".
inline constexpr std::string_view adminPromptAnswer = "adminprompt.answer";
/// "script" (absolute path), "prompt" -> "status" (exit status) and "errorOutput" (base64).
inline constexpr std::string_view adminPromptRun = "adminprompt.run";

// The smart-charge client's calls. Each answers "result" (a boolean, or the limit as
// an integer for `nativeLimit`) and, for a failed call that came with an error object,
// "error": {"code": n, "description": base64 of its bytes (absent when it has none)}.
inline constexpr std::string_view nativeSupported = "native.supported";
inline constexpr std::string_view nativeEnabled = "native.enabled";
inline constexpr std::string_view nativeLimit = "native.limit";
/// "limit" (integer).
inline constexpr std::string_view nativeSet = "native.set";
inline constexpr std::string_view nativeEnable = "native.enable";
inline constexpr std::string_view nativeDisable = "native.disable";
/// Knobs: "neverApplies" (boolean) and "fault" (null to clear, or {"error": null or an
/// error object, "reads": boolean}); each optional.
inline constexpr std::string_view nativeKnobs = "native.knobs";
}  // namespace op

}  // namespace halvex::machinewire
