#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/AppLocation.h"
#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HelperScriptBundle.h"
#include "Support/AccessList.h"
#include "Support/BundlePlaces.h"
#include "Support/LocalAccounts.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

TEST(HelperInstallerTest, SummarizeKeepsTheFirstMessageWithoutItsNumber) {
    struct Case {
        const char* output;
        const char* summary;
    };
    const Case cases[] = {
        {"0:151: execution error: The helper's copy is missing. (1)\n", "The helper's copy is missing."},
        {"\n\n0:1: execution error: first line (-2700)\nsecond line\n", "first line"},
        {"execution error: Disk full (28)   \n", "Disk full"},
        {"plain failure text\nmore", "plain failure text"},
        {"message (12) in the middle", "message (12) in the middle"},
        {"\n\n\n", "The helper installer failed."},
        {"", "The helper installer failed."},
        {"0:1: execution error:  (5)", "The helper installer failed."},
        {"Execution Error: keeps its prefix (3)", "Execution Error: keeps its prefix"},
    };
    for (const auto& c : cases) EXPECT_EQ(HelperInstaller::summarize(c.output), c.summary) << c.output;
}

TEST(HelperInstallerTest, ManualCommandQuotesThePathForTheShell) {
    HelperScriptBundle plain;
    EXPECT_EQ(HelperInstaller::manualInstallCommand(),
              "sudo /bin/sh '" + plain.script("install-helper") + "'");
}

TEST(HelperInstallerTest, ManualCommandEscapesSingleQuotes) {
    HelperScriptBundle quoted("Bob's Apps");
    const std::string folder = quoted.folder.path();
    EXPECT_EQ(HelperInstaller::manualInstallCommand(),
              "sudo /bin/sh '" + folder + "/Bob'\\''s Apps/Halvex.app/Contents/Resources/install-helper.sh'");
    quoted.removeScript("install-helper");
    EXPECT_EQ(HelperInstaller::manualInstallCommand(), std::nullopt);
}

TEST(HelperInstallerTest, RunScriptHandsThePathToTheAdministratorPromptAsAnArgument) {
    HelperScriptBundle bundle("With spaces and 'quotes'");
    HelperInstaller::runScript("install-helper", "Why we ask.");
    const auto runs = bundle.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].path.ends_with("/usr/bin/osascript"));
    ASSERT_EQ(runs[0].arguments.size(), 4u);
    EXPECT_EQ(runs[0].arguments[0], "-e");
    EXPECT_EQ(runs[0].arguments[1],
              "on run argv\n"
              "    do shell script \"/bin/sh \" & quoted form of (item 1 of argv) with prompt (item 2 of "
              "argv) with "
              "administrator privileges\n"
              "end run");
    EXPECT_EQ(runs[0].arguments[2], bundle.script("install-helper"));
    EXPECT_EQ(runs[0].arguments[3], "Why we ask.");
    EXPECT_EQ(runs[0].captured, Subprocess::Options::Streams::error);
}

