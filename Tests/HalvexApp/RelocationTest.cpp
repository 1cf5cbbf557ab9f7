/*
 * Checks how the application sorts the place it runs from, offers to move itself and carries the
 * move out. AppLocation turns a bundle path into a kind, MoveOffer uses that to decide whether to
 * ask and calls the move it was given, and Relocation copies the bundle, clears the old ones away
 * and starts the relaunch. The fixture gives Relocation recording functions instead of real
 * processes, so its tests change only temporary folders. One command test runs the built shell
 * text in a real shell.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Halvex/App/BundleCopy.h"
#include "Halvex/App/MoveOffer.h"
#include "Halvex/App/Relocation.h"
#include "Halvex/HelperSetup/AppLocation.h"
#include "Halvex/HelperSetup/HelperInstallError.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/UserDefaults.h"
#include "Support/PlatformRecorders.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& text, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is closed at the end of this statement. The mode needs its own call afterwards,
    // because a stream creates files without execute bits and under the umask.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission, setuid, setgid and sticky bits: 0100755 becomes 0755.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

/// A small bundle with an executable, a resource, an internal and an outward link.
void makeBundle(const std::string& bundle) {
    writeFile(bundle + "/Contents/MacOS/Halvex", "#!/bin/sh\n", 0755);
    writeFile(bundle + "/Contents/Resources/install-helper.sh", "echo\n", 0644);
    // The first target is relative to the link's own folder, Contents, so it still resolves after
    // the bundle is copied; the second is absolute. A copy has to keep both as links.
    fs::create_symlink("MacOS/Halvex", bundle + "/Contents/Current");
    fs::create_symlink("/etc/passwd", bundle + "/Contents/Outside");
}

TEST(AppLocationTest, LocationOfATableOfPaths) {
    // Redirects the root under which the Applications folder is looked up. The plain path still
    // counts as installed beside the redirected one, but the destination checked at the end lies
    // in the temporary folder.
    TempRoot rootFolder;
    const std::optional<std::string> home = "/home/ann";
    using Kind = AppLocation::Kind;
    struct Case {
        std::string path;
        Kind kind;
        std::string folder;
    };
    // Only the ordinary folder kind reports a folder path. The ApplicationsOld rows need a match
    // on whole path components: a bare prefix test would take /ApplicationsOld for /Applications.
    const Case cases[] = {
        {"/Applications/Halvex.app", Kind::applications, ""},
        {rootFolder.path() + "/Applications/Halvex.app", Kind::applications, ""},
        {"/home/ann/Applications/Halvex.app", Kind::applications, ""},
        {"/home/ann/ApplicationsOld/Halvex.app", Kind::folder, "/home/ann/ApplicationsOld"},
        {"/ApplicationsOld/Halvex.app", Kind::folder, "/ApplicationsOld"},
        {"/private/var/folders/x/AppTranslocation/1234/d/Halvex.app", Kind::translocated, ""},
        {"/Volumes/Halvex/Halvex.app", Kind::diskImage, ""},
        {"/media/ann/USB/Halvex.app", Kind::diskImage, ""},
        {"/run/media/ann/USB/Halvex.app", Kind::diskImage, ""},
        {"/home/ann/Downloads/Halvex.app", Kind::folder, "/home/ann/Downloads"},
    };
    for (const auto& c : cases) {
        const auto location = AppLocation::of(c.path, home);
        EXPECT_EQ(location.kind(), c.kind) << c.path;
        EXPECT_EQ(location.folderPath(), c.folder) << c.path;
    }
    EXPECT_EQ(AppLocation::destination(), rootFolder.path() + "/Applications/Halvex.app");
}

TEST(AppLocationTest, DevelopmentBuilds) {
    struct Case {
        const char* path;
        std::optional<std::string> skip;
        bool development;
    };
    // A .build or dist folder marks a development build, but only as a whole component, so
    // distribution does not match. In an ordinary folder the value 1 marks one as well, while 0
    // does not.
    const Case cases[] = {
        {"/home/ann/src/.build/Halvex.app", std::nullopt, true},
        {"/home/ann/src/dist/Halvex.app", std::nullopt, true},
        {"/home/ann/src/distribution/Halvex.app", std::nullopt, false},
        {"/home/ann/Downloads/Halvex.app", "1", true},
        {"/home/ann/Downloads/Halvex.app", "0", false},
        {"/home/ann/Downloads/Halvex.app", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLocation::isDevelopmentBuild(c.path, c.skip), c.development) << c.path;
}

SubprocessResult launchedResult() {
    SubprocessResult result;
    result.launched = true;
    return result;
}

class RelocationTest : public ::testing::Test {
protected:
    RelocationTest() { fs::create_directories(applications); }

    // Builds a new object on each call, but its functions capture the fixture, so the records add
    // up over calls and a changed toolResult or applicationsWritable takes effect at the next one.
    // Folders other than applications report write access whatever the flag says.
    Relocation relocation() {
        return Relocation(
            [this](const std::string& path, const std::vector<std::string>& args,
                   const Subprocess::Options&) {
                tools.push_back(path);
                toolArgs.push_back(args);
                return toolResult;
            },
            [this](const std::string& path, const std::vector<std::string>& args) {
                started.push_back(path);
                startedArgs = args;
                return 0;
            },
            [this](const std::string& folder) { return folder != applications || applicationsWritable; });
    }

    // Members are initialised in this order and later ones are built from earlier ones: data and
    // source need home, applications needs root, destination needs applications. Destruction runs
    // in reverse, so data ends before the folder it points into.
    TempDirectory home;
    // The desktop trash lies under XDG_DATA_HOME, so trashed bundles land in the temporary home
    // and not in the user's own trash.
    ScopedEnvironment data{"XDG_DATA_HOME", (home.path() + "/data").c_str()};
    TempDirectory root;
    std::string applications = root.file("Applications");
    std::string destination = applications + "/Halvex.app";
    std::string source = home.file("Downloads/Halvex.app");
    std::vector<std::string> tools;
    std::vector<std::vector<std::string>> toolArgs;
    SubprocessResult toolResult = launchedResult();
    std::vector<std::string> started;
    std::vector<std::string> startedArgs;
    bool applicationsWritable = true;
};

TEST_F(RelocationTest, CopiesKeepingModesAndLinksTrashesTheOldCopyAndTheSourceThenRelaunches) {
    makeBundle(source);
    writeFile(destination + "/Contents/MacOS/Halvex", "old\n", 0755);
    relocation().moveAndRelaunch({source, destination, AppLocation::of(source, home.path()), 4242});

    EXPECT_EQ(readFile(destination + "/Contents/MacOS/Halvex"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(destination + "/Contents/MacOS/Halvex"), 0755u);
    EXPECT_EQ(modeOf(destination + "/Contents/Resources/install-helper.sh"), 0644u);
    EXPECT_EQ(fs::read_symlink(destination + "/Contents/Current"), "MacOS/Halvex");
    EXPECT_EQ(fs::read_symlink(destination + "/Contents/Outside"), "/etc/passwd");
    EXPECT_FALSE(fs::exists(Relocation::partialPath(destination, 4242)));
    // The older copy and the download went to the trash, with their records.
    const std::string trash = Trash::folder();
    EXPECT_EQ(readFile(trash + "/files/Halvex.app/Contents/MacOS/Halvex"), "old\n");
    // The old copy is trashed first and takes the plain name; the source has the same file name
    // and becomes Halvex.app.2. The resource file tells them apart, since the old copy had none.
    EXPECT_TRUE(fs::exists(trash + "/files/Halvex.app.2/Contents/Resources/install-helper.sh"));
    EXPECT_NE(readFile(trash + "/info/Halvex.app.2.trashinfo").find("Path=" + source + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(tools.empty());
    EXPECT_EQ(started, std::vector<std::string>{"/bin/sh"});
    // After sh -c and its script, the next argument becomes $0 and the one after it $1, so
    // relaunch is only a name and the destination is the script's first parameter.
    EXPECT_EQ(startedArgs,
              (std::vector<std::string>{"-c", Relocation::relaunchScript(4242), "relaunch", destination}));
}

TEST_F(RelocationTest, AFailedCopyLeavesTheOldCopyAndNoPartialBundle) {
    // A named pipe in the bundle makes the copy throw. Until the copy is complete, neither the
    // installed bundle nor the source may be touched and nothing may be started, so a failed move
    // can be tried again.
    makeBundle(source);
    ::mkfifo((source + "/Contents/pipe").c_str(), 0600);
    writeFile(destination + "/Contents/MacOS/Halvex", "old\n", 0755);
    EXPECT_THROW(relocation().moveAndRelaunch({source, destination, AppLocation::of(source, home.path()), 7}),
                 std::system_error);
    EXPECT_EQ(readFile(destination + "/Contents/MacOS/Halvex"), "old\n");
    EXPECT_FALSE(fs::exists(Relocation::partialPath(destination, 7)));
    EXPECT_TRUE(fs::exists(source + "/Contents/MacOS/Halvex"));
    EXPECT_TRUE(started.empty());
}

TEST_F(RelocationTest, WithoutWriteAccessTheCopyRunsBehindTheAdministratorPrompt) {
    makeBundle(source);
    applicationsWritable = false;
    const auto location = AppLocation::of(source, home.path());
    relocation().moveAndRelaunch({source, destination, location, 99});
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_TRUE(tools[0].ends_with("/usr/bin/osascript"));
    EXPECT_EQ(toolArgs[0], Relocation::adminArguments(Relocation::adminCommand(source, destination, 99)));
    EXPECT_EQ(started.size(), 1u);

    // The same move again, now with a tool that fails. The message for the user is fixed, while
    // the tool's output goes into the error's detail without its outer spaces and newline.
    toolResult.exitStatus = 1;
    toolResult.output = "  execution error: User canceled. (-128)\n";
    try {
        relocation().moveAndRelaunch({source, destination, location, 99});
        ADD_FAILURE() << "no error";
    } catch (const HelperInstallError& error) {
        EXPECT_STREQ(error.what(),
                     "Could not move Halvex to Applications. Drag it there from Finder instead.");
        EXPECT_EQ(error.detail(), "execution error: User canceled. (-128)");
    }
}

TEST(RelocationCommandTest, QuotesSurviveTheAdministratorCommand) {
    // A single quote cannot stand inside single quotes in the shell, so the text closes the quote,
    // adds an escaped one and opens the next.
    EXPECT_EQ(Relocation::shellQuoted("/Users/o'neil/Halvex.app"), "'/Users/o'\\''neil/Halvex.app'");
    const std::string command =
        Relocation::adminCommand("/tmp/it's here/Halvex.app", "/Applications/Halvex.app", 5);
    // The installed bundle is removed only once the full copy exists beside it, which leaves just
    // a rename within one folder. && and || have equal rank in the shell and group from the left,
    // so a failure at any step reaches the last block, which deletes the partial copy and exits
    // with 1. The -T keeps mv from placing the bundle inside a folder that is still at the
    // destination.
    EXPECT_EQ(
        command,
        "/bin/rm -rf '/Applications/.Halvex.app.partial-5' && /bin/cp -a '/tmp/it'\\''s here/Halvex.app' "
        "'/Applications/.Halvex.app.partial-5' && /bin/rm -rf '/Applications/Halvex.app' && /bin/mv -T "
        "'/Applications/.Halvex.app.partial-5' '/Applications/Halvex.app' || { /bin/rm -rf "
        "'/Applications/.Halvex.app.partial-5'; exit 1; }");
    // The command travels as an argument to the run handler and is not pasted into the AppleScript
    // text, so it needs no second layer of quoting.
    EXPECT_EQ(Relocation::adminArguments("CMD"),
              (std::vector<std::string>{"-e", "on run argv", "-e",
                                        "do shell script (item 1 of argv) with administrator privileges",
                                        "-e", "end run", "CMD"}));
}

TEST(RelocationCommandTest, TheShellRunsTheQuotedCommandAndTheRelaunchScriptAsWritten) {
    TempDirectory folder;
    const std::string source = folder.file("it's a \"bundle\"/Halvex.app");
    const std::string destination = folder.file("Apps/Halvex.app");
    makeBundle(source);
    writeFile(destination + "/Contents/MacOS/Halvex", "old\n", 0755);
    const auto result = Subprocess::run("/bin/sh", {"-c", Relocation::adminCommand(source, destination, 3)});
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(readFile(destination + "/Contents/MacOS/Halvex"), "#!/bin/sh\n");
    EXPECT_EQ(fs::read_symlink(destination + "/Contents/Outside"), "/etc/passwd");
    EXPECT_EQ(modeOf(destination + "/Contents/MacOS/Halvex"), 0755u);

    // The relaunch waits for a process that is gone and then starts the bundle's program.
    writeFile(destination + "/Contents/MacOS/Halvex", "#!/bin/sh\necho relaunched > \"$0.ran\"\n", 0755);
    // The number is above the largest process id Linux hands out, so the wait finds no such
    // process. In the program $0 is its own path, so its proof lands beside it as Halvex.ran,
    // which is read as soon as the shell returns.
    const auto relaunch =
        Subprocess::run("/bin/sh", {"-c", Relocation::relaunchScript(999999999), "relaunch", destination});
    EXPECT_TRUE(relaunch.succeeded());
    EXPECT_EQ(readFile(destination + "/Contents/MacOS/Halvex.ran"), "relaunched\n");
}

/// One offer run to its answer; what `done` said, or nothing while the alert is open.
std::optional<bool> offerOnce(const AppLocation& location, bool developmentBuild, UserDefaults& defaults,
                              ScriptedAlertPresenter& alerts, MoveOffer::Move move) {
    // The callback writes to this local through a reference, so the helper suits alerts that are
    // answered before offer returns. Where an answer is held back, the test calls MoveOffer::offer
    // itself with a variable that lives on.
    std::optional<bool> relocating;
    MoveOffer::offer(location, developmentBuild, defaults, alerts, std::move(move),
                     [&relocating](bool moving) { relocating = moving; });
    return relocating;
}

TEST(MoveOfferTest, WhoIsAskedAndWhatTheAnswersDo) {
    TempDirectory folder;
    UserDefaults defaults(folder.path());
    const auto inFolder = AppLocation::of("/home/ann/Downloads/Halvex.app", "/home/ann");
    const auto onImage = AppLocation::of("/media/ann/x/Halvex.app", "/home/ann");
    const auto installed = AppLocation::of("/home/ann/Applications/Halvex.app", "/home/ann");
    ScriptedAlertPresenter alerts;
    int moves = 0;
    // Reports its end at once: an empty optional means success, a string is the error to show.
    const auto move = [&moves](auto finished) {
        ++moves;
        finished(std::nullopt);
    };

    // An installed copy and a development build are turned away without an alert; false tells the
    // caller that no move is under way.
    EXPECT_EQ(offerOnce(installed, false, defaults, alerts, move), false);
    EXPECT_EQ(offerOnce(inFolder, true, defaults, alerts, move), false);
    EXPECT_TRUE(alerts.shown.empty());

    // Nothing goes on while the alert is open; then "Not Now" with the box ticked.
    alerts.holdAnswers = true;
    std::optional<bool> relocating;
    MoveOffer::offer(inFolder, false, defaults, alerts, move,
                     [&relocating](bool moving) { relocating = moving; });
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.back(),
              (Alert{"Move Halvex to Applications?",
                     "Halvex works best from the Applications folder, where it can update itself.",
                     {"Move to Applications", "Not Now"},
                     "Don't ask again"}));
    EXPECT_EQ(relocating, std::nullopt);
    alerts.answer(AlertAnswer{1, true});
    EXPECT_EQ(relocating, false);
    EXPECT_EQ(defaults.boolValue("HXSuppressMoveToApplications"), true);
    alerts.holdAnswers = false;

    // Suppressed for an ordinary folder, never for a download.
    alerts.shown.clear();
    EXPECT_EQ(offerOnce(inFolder, false, defaults, alerts, move), false);
    EXPECT_TRUE(alerts.shown.empty());
    // Index 0 presses the first button. The alert for a disk image has an empty checkbox text,
    // unlike the one for a folder.
    alerts.answers = {0};
    EXPECT_EQ(offerOnce(onImage, false, defaults, alerts, move), true);
    EXPECT_EQ(
        alerts.shown.back(),
        (Alert{"Move Halvex to Applications?",
               "Halvex is running straight from the download. Move it to Applications so it can install its "
               "helper and update itself.",
               {"Move to Applications", "Not Now"},
               ""}));
    // One move for the one accepted offer, and one activation for each of the two alerts so far;
    // the silent decisions add to neither.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(alerts.activations, 2);

    // A failed move is shown, and the launch goes on once it was seen.
    alerts.holdAnswers = true;
    alerts.shown.clear();
    relocating.reset();
    // Keeping the completion function instead of calling it holds the move open, so the state in
    // between can be checked before the test ends it with an error.
    std::function<void(std::optional<std::string>)> finishMove;
    MoveOffer::offer(
        onImage, false, defaults, alerts, [&finishMove](auto finished) { finishMove = std::move(finished); },
        [&relocating](bool moving) { relocating = moving; });
    alerts.answer(AlertAnswer{0, false});
    // Nothing goes on while the move runs.
    ASSERT_TRUE(finishMove);
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(relocating, std::nullopt);
    finishMove("Could not move Halvex to Applications. Drag it there from Finder instead.");
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown.back(),
              (Alert{"Halvex couldn't move itself",
                     "Could not move Halvex to Applications. Drag it there from Finder instead.",
                     {"OK"},
                     ""}));
    EXPECT_EQ(relocating, std::nullopt);
    alerts.answer(AlertAnswer{0, false});
    EXPECT_EQ(relocating, false);
}

}  // namespace
}  // namespace halvex::test
