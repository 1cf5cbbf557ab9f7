/*
 * Turns one command line into either a running simulated laptop or a short exchange with one that
 * is already running. run() picks a handler by the command's name and argument count. The serve
 * command blocks the calling thread until a stop signal arrives, the control commands and status
 * exchange JSON over a control link, and the smc commands go through the HXSMC calls instead.
 * Results go to out_, errors and usage to err_, and the handler's return value becomes the exit
 * status. No link outlives its command: a handler that needs one opens its own.
 */
#include "Machine/MachineCommandLine.h"

#include <pthread.h>
#include <pwd.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "Machine/LaunchCommands.h"
#include "Machine/Machine.h"
#include "Machine/MachineError.h"
#include "Machine/MachineServer.h"
#include "Platform/ByteOrder.h"
#include "Platform/Hex.h"
#include "Platform/ParseNumber.h"
#include "Platform/Simulated/MachineClient.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/NativeLimitWire.h"
#include "SMCCore/smc.h"

namespace halvex {
namespace {

namespace op = machinewire::op;

constexpr const char* usageText =
    "usage: halvex-machine COMMAND\n"
    "  serve [--model NAME] [--speed N]  run the simulated laptop until SIGINT or SIGTERM\n"
    "  plug [WATTS]                      attach the adapter (96 W unless given)\n"
    "  unplug                            detach the adapter\n"
    "  sleep                             put the system to sleep (as closing the lid)\n"
    "  wake                              wake the system\n"
    "  charge N                          set the charge to N percent\n"
    "  temp C                            set the battery and its surroundings to C degrees Celsius\n"
    "  speed N                           run the simulation N times as fast as the clock\n"
    "  model NAME                        become another model\n"
    "  status                            show the laptop's state\n"
    "  smc read KEY                      read an SMC key\n"
    "  smc write KEY HEX                 write an SMC key (root only)\n"
    "  console-user UID [GID]            log UID in at the console (0: nobody; root only); the group\n"
    "                                    is the user's own unless given\n"
    "  pmset-fault none|fail|garbage     make pmset work, fail (status 1) or print garbage\n"
    "  os-version X.Y.Z                  the system version sw_vers reports (15.0.0 at first)\n"
    "  native never-applies on|off       accept native-limit changes without ever applying them\n"
    "  native fail off                   let native-limit changes succeed again\n"
    "  native fail [--reads] [--code N] --text TEXT | --no-description | --no-error\n"
    "                                    fail every native-limit change (and with --reads the\n"
    "                                    limit read) with that error object\n";

/// Bytes an `smc write` accepts on the command line; the SMC itself takes at most 32.
constexpr std::size_t maxWriteBytes = 255;

// Halving the length bounds the input before it is parsed: 510 digits make 255 bytes and pass, 512
// make 256 and are refused. An odd length is rounded down here, so 511 digits still reach
// parseHex(). Empty text is refused up front, so a write carries at least one byte.
std::optional<std::vector<std::uint8_t>> writeBytes(std::string_view text) {
    if (text.empty() || text.size() / 2 > maxWriteBytes) return std::nullopt;
    return parseHex(text);
}

/// The value of a key in its own type, or empty when the type has no plain reading.
std::string decoded(const std::string& type, const std::uint8_t* bytes, std::uint32_t size) {
    // The bytes are taken as little-endian for the numeric types, and the branches below
    // reinterpret this one word. Each of them checks the size first, so a key whose size does not
    // suit its type gets no reading instead of a wrong one.
    const std::uint32_t word = loadLittleEndian(bytes, size);
    char text[64];
    if (type == "flt " && size >= 4) {
        float value;
        // Copies the bit pattern, since a cast would convert the integer's value: the word
        // 0x42280000 has to read as 42.00.
        std::memcpy(&value, &word, sizeof value);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    } else if (type == "si16" && size >= 2) {
        // Narrowing to 16 bits first restores the sign: the bytes fe ff load as 65534 and print as
        // -2.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(word)));
    } else if ((type.starts_with("ui") || type == "hex_") && size >= 1 && size <= 4) {
        std::snprintf(text, sizeof text, "%u", word);
    } else if (type == "ch8*") {
        // Text ends at the first zero byte or at the key's size, whichever comes first, so
        // unterminated data is not overrun. Bytes outside printable ASCII become question marks to
        // keep control characters off the terminal. The quotes make even an empty string a
        // non-empty result, so smcRead() still shows it as a value.
        std::string chars;
        for (std::uint32_t i = 0; i < size && bytes[i] != 0; ++i) {
            chars += (bytes[i] >= 0x20 && bytes[i] < 0x7f) ? static_cast<char>(bytes[i]) : '?';
        }
        return "\"" + chars + "\"";
    } else {
        return {};
    }
    return text;
}

using HandlePointer = std::unique_ptr<HXSMCHandle, decltype(&HXSMC_Close)>;

}  // namespace

// Each branch tests the argument count along with the name, so a known command with too many or
// too few arguments falls through to usage() and status 2. A malformed number is a failure with
// status 1 instead, and nothing is sent in that case.
int MachineCommandLine::run(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const std::string& command = args[0];
    const std::size_t count = args.size();
    if (command == "serve") return serve({args.begin() + 1, args.end()});
    if (command == "status" && count == 1) return status();
    if (command == "unplug" && count == 1) return control({{"op", op::unplug}}, "adapter detached");
    if (command == "sleep" && count == 1) return control({{"op", op::sleep}}, "system asleep");
    if (command == "wake" && count == 1) return control({{"op", op::wake}}, "system awake");
    if (command == "plug" && count <= 2) {
        // Without an argument the request carries no watts at all, which leaves the default to the
        // serving side.
        nlohmann::json request = {{"op", op::plug}};
        if (count == 2) {
            const auto watts = parseNumber<int>(args[1]);
            if (!watts) return fail("invalid adapter watts \"" + args[1] + "\"");
            request["watts"] = *watts;
        }
        return control(request, "adapter attached");
    }
    if (count == 2 && (command == "charge" || command == "temp" || command == "speed")) {
        // The three commands share one parser and accept fractions. Only the syntax is checked
        // here; whether the value is acceptable is for the laptop to answer, and control() reports
        // a refusal.
        const auto value = parseNumber<double>(args[1]);
        if (!value) return fail("invalid number \"" + args[1] + "\"");
        if (command == "charge") return control({{"op", op::charge}, {"percent", *value}}, "charge set");
        if (command == "temp")
            return control({{"op", op::temperature}, {"celsius", *value}}, "temperature set");
        return control({{"op", op::speed}, {"factor", *value}}, "speed set");
    }
    if (command == "model" && count == 2) return control({{"op", op::model}, {"name", args[1]}}, "model set");
    if (command == "smc" && count == 3 && args[1] == "read") return smcRead(args[2]);
    if (command == "smc" && count == 4 && args[1] == "write") return smcWrite(args[2], args[3]);
    if (command == "native" && count >= 3) return native({args.begin() + 1, args.end()});
    if (command == "console-user" && (count == 2 || count == 3))
        return consoleUser({args.begin() + 1, args.end()});
    // Three outcomes are told apart: no request means the words are not a launch command and the
    // tests below go on, a JSON null means usage, and anything else is sent as it is.
    if (const auto request = launchCommandRequest(args)) {
        return request->is_null() ? usage() : control(*request, "done");
    }
    if (command == "os-version" && count == 2) {
        return control({{"op", op::setOSVersion}, {"version", args[1]}}, "system version set");
    }
    if (command == "pmset-fault" && count == 2) {
        return control({{"op", op::pmsetFault}, {"mode", args[1]}}, "pmset fault set");
    }
    return usage();
}

// The group comes from the second argument if given, else from the account found for the user id
// on the system this command runs on. With neither, the user id doubles as the group: 4242 without
// an account is sent as uid 4242, gid 4242.
int MachineCommandLine::consoleUser(const std::vector<std::string>& args) {
    const auto uid = parseNumber<uid_t>(args[0]);
    if (!uid) return fail("invalid user id \"" + args[0] + "\"");
    std::optional<gid_t> gid;
    if (args.size() == 2) {
        gid = parseNumber<gid_t>(args[1]);
        if (!gid) return fail("invalid group id \"" + args[1] + "\"");
    } else if (const passwd* account = ::getpwuid(*uid)) {
        gid = account->pw_gid;
    }
    return control({{"op", machinewire::op::setConsoleUser}, {"uid", *uid}, {"gid", gid.value_or(*uid)}},
                   "console user set");
}

// Each form sends only the knob it changes, neverApplies or fault, and "fail off" sends a null
// fault. For example, "fail --reads --code 5 --text busy" sends reads true and an error encoded
// from 5 and "busy".
int MachineCommandLine::native(const std::vector<std::string>& args) {
    namespace op = machinewire::op;
    if (args[0] == "never-applies" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
        return control({{"op", op::nativeKnobs}, {"neverApplies", args[1] == "on"}}, "native limit knob set");
    }
    if (args[0] != "fail") return usage();
    if (args.size() == 2 && args[1] == "off") {
        return control({{"op", op::nativeKnobs}, {"fault", nullptr}}, "native limit knob set");
    }
    nlohmann::json fault = {{"reads", false}, {"error", nullptr}};
    // Used when --code is absent. With --no-error the code is parsed but goes nowhere, as no error
    // object is built.
    std::int64_t code = 1;
    std::optional<std::optional<std::string>> error;  // absent: no error object
    bool chosen = false;
    // Options may come in any order, but exactly one of --text, --no-description and --no-error
    // must appear; chosen turns a second one into usage. An option that takes a value consumes the
    // next word whatever it looks like, so "--text --reads" makes "--reads" the text.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--reads") {
            fault["reads"] = true;
        } else if (args[i] == "--code" && i + 1 < args.size()) {
            const auto parsed = parseNumber<std::int64_t>(args[++i]);
            if (!parsed) return fail("invalid error code \"" + args[i] + "\"");
            code = *parsed;
        } else if (args[i] == "--text" && i + 1 < args.size() && !chosen) {
            error = std::optional<std::string>(args[++i]);
            chosen = true;
        } else if (args[i] == "--no-description" && !chosen) {
            // An engaged outer optional holding an empty inner one: there is an error object, but
            // it has no description. With --no-error the outer one stays empty and the JSON error
            // remains null.
            error = std::optional<std::string>();
            chosen = true;
        } else if (args[i] == "--no-error" && !chosen) {
            chosen = true;
        } else {
            return usage();
        }
    }
    if (!chosen) return usage();
    if (error) fault["error"] = machinewire::encodeNativeError(code, *error);
    return control({{"op", op::nativeKnobs}, {"fault", fault}}, "native limit knob set");
}