// Whoever may change a folder above the bundle could swap the bundle between the shell
// opening its script and the script checking it; folders only the user's own group or
// root's may write stay accepted.
TEST(HelperInstallerTest, ScriptsAreRunAndOfferedOnlyFromFoldersNoOtherUserCanChange) {
    for (const BundlePlace& place : bundlePlaces()) {
        SCOPED_TRACE(place.name);
        HelperScriptBundle bundle;
        ASSERT_TRUE(place.hold(bundle.holder));
        EXPECT_EQ(HelperInstaller::installOffered(), place.offered);
        if (place.offered) {
            EXPECT_EQ(HelperInstaller::untrustedPath(), std::nullopt);
            EXPECT_EQ(HelperInstaller::manualInstallCommand(),
                      "sudo /bin/sh '" + bundle.script("install-helper") + "'");
            HelperInstaller::runScript("install-helper", "p");
            EXPECT_EQ(bundle.promptRuns().size(), 1u);
            continue;
        }
        EXPECT_EQ(HelperInstaller::untrustedPath(), bundle.holder);
        EXPECT_EQ(HelperInstaller::refusalText(), HelperInstaller::moveFirstText);
        EXPECT_EQ(HelperInstaller::manualInstallCommand(), std::nullopt);
        // Removal runs a script of the bundle as root too.
        for (const char* script : {"install-helper", "uninstall-helper"}) {
            try {
                HelperInstaller::runScript(script, "p");
                ADD_FAILURE() << script << " ran";
            } catch (const HelperInstallError& error) {
                EXPECT_EQ(error.kind(), HelperInstallError::Kind::failed);
                EXPECT_STREQ(error.what(), HelperInstaller::moveFirstText);
                EXPECT_EQ(error.detail(), "Another user can change " + bundle.holder + ".");
            }
        }
        EXPECT_TRUE(bundle.runs().empty()) << "no administrator prompt";
    }
    if (::geteuid() != 0) GTEST_SKIP() << placesNeedRoot;
}

