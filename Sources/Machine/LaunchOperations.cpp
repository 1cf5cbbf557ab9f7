/*
 * Fills the control table with handlers for launchd jobs, Background approval, the Login Items
 * page and the administrator prompt. They read the request's fields, call the machine's launch or
 * prompt object and pack what it returns. A failed root check, a bad field or an unknown name is
 * thrown as MachineError and becomes a failure reply in the control service. The prompt takes two
 * requests: root stores an answer with one, and a later run uses it up.
 */
#include <optional>
#include <string>

#include "Machine/ControlOperations.h"
#include "Platform/Base64.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex::control {
namespace {

/// Longest prompt text accepted.
constexpr std::size_t maxPromptBytes = 4096;

// Compares against loginItemStatusName, so reading and writing a status share one spelling. A new
// status must be added to this list before it can be set.
LoginItemStatus statusNamed(const std::string& name) {
    for (const auto status : {LoginItemStatus::notRegistered, LoginItemStatus::enabled,
                              LoginItemStatus::requiresApproval, LoginItemStatus::notFound}) {
        if (loginItemStatusName(status) == name) return status;
    }
    throw MachineError("unknown approval status \"" + name + "\"");
}

AdminPrompt::Answer answerNamed(const std::string& name) {
    if (name == "accept") return AdminPrompt::Answer::accept;
    if (name == "cancel") return AdminPrompt::Answer::cancel;
    if (name == "fail") return AdminPrompt::Answer::fail;
    throw MachineError("unknown prompt answer \"" + name + "\" (accept, cancel, fail)");
}

}  // namespace

void addLaunchOperations(Table& table) {
    namespace op = machinewire::op;
    table.emplace(op::launchdBootstrap, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        m.launch().bootstrap(field<std::string>(r, "path"));
        return success();
    });
    table.emplace(op::launchdBootout, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        m.launch().bootout(field<std::string>(r, "label"));
        return success();
    });
    table.emplace(op::launchdPrint, [](Machine& m, const json& r, const MachinePeer&) {
        // Reading a job's description has no root check, unlike loading or removing a job.
        const auto label = field<std::string>(r, "label");
        const auto description = m.launch().describe(label);
        if (!description) return failure("Could not find service \"" + label + "\" in domain for system");
        return success({{"description", *description}});
    });
    table.emplace(op::approvalStatus, [](Machine& m, const json& r, const MachinePeer&) {
        // The status is asked for by "plist", while the setter below goes by "label"; the two
        // fields do not stand in for each other.
        const auto status = m.launch().approvalStatus(field<std::string>(r, "plist"));
        return success({{"status", loginItemStatusName(status)}});
    });
    table.emplace(op::approvalSet, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        // Both fields are read and the status name resolved before setApproval runs, so a bad
        // request changes nothing.
        m.launch().setApproval(field<std::string>(r, "label"), statusNamed(field<std::string>(r, "status")));
        return success();
    });
    table.emplace(op::openLoginItems, [](Machine& m, const json&, const MachinePeer&) {
        // Recorded before the count is read, so the reply includes this opening.
        m.launch().recordLoginItemsOpened();
        return success({{"count", m.launch().loginItemsOpened()}});
    });
    table.emplace(op::adminPromptAnswer, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        // An unknown word throws here, which leaves an answer set earlier in place.
        const auto answer = answerNamed(field<std::string>(r, "answer"));
        std::string text;
        // "text" is required with "fail" and ignored with the other answers.
        if (answer == AdminPrompt::Answer::fail) text = field<std::string>(r, "text");
        m.adminPrompt().answerNext(answer, std::move(text));
        return success();
    });
    table.emplace(op::adminPromptRun, [](Machine& m, const json& r, const MachinePeer& peer) {
        const auto prompt = field<std::string>(r, "prompt");
        // Counts bytes, not characters: 4096 pass and 4097 do not. A prompt refused here is not
        // recorded and uses up no answer.
        if (prompt.size() > maxPromptBytes) throw MachineError("prompt too long");
        // The requester's uid comes from `peer` and not from a request field, and the console user
        // is looked up anew for each run; AdminPrompt::run compares the two.
        const auto outcome = m.adminPrompt().run(peer.uid, m.system().consoleUser().uid,
                                                 field<std::string>(r, "script"), prompt);
        // Base64, since a script's error output need not be text.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(outcome.errorOutput.data());
        // A cancelled or failed dialog still gives an ok reply; the caller has to look at
        // "status", which is 1 in those cases and 0 when the script succeeded.
        return success({{"status", outcome.status},
                        {"errorOutput", Base64::encode({bytes, outcome.errorOutput.size()})}});
    });
}

}  // namespace halvex::control