// Status 2 sets a wrongly formed command apart from one that was understood but failed, for which
// fail() returns 1.
int MachineCommandLine::usage() {
    err_ << usageText << launchCommandsUsage;
    return 2;
}

int MachineCommandLine::fail(const std::string& text) {
    err_ << "halvex-machine: " << text << "\n";
    return 1;
}

// Options are read and checked before anything is created, so a bad one leaves no socket behind.
// The signal mask is not restored on return; the stop signals stay blocked in the calling thread.
int MachineCommandLine::serve(const std::vector<std::string>& options) {
    std::string model(Machine::defaultModel);
    double speed = 1;
    // Options come in name and value pairs, so a name at the end without a value is a usage error.
    // When one is repeated, the last value wins.
    for (std::size_t i = 0; i < options.size(); i += 2) {
        if (i + 1 >= options.size()) return usage();
        if (options[i] == "--model") {
            model = options[i + 1];
        } else if (options[i] == "--speed") {
            const auto value = parseNumber<double>(options[i + 1]);
            if (!value) return fail("invalid number \"" + options[i + 1] + "\"");
            speed = *value;
        } else {
            return usage();
        }
    }

    // Blocked before the server starts its threads, so that only sigwait() sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Threads inherit the mask of the thread that creates them. A thread started earlier with
    // these signals unblocked could take one, and its default action would end the process without
    // server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // The machine is declared before the server, which keeps a reference to it, so it is
        // destroyed after the server on both the normal and the exception path.
        Machine machine(SystemClock::shared(), model);
        machine.setSpeed(speed);
        const std::string path = MachineClient::socketPath();
        std::error_code ignored;
        // An error here is not reported on its own: if the directory is really unusable, binding
        // the socket in server.start() fails and the handler below reports that.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        MachineServer server(machine, path);
        server.start();
        // As at boot: the installed launch daemons start with the laptop.
        machine.launch().loadInstalledJobs();
        // The flush matters, because the thread blocks in sigwait() next and a reader on a pipe
        // would otherwise not see the line.
        out_ << "halvex-machine: serving the " << model << " model on " << path << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
        return 0;
    } catch (const MachineError& error) {
        return fail(error.what());
    } catch (const std::system_error& error) {
        return fail(error.what());
    }
}

