// An install end to end: the update service offers a build one higher over HTTPS; the
// example program, standing for the running application, downloads it, verifies it,
// swaps it in and ends; the relaunch then starts the new bundle's program.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Halvex/Updater/UpdateBundle.h"
#include "Halvex/Updater/UpdateInfoJson.h"
#include "Halvex/Updater/UpdateVerification.h"
#include "Platform/Archive/ArchiveUnpacker.h"
#include "Platform/Hex.h"
#include "Platform/Subprocess.h"
#include "Platform/Trimmed.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/SpawnedProcess.h"
#include "Support/TestArchive.h"
#include "Support/TextFile.h"
#include "Support/UpdateServiceFixture.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

// `infoExtra` lands right behind the closing quote of the build, so it must be empty or begin with
// a comma. With build 101 and no extra the text ends in `"CFBundleVersion": "101"}`.
std::vector<ArchiveItem> bundleWithProgram(const std::string& build, const std::string& infoExtra,
                                           const std::string& marker) {
    auto items = bundleItems("Halvex.app", "com.halvex.app", build);
    // Items 2 and 4 are picked by position: the bundle's Info.json and its program. A change to
    // the order in `bundleItems` would overwrite the wrong files here.
    items[2].content = R"({"CFBundleIdentifier": "com.halvex.app", "CFBundleShortVersionString": "1.0.0",
        "CFBundleVersion": ")" +
                       build + "\"" + infoExtra + "}";
    // The program notes who started it, from where and as which build.
    items[4].content = "#!/bin/sh\necho \"$$ $0 " + build + "\" > '" + marker + "'\n";
    // The relaunch can start the script only if it is executable. The shell fills in `$$` with its
    // process number and `$0` with the path it was started by; the build is fixed when the bundle
    // is made.
    items[4].mode = 0755;
    return items;
}

// The order of the steps matters: the service's address goes into both the offer and the running
// bundle, so the service starts first, and both must be in place before the installer runs.
TEST(UpdateInstallEndToEnd, AnOfferedBuildIsDownloadedVerifiedSwappedInAndRelaunched) {
    TempRoot root;
    TempDirectory work;
    TempDirectory apps;
    TestCertificates certificates(work.path(), root.path());
    UpdateSigningKeys keys;
    // Both builds write to this one file, so its text tells which of them was started. Until one
    // is, it reads as empty.
    const std::string marker = work.file("relaunched");
    fs::create_directories(work.file("archives"));

    // The new build, packed and signed as the service offers it.
    const auto archive =
        makeArchive(bundleWithProgram("101", "", marker), work.file("archives/Halvex-101.zip"));
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, archive.data(), archive.size());
    // The service is given this path before the file exists, because the offer written to it needs
    // the address known only once the service is up.
    const std::string info = work.file("latest.json");
    RunningUpdateService service(
        certificates, {"--status", "200", "--info", info, "--archives", work.file("archives")}, work.path());
    std::ofstream(info) << R"({"version": "1.0.1", "build": 101, "url": ")" << service.url()
                        << R"(/archives/Halvex-101.zip", "size": )" << archive.size() << R"(, "sha256": ")"
                        << hexText(digest) << R"(", "signature": ")" << keys.sign(archive) << "\"}";

    // The running build trusts the key and asks this service.
    const std::string bundle = apps.file("Halvex.app");
    // The old build carries the same kind of program, so a relaunch of the wrong bundle would show
    // up as build 100 in the marker.
    const auto running =
        makeArchive(bundleWithProgram("100",
                                      R"(, "HXServerURL": ")" + service.url() +
                                          R"(", "HXUpdatePublicKey": ")" + keys.publicKeyBase64() + "\"",
                                      marker),
                    work.file("running.zip"));
    ArchiveUnpacker::unpack(running, apps.path());

    // The argument list begins with the program's own path, as argv does. The root in the
    // environment is the one the certificates were made with.
    SpawnedProcess installer(HALVEX_UPDATE_INSTALL_PROGRAM,
                             {HALVEX_UPDATE_INSTALL_PROGRAM, bundle, work.file("example")},
                             SpawnedProcess::Options{.environment = {"HALVEX_ROOT=" + root.path()}});
    const auto status = installer.reap(60);
    // The status is dereferenced next, so a program that has not ended in time must stop the test
    // here.
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The installer has ended by now, so the swap must already show on disk, whatever the relaunch
    // does.
    EXPECT_NE(readText(bundle + "/Contents/Info.json").find(R"("CFBundleVersion": "101")"),
              std::string::npos);

    // Waits for the relaunch shell, a real process of its own session, to start the program.
    for (int i = 0; i < 400 && readText(marker).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The wait is at most 400 times 25 ms, ten seconds. If it runs out the text is empty and the
    // next expectation fails.
    const std::string started = readText(marker);
    // The marker reads as number, path, build, so this one search proves both that the program ran
    // from the final place and that it was the new one.
    EXPECT_NE(started.find(bundle + "/Contents/MacOS/Halvex 101"), std::string::npos) << started;
    // The first word is the process number. A different one shows that the program was started as
    // a process of its own, not within the installer's.
    EXPECT_NE(started.substr(0, started.find(' ')), std::to_string(installer.pid()));
    EXPECT_EQ(std::distance(fs::directory_iterator(apps.path()), fs::directory_iterator()), 1)
        << "the old bundle or a copy was left beside the new one";
}