// A copy of the bundle can carry folders others may write (as `cp -a` of a tree made with
// umask 0 leaves them): another user replaced install-helper.sh with `mv -f`, and the
// administrator prompt ran theirs as root. Moving the bundle takes the modes along.
TEST(HelperInstallerTest, NoScriptIsRunOrOfferedThatAnotherUserCouldChangeInsideTheBundle) {
    const bool root = ::geteuid() == 0;
    constexpr uid_t other = 65534;
    const auto shared = groupOfAnotherUser(::getuid());
    ASSERT_TRUE(shared) << "no account but root has its own group here";
    struct Case {
        const char* name;
        /// Makes the layout; returns the path named, empty when the install is offered.
        std::function<std::string(const HelperScriptBundle&)> apply;
        bool needsRoot = false;
    };
    const auto resources = [](const HelperScriptBundle& b) { return b.bundle + "/Contents/Resources"; };
    const auto withMode = [](const std::string& path, mode_t mode) {
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::vector<Case> cases = {
        {"Contents/Resources everyone may write",
         [&](const HelperScriptBundle& b) { return withMode(resources(b), 0777); }},
        {"the bundle's own folder everyone may write",
         [&](const HelperScriptBundle& b) { return withMode(b.bundle, 0777); }},
        {"Contents/Resources another user may write by its access list",
         [&](const HelperScriptBundle& b) { return grantWrite(resources(b), other) ? resources(b) : ""; }},
        {"the uninstall script everyone may write",
         [&](const HelperScriptBundle& b) { return withMode(b.script("uninstall-helper"), 0666); }},
        {"the install script of another user's",
         [&](const HelperScriptBundle& b) {
             ::chown(b.script("install-helper").c_str(), other, other);
             return b.script("install-helper");
         },
         true},
        {"Contents a group with another member may write",
         [&](const HelperScriptBundle& b) {
             const std::string contents = b.bundle + "/Contents";
             ::chown(contents.c_str(), ::getuid(), *shared);
             return withMode(contents, 0775);
         },
         true},
        {"Contents/Resources the user's own group may write",
         [&](const HelperScriptBundle& b) {
             withMode(resources(b), 0775);
             return std::string();
         }},
        {"the bundle's own folders", [](const HelperScriptBundle&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        HelperScriptBundle bundle;
        const std::string named = c.apply(bundle);
        if (named.empty()) {
            EXPECT_TRUE(HelperInstaller::installOffered());
            EXPECT_EQ(HelperInstaller::refusalText(), std::nullopt);
            HelperInstaller::runScript("uninstall-helper", "p");
            EXPECT_EQ(bundle.promptRuns().size(), 1u);
            continue;
        }
        EXPECT_FALSE(HelperInstaller::installOffered());
        EXPECT_EQ(HelperInstaller::untrustedPath(), named);
        EXPECT_EQ(HelperInstaller::refusalText(), HelperInstaller::downloadAgainText);
        EXPECT_EQ(HelperInstaller::manualInstallCommand(), std::nullopt);
        const std::string script =
            named.ends_with(".sh") ? named.substr(named.rfind('/') + 1) : "install-helper.sh";
        try {
            HelperInstaller::runScript(script.substr(0, script.size() - 3), "p");
            ADD_FAILURE() << script << " ran";
        } catch (const HelperInstallError& error) {
            EXPECT_EQ(error.kind(), HelperInstallError::Kind::failed);
            EXPECT_STREQ(error.what(), HelperInstaller::downloadAgainText);
            EXPECT_EQ(error.detail(), "Another user can change " + named + ".");
        }
        EXPECT_TRUE(bundle.runs().empty()) << "no administrator prompt";
    }
    if (!root) GTEST_SKIP() << placesNeedRoot;
}

TEST(HelperInstallerTest, RunScriptFailures) {
    using Kind = HelperInstallError::Kind;
    struct Case {
        int status;
        std::string output;
        Kind kind;
        std::string description;
        std::string detail;
    };
    const std::string failure = "0:9: execution error: cp: No space left on device (1)\n";
    const Case cases[] = {
        {1, "0:0: execution error: User canceled. (-128)", Kind::cancelled, "Installation was cancelled.",
         ""},
        {1, "something USER CANCELED something", Kind::cancelled, "Installation was cancelled.", ""},
        {1, "only the number (-128)", Kind::cancelled, "Installation was cancelled.", ""},
        {1, failure, Kind::failed, "cp: No space left on device", failure},
        {2, "\n  \n", Kind::failed, "The helper installer failed.", "\n  \n"},
        {1, std::string("bad \xff\xfe bytes (-128)"), Kind::failed, "The helper installer failed.", ""},
    };
    for (const auto& c : cases) {
        HelperScriptBundle bundle;
        bundle.answer(c.status, c.output);
        try {
            HelperInstaller::runScript("install-helper", "p");
            ADD_FAILURE() << "no error for " << c.output;
        } catch (const HelperInstallError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.output;
            EXPECT_EQ(error.what(), c.description) << c.output;
            EXPECT_EQ(error.detail(), c.detail) << c.output;
        }
    }
}

TEST(HelperInstallerTest, MissingScriptAndUnstartableRunner) {
    HelperScriptBundle bundle;
    bundle.removeScript("uninstall-helper");
    try {
        HelperInstaller::runScript("uninstall-helper", "p");
        ADD_FAILURE();
    } catch (const HelperInstallError& error) {
        EXPECT_EQ(error.kind(), HelperInstallError::Kind::missingResource);
        EXPECT_STREQ(
            error.what(),
            "The app is missing uninstall-helper.sh. Download Halvex again and drag it to Applications.");
    }
    EXPECT_TRUE(bundle.runs().empty());

    bundle.launchFails = true;
    try {
        HelperInstaller::runScript("install-helper", "p");
        ADD_FAILURE();
    } catch (const HelperInstallError& error) {
        EXPECT_EQ(error.kind(), HelperInstallError::Kind::failed);
        EXPECT_STREQ(error.what(), "Could not start the installer: No such file or directory");
        EXPECT_EQ(error.detail(), "");
    }
}

TEST(HelperInstallerTest, DescribeStatusesAndFiles) {
    EXPECT_EQ(HelperInstaller::describe(0), "notRegistered");
    EXPECT_EQ(HelperInstaller::describe(LoginItemStatus::enabled), "enabled");
    EXPECT_EQ(HelperInstaller::describe(LoginItemStatus::requiresApproval),
              "requiresApproval (turned off in Login Items & Extensions)");
    EXPECT_EQ(HelperInstaller::describe(3), "notFound");
    EXPECT_EQ(HelperInstaller::describe(7), "unknown (7)");

    TempDirectory folder;
    EXPECT_EQ(HelperInstaller::describeFile(folder.file("none")), "missing");
    const std::string file = folder.file("job.plist");
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(HelperInstaller::describeFile(file),
              "present, owner uid " + std::to_string(::geteuid()) + ", mode 644");
}

TEST(HelperInstallerTest, CaptureKeepsTheFirstLines) {
    EXPECT_EQ(HelperInstaller::capture("/bin/sh", {"-c", "printf 'a\\nb\\nc\\n'; echo err >&2"}, 2), "a\nb");
    EXPECT_EQ(HelperInstaller::capture("/bin/sh", {"-c", "echo one"}, 5), "one\n");
    EXPECT_EQ(HelperInstaller::capture("/bin/sh", {"-c", "echo oops >&2; exit 3"}, 5), "oops\n");
    EXPECT_EQ(HelperInstaller::capture("/nonexistent/tool", {}, 5),
              "(could not run /nonexistent/tool: No such file or directory)");
}

TEST(HelperInstallerTest, AppLocationFromTheBundlePath) {
    const std::optional<std::string> home = "/Users/ann";
    struct Case {
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"/Applications/Halvex.app", "Applications folder"},
        {"/Users/ann/Applications/Halvex.app", "Applications folder"},
        {"/private/var/folders/x/AppTranslocation/ABC/d/Halvex.app",
         "App Translocation (opened straight from a download)"},
        {"/Volumes/Halvex/Halvex.app", "disk image"},
        {"/Users/ann/Downloads/Halvex.app", "/Users/ann/Downloads"},
        {"/Users/ann/ApplicationsOld/Halvex.app", "/Users/ann/ApplicationsOld"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppLocation::of(c.path, home).reportText(), c.text) << c.path;
}

// The block a support request carries about the installation, whole: every line in its
// place, and the lines that only a present daemon has left out.
TEST(HelperInstallerTest, TheInstallationReportWithTheDaemonMissingAndThenInstalled) {
    TempRoot root;
    HelperScriptBundle bundle;
    const std::string folder = std::filesystem::path(bundle.bundle).parent_path().string();
    const std::string tail =
        "--- launchctl print system/com.halvex.helper ---\n"
        "\n"
        "--- helper log (last 25 lines) ---\n"
        "(no helper log at " +
        root.path() + "/var/log/halvex-helper.log)";
    EXPECT_EQ(HelperInstaller::diagnosticsReport(), "App path: " + bundle.bundle +
                                                        "\n"
                                                        "App location: " +
                                                        folder +
                                                        "\n"
                                                        "Helper binary: missing\n"
                                                        "Helper plist: missing\n"
                                                        "Helper socket: missing\n"
                                                        "Background item status: notFound\n"
                                                        "Probe: no socket\n" +
                                                        tail);

    // The installed daemon beside the bundle's copy: compared, byte for byte.
    const std::string shipped = bundle.bundle + "/Contents/Library/PrivilegedHelperTools/com.halvex.helper";
    const std::string installed = root.path() + "/Library/PrivilegedHelperTools/com.halvex.helper";
    for (const std::string& file : {shipped, installed}) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "daemon 1";
        ::chmod(file.c_str(), 0755);
    }
    const std::string present = "present, owner uid " + std::to_string(::geteuid()) + ", mode 755";
    const std::string binaryLines = "Helper binary: " + present +
                                    "\n"
                                    "Helper plist: missing\n"
                                    "Helper socket: missing\n";
    std::string report = HelperInstaller::diagnosticsReport();
    EXPECT_NE(report.find(binaryLines + "Installed helper matches this app's copy: true\n"
                                        "Background item status: notFound\n"),
              std::string::npos)
        << report;
    std::ofstream(installed) << "daemon 2";
    report = HelperInstaller::diagnosticsReport();
    EXPECT_NE(report.find(binaryLines + "Installed helper matches this app's copy: false\n"),
              std::string::npos)
        << report;
}

}  // namespace
}  // namespace halvex::test