// Sends one request over a fresh link and turns the reply into output and an exit status. A reply
// without "ok" counts as a refusal, and its error text is shown only when it is a string. An empty
// done text prints nothing on success.
int MachineCommandLine::control(const nlohmann::json& request, const std::string& done) {
    auto link = MachineControl::open();
    if (!link) return fail("no simulated laptop is running at " + MachineClient::socketPath());
    const auto reply = link->request(request);
    if (!reply) return fail("the simulated laptop closed the connection");
    if (!reply->value("ok", false)) {
        const auto error = reply->find("error");
        return fail(error != reply->end() && error->is_string() ? error->get<std::string>()
                                                                : "request refused");
    }
    if (!done.empty()) out_ << done << "\n";
    return 0;
}

int MachineCommandLine::status() {
    auto link = MachineControl::open();
    if (!link) return fail("no simulated laptop is running at " + MachineClient::socketPath());
    const auto reply = link->request({{"op", op::status}});
    // Guards the whole decoding: from_json() throws when a field is missing or has the wrong type,
    // for instance when the serving process reports a different set of fields. That becomes status
    // 1 rather than an uncaught exception.
    try {
        if (!reply || !reply->value("ok", false)) return fail("the simulated laptop gave no status");
        out_ << reply->at("status").get<MachineStatus>().describe();
        return 0;
    } catch (const nlohmann::json::exception&) {
        return fail("the simulated laptop gave an unreadable status");
    }
}

