/*
 * Exercises the control service's JSON operations for the admin prompt and for launch job
 * approval, and checks which callers get an answer. The fixture lays out a temporary root, uses
 * the root peer to name the console user, and puts one ControlService in front of one Machine;
 * ask() sends a request as a chosen peer. A prompt is accepted when an answer was armed
 * beforehand. The outcome is judged by the reply, by the marker file the script leaves, and by the
 * machine's list of prompts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Machine/AdminPrompt.h"
#include "Machine/ControlService.h"
#include "Machine/LaunchServices.h"
#include "Machine/Machine.h"
#include "Platform/Base64.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using nlohmann::json;

const MachinePeer root{0, 100, 1};
const MachinePeer atConsole{501, 200, 2};
const MachinePeer stranger{502, 300, 3};

class LaunchOperationsTest : public ::testing::Test {
protected:
    // The body runs once the members below are built, so the temporary root is in place when the
    // daemons folder is made. Until console.set is sent, nothing ties atConsole to the console.
    LaunchOperationsTest() {
        std::filesystem::create_directories(LaunchServices::daemonsFolder());
        ask({{"op", "console.set"}, {"uid", atConsole.uid}, {"gid", 20}}, root);
    }

    json ask(const json& request, const MachinePeer& peer) { return control.handle(request, peer); }

    /// Asks for the prompt of a script that leaves `marker` behind when it runs.
    json prompt(const MachinePeer& peer) {
        return ask(
            {{"op", "adminprompt.run"}, {"script", script}, {"prompt", "Halvex wants to make changes."}},
            peer);
    }

    // The reply carries error output in Base64. Text that doesn't decode becomes a readable
    // placeholder, so a comparison fails clearly and no empty result is dereferenced.
    std::string errorOutput(const json& reply) {
        const auto bytes = Base64::decode(reply.value("errorOutput", std::string()));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(not base64)";
    }

    // Declaration order matters from here on. Members are built top down, so the root comes before
    // marker and script, which take their paths from it, and machine before control.
    test::TempRoot rootFolder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Machine machine{clock, Machine::defaultModel};
    ControlService control{machine};
    std::string marker = rootFolder.path() + "/ran";
    std::string script = [this] {
        const std::string path = rootFolder.path() + "/script.sh";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before its path is handed out.
        std::ofstream(path) << "touch '" << marker << "'\n";
        return path;
    }();
};

TEST_F(LaunchOperationsTest, AnArmedPromptIsShownOnlyToTheConsoleUserOrRoot) {
    ASSERT_EQ(ask({{"op", "adminprompt.answer"}, {"answer", "accept"}}, root), json({{"ok", true}}));

    // Another user looping the prompt neither runs the script nor spends the answer.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const json refused = prompt(stranger);
        EXPECT_EQ(refused["status"], 1);
        EXPECT_EQ(errorOutput(refused), AdminPrompt::notAtConsoleText);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(machine.adminPrompt().prompts().empty()) << "no dialog was shown";

    // The answer armed before the refusals is still there, which is what lets this prompt succeed.
    const json accepted = prompt(atConsole);
    EXPECT_EQ(accepted["status"], 0) << errorOutput(accepted);
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);

    // Root's own requests are shown too; one answer, one dialog.
    ask({{"op", "adminprompt.answer"}, {"answer", "accept"}}, root);
    EXPECT_EQ(prompt(root)["status"], 0);
    // Root's prompt used up the second answer, so this one finds none and reads as cancelled, yet
    // it was shown. The three dialogs are the accepted one, root's and this one; the refusals add
    // none.
    EXPECT_EQ(errorOutput(prompt(atConsole)), AdminPrompt::cancelledText);
    EXPECT_EQ(machine.adminPrompt().prompts().size(), 3u);
}

TEST_F(LaunchOperationsTest, ApprovalStatusAnswersOnlyForJobs) {
    const std::string plist = LaunchServices::daemonsFolder() + "/com.halvex.helper.plist";
    std::ofstream(plist) << "<plist/>";
    const std::string secret = rootFolder.path() + "/private/secret.plist";
    std::filesystem::create_directories(rootFolder.path() + "/private");
    std::ofstream(secret) << "root only";

    // Asks as a peer who is neither root nor at the console. Folding a rejected request into
    // "refused" keeps it apart from "notFound", the answer for an acceptable job that has no file.
    const auto status = [&](const std::string& job) {
        const json reply = ask({{"op", "approval.status"}, {"plist", job}}, stranger);
        return reply.value("ok", false) ? reply.value("status", std::string()) : "refused";
    };
    EXPECT_EQ(status(plist), "enabled");
    EXPECT_EQ(status("com.halvex.helper"), "enabled");
    EXPECT_EQ(status("com.example.absent"), "notFound");
    EXPECT_EQ(status(LaunchServices::agentsFolder() + "/com.example.agent.plist"), "notFound");
    // An existing file and an absent one outside the job folders are refused alike, so the reply
    // doesn't tell which exists. In the daemons folder, a climb through .., a subfolder or a path
    // without .plist is refused too, though the bare label is accepted above.
    for (const std::string& probe : {secret, rootFolder.path() + "/private/absent.plist",
                                     LaunchServices::daemonsFolder() + "/../../private/secret.plist",
                                     LaunchServices::daemonsFolder() + "/sub/x.plist",
                                     LaunchServices::daemonsFolder() + "/com.halvex.helper",
                                     std::string("../private/secret"), std::string(".."), std::string()}) {
        EXPECT_EQ(status(probe), "refused") << probe;
    }

    ask({{"op", "approval.set"}, {"label", "com.halvex.helper"}, {"status", "requiresApproval"}}, root);
    // Set by label and seen by path as well, so both forms lead to the same job.
    EXPECT_EQ(status(plist), "requiresApproval");
    EXPECT_EQ(status("com.halvex.helper"), "requiresApproval");
}

}  // namespace
}  // namespace halvex
