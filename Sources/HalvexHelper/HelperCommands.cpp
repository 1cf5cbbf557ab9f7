/*
 * Turns a request into a reply: process() calls perform(), which checks the arguments, acts
 * through the objects in the context and fills in a success reply. Failed checks and failed
 * actions are reported by throwing, and process() alone turns an exception into a failure reply,
 * so the steps in between need no error returns. The order inside a command therefore matters:
 * whatever follows a throwing step is skipped.
 */
#include "HalvexHelper/HelperCommands.h"

#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/MCL/MCLError.h"
#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/HelperWriteRules.h"
#include "HalvexHelper/LogText.h"

namespace halvex {
namespace {

HelperReply success() {
    return HelperReply{{}, true};
}

HelperReply successWithFlag(bool flag) {
    HelperReply reply = success();
    reply.boolValue = flag;
    return reply;
}

bool requireFlag(const HelperRequest& request, const char* missingText) {
    // An absent flag is refused rather than read as false, because false is an order of its own,
    // for instance to restore the adapter.
    if (!request.flag) throw HelperFailure(missingText);
    return *request.flag;
}

/// The text a failed command replies with: each error type's own user text.
std::string failureText(const std::exception& error) {
    // The specific types are tried first, since each keeps its user text in its own accessor;
    // what() serves the remaining exceptions.
    if (const auto* failure = dynamic_cast<const HelperFailure*>(&error)) return failure->message();
    if (const auto* native = dynamic_cast<const MCLError*>(&error)) return native->message();
    if (const auto* smc = dynamic_cast<const SMCError*>(&error)) return smc->description();
    return error.what();
}

}  // namespace

HelperCommands::HelperCommands(Context context) : context_(std::move(context)) {}

bool HelperCommands::isControlCommand(HelperCommand command) {
    return command == HelperCommand::ping || command == HelperCommand::status ||
           command == HelperCommand::heartbeat;
}

HelperReply HelperCommands::process(const HelperRequest& request) {
    HelperReply reply;
    try {
        reply = perform(request);
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        // The text may echo what the client sent (a key): escaped and cut before it is logged.
        HXLog::file("request " + std::string(wireName(request.command)) +
                    " failed: " + LogText::sanitized(text));
        // The client gets the text as it is; only the log line is escaped and cut.
        reply = HelperReply{{}, false, text};
    }
    // Set here for success and failure alike, since neither path fills in the id.
    reply.id = request.id;
    return reply;
}

HelperReply HelperCommands::perform(const HelperRequest& request) {
    switch (request.command) {
        case HelperCommand::ping:
        case HelperCommand::heartbeat:
            return success();
        case HelperCommand::status: {
            HelperReply reply = success();
            reply.status = context_.currentStatus();
            return reply;
        }
        case HelperCommand::smcRead:
            return smcRead(request);
        case HelperCommand::smcWrite:
            return smcWrite(request);
        case HelperCommand::nativeSet: {
            // Checked before the cast to int and before the limit is touched: 20 and 100 pass, 19
            // and 101 are refused, and so is a missing value.
            if (!request.value || *request.value < 20 || *request.value > 100) {
                throw HelperFailure("native limit must be between 20 and 100");
            }
            const int percent = static_cast<int>(*request.value);
            context_.nativeLimit.set(percent);
            HelperReply reply = success();
            reply.intValue = percent;
            return reply;
        }
        case HelperCommand::nativeEnable:
            context_.nativeLimit.enable();
            return success();
        case HelperCommand::nativeDisable:
        case HelperCommand::nativeClear:
            context_.nativeLimit.clear();
            return success();
        case HelperCommand::adapterCut: {
            const bool cut = requireFlag(request, "missing adapter-cut flag");
            context_.adapterCut.setAdapterCut(cut);
            // Reached only when setAdapterCut() returned, so a cut that the adapter check rejected
            // is answered as a failure and not with this flag.
            return successWithFlag(cut);
        }
        case HelperCommand::sleepDisabled: {
            const bool disabled = requireFlag(request, "missing sleep flag");
            context_.sleep.setSleepDisabled(disabled);
            return successWithFlag(disabled);
        }
        case HelperCommand::magsafeLED:
            return magSafeLED(request);
        case HelperCommand::lowPowerMode: {
            const bool on = requireFlag(request, "missing low power flag");
            // With -a, pmset applies the setting to all power sources, not only the one in use.
            context_.sleep.runPmset({"-a", "lowpowermode", on ? "1" : "0"});
            HXLog::file(std::string("low power mode: ") + (on ? "true" : "false"));
            return successWithFlag(on);
        }
        case HelperCommand::shutdown:
            // Only schedules the shutdown, so the success reply can still be returned to the
            // caller.
            context_.scheduleShutdown();
            return success();
    }
    // Reached when the command matches none of the cases above.
    throw HelperFailure("invalid request");
}

std::shared_ptr<SMCConnection> HelperCommands::requireSMC() {
    auto smc = context_.smc.get();
    if (!smc) throw HelperFailure("SMC unavailable");
    return smc;
}

HelperReply HelperCommands::smcRead(const HelperRequest& request) {
    const auto& readable = HelperWriteRules::readableKeys();
    // Tested before the SMC is asked for, so an unlisted or missing key gets this error even when
    // there is no SMC.
    if (!request.key || readable.find(*request.key) == readable.end())
        throw HelperFailure("key is not readable");
    const SMCValue value = requireSMC()->read(*request.key, false);
    HelperReply reply = success();
    reply.bytes = value.bytes;
    reply.intValue = value.size;
    reply.stringValue = value.type;
    return reply;
}

HelperReply HelperCommands::smcWrite(const HelperRequest& request) {
    if (!request.key || !request.bytes) throw HelperFailure("missing key or bytes");
    const auto smc = requireSMC();
    // Throws for a write that the rules refuse, before anything reaches the SMC.
    HelperWriteRules::validateWrite(*request.key, *request.bytes);
    smc->write(*request.key, *request.bytes);
    // Noted only after the write went through, so a refused one leaves the record of held cuts
    // unchanged. Without this step a cut made by a raw key write would not be known to isHeld().
    context_.adapterCut.noteWrite(*request.key, *request.bytes);
    return success();
}

HelperReply HelperCommands::magSafeLED(const HelperRequest& request) {
    if (!request.value || *request.value < 0 || *request.value > 3) throw HelperFailure("invalid LED mode");
    const auto smc = requireSMC();
    // ACLC wins when both keys exist, CHWA is the fallback, and null means that neither is there.
    const char* key = smc->exists("ACLC") ? "ACLC" : smc->exists("CHWA") ? "CHWA" : nullptr;
    if (key == nullptr) throw HelperFailure("This Mac has no controllable MagSafe LED");
    smc->writeUInt8(key, static_cast<std::uint8_t>(*request.value));
    return success();
}

}  // namespace halvex