int MachineCommandLine::smcRead(const std::string& key) {
    // The deleter is not run for a null pointer, so a failed open needs no closing, while the
    // later returns close the handle.
    const HandlePointer handle(HXSMC_Open(), &HXSMC_Close);
    if (!handle) return fail("no simulated laptop is running at " + MachineClient::socketPath());
    std::uint8_t bytes[32] = {};
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint8_t attributes = 0;
    const std::int32_t status = HXSMC_ReadKey(handle.get(), HXSMC_FourCC(key.c_str()), bytes, sizeof bytes,
                                              &size, &type, &attributes);
    if (status != 0) return fail("smc read " + key + ": " + HXSMC_ErrorString(status));
    // Four characters and the terminating zero.
    char typeText[5];
    HXSMC_FourCCString(type, typeText);
    char attributeText[8];
    std::snprintf(attributeText, sizeof attributeText, "0x%02x", attributes);
    out_ << key << "  type " << typeText << "  size " << size << "  attributes " << attributeText
         << "  bytes " << hexText({bytes, size});
    // A type without a plain reading gives an empty string, and the line then ends after the raw
    // bytes.
    if (const std::string value = decoded(typeText, bytes, size); !value.empty()) out_ << "  value " << value;
    out_ << "\n";
    return 0;
}

// The hex is checked before the handle is opened, so a typing error is reported even when no
// laptop is running. Whether the length suits the key is not checked here; that shows in the
// status of the write.
int MachineCommandLine::smcWrite(const std::string& key, const std::string& text) {
    const auto bytes = writeBytes(text);
    if (!bytes) return fail("invalid hex bytes \"" + text + "\"");
    const HandlePointer handle(HXSMC_Open(), &HXSMC_Close);
    if (!handle) return fail("no simulated laptop is running at " + MachineClient::socketPath());
    const std::int32_t status = HXSMC_WriteKey(handle.get(), HXSMC_FourCC(key.c_str()), bytes->data(),
                                               static_cast<std::uint32_t>(bytes->size()));
    if (status != 0) return fail("smc write " + key + ": " + HXSMC_ErrorString(status));
    out_ << key << " <- " << hexText(*bytes) << "\n";
    return 0;
}

}  // namespace halvex