// Goes through the tool's three commands in the order a release needs them, then feeds the results
// to the functions that verify, unpack and find an update.
TEST(UpdatePackTool, ItsArchiveAndDescriptionPassVerificationAndHoldTheBundle) {
    TempDirectory work;
    const auto bundleArchive =
        makeArchive(bundleWithProgram("101", "", work.file("unused")), work.file("in.zip"));
    fs::create_directories(work.file("stage"));
    ArchiveUnpacker::unpack(bundleArchive, work.file("stage"));

    // An `EXPECT` is used because gtest's fatal assertions cannot stand in a function that returns
    // a value. The first argument names the command in the message, so the list must not be empty.
    const auto run = [](const std::vector<std::string>& arguments) {
        Subprocess::Options options;
        options.captureOutput = true;
        const auto result = Subprocess::run(HALVEX_UPDATE_PACK_PROGRAM, arguments, options);
        EXPECT_TRUE(result.succeeded()) << arguments.front();
        return result.output;
    };
    // One command gives both halves of the pair: the secret one goes to the file, the public one
    // to the output, whose line end is trimmed off.
    const std::string publicKey(trimmed(run({"keygen", work.file("signing.key")})));
    // Exactly 0600: a signing key that its group or others could read fails this.
    EXPECT_EQ(fs::status(work.file("signing.key")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    run({"pack", work.file("stage/Halvex.app"), work.file("Halvex-101.zip")});
    // The address is just text to be carried into the description; nothing is fetched from it.
    const auto info =
        decodeUpdateInfo(run({"describe", work.file("signing.key"), work.file("Halvex-101.zip"), "1.0.1",
                              "101", "https://127.0.0.1:8443/archives/Halvex-101.zip", "Notes."}));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->build, 101);
    EXPECT_EQ(info->notes, "Notes.");

    // Read back from the disk, so what is verified is the file the tool wrote.
    std::ifstream file(work.file("Halvex-101.zip"), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    // Ties the commands together: the signature was made with the key file, and is tested against
    // the public key that `keygen` printed.
    EXPECT_NO_THROW(verifyUpdate(bytes, *info, publicKey));
    fs::create_directories(work.file("out"));
    ArchiveUnpacker::unpack(bytes, work.file("out"));
    // Build 101 has to equal the offered one and be above the running 100, so the expected path
    // also shows that packing kept the bundle's Info.json.
    EXPECT_EQ(UpdateBundle::find(work.file("out"),
                                 {.identifier = "com.halvex.app", .offeredBuild = 101, .runningBuild = 100}),
              work.file("out/Halvex.app"));
}

}  // namespace
}  // namespace halvex::test
