// The install pipeline's failure table and its success, each leaving the running
// bundle whole unless the replacement itself succeeded.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "Halvex/Updater/UpdateError.h"
#include "Halvex/Updater/UpdatePipeline.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Hex.h"
#include "Support/App/ScriptedBundleInfo.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/ScriptedHttpClient.h"
#include "Support/TempDirectory.h"
#include "Support/TestArchive.h"
#include "Support/TextFile.h"
#include "Support/ZipBytes.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// The system's file operations, with the folder's writability and the swap scripted.
class ScriptedFileOperations final : public BundleFileOperations {
public:
    // The flag can only take the right to write away; a folder the system refuses stays refused.
    bool isWritable(const std::string& folder) override { return writable && system_->isWritable(folder); }
    void moveTree(const std::string& source, const std::string& destination) override {
        system_->moveTree(source, destination);
    }
    void exchange(const std::string& first, const std::string& second) override {
        // Thrown before the system is asked, so both bundles are still where they were, as after a
        // refusal by the system itself.
        if (refuseExchange) throw std::system_error(EPERM, std::generic_category(), "exchange");
        system_->exchange(first, second);
    }
    void removeTree(const std::string& path) override { system_->removeTree(path); }

    bool writable = true;
    bool refuseExchange = false;

private:
    // Held by a shared pointer, so the test can assign a fresh object over this one between cases
    // while the pipeline's pointer to it stays the same.
    std::shared_ptr<BundleFileOperations> system_ = BundleFileOperations::system();
};

// A test makes an archive, has `describe` turn it into an offer, changes what it likes and calls
// `install`. That builds a pipeline, answers its request from the script and drains the main queue
// until the attempt ends. Files are real, in temporary folders; the network, the relaunch and the
// end of the application are recorded instead of done.
class UpdatePipelineTest : public ::testing::Test {
public:  // the table's cases change the fixture
    // The build and identifier stand twice: in the file, which is compared later to see whether
    // the bundle was changed, and in `info`, which the pipeline reads. Only `info` holds the
    // public key.
    UpdatePipelineTest() {
        fs::create_directories(bundle + "/Contents/MacOS");
        std::ofstream(bundle + "/Contents/Info.json") << runningInfo;
        std::ofstream(bundle + "/Contents/MacOS/Halvex") << "#!/bin/sh\n";
        fs::permissions(bundle + "/Contents/MacOS/Halvex", fs::perms(0755));
        info["CFBundleIdentifier"] = "com.halvex.app";
        info["CFBundleVersion"] = "100";
        info["HXUpdatePublicKey"] = keys.publicKeyBase64();
    }

    // Built from the fixture as it stands at the call, so a test has to change `info`, `bounds`,
    // `http` or `mainQueue` before it.
    std::shared_ptr<UpdatePipeline> pipeline() {
        return std::make_shared<UpdatePipeline>(UpdatePipeline::Collaborators{
            .mainQueue = mainQueue,
            .http = http,
            .bundleInfo = scriptedBundleInfo(info),
            .bundlePath = bundle,
            .workFolder = work.file("Updates"),
            .files = files,
            .reveal = [this](const std::string& path) { revealed.push_back(path); },
            .relaunch =
                [this](const std::string& path) {
                    // Notes the path and starts nothing, so a successful install leaves the test
                    // process alone.
                    relaunched.push_back(path);
                    return 0;
                },
            .terminate = [this] { ++terminations; },
            .worker = nullptr,
            .unpackBounds = bounds,
            .log = [this](const std::string& line) { logged.push_back(line); },
        });
    }

    /// The offer of `archive` as the service would describe it, signed by the test key.
    UpdateInfo describe(const std::vector<std::uint8_t>& archive, std::int64_t build = 101) const {
        std::uint8_t digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, archive.data(), archive.size());
        // Size, digest and signature all come from the bytes passed in. Changing the archive
        // before this call gives a well signed odd archive; changing it afterwards gives one that
        // fails verification.
        return UpdateInfo{.version = "2.0.0",
                          .build = build,
                          .url = "https://updates.test/a.zip",
                          .size = static_cast<std::int64_t>(archive.size()),
                          .sha256 = hexText(digest),
                          .signature = keys.sign(archive)};
    }
    std::vector<std::uint8_t> archiveOf(const std::vector<ArchiveItem>& items) {
        // The counter is raised first, so the files are scratch-1.zip, scratch-2.zip and so on,
        // and no archive is written over an earlier one of the same test.
        return makeArchive(items, work.file("scratch-" + std::to_string(++scratch_) + ".zip"));
    }
    std::vector<std::uint8_t> goodArchive(const std::string& build = "101") {
        return archiveOf(bundleItems("Halvex.app", "com.halvex.app", build));
    }
    /// Writes the local entries of a bundle of build 101; returns their numbers.
    static std::vector<std::size_t> writeBundle(ZipBytes& zip) {
        // Writes no directory: the caller must still add a central header for each number and call
        // `finish`, which is where the cases make their archives differ.
        std::vector<std::size_t> entries;
        for (const auto& item : bundleItems("Halvex.app", "com.halvex.app", "101"))
            entries.push_back(zip.local(item.name, item.content, item.mode & 0777));
        return entries;
    }

    /// Runs the pipeline for `offer`, the service answering with `response` (its body
    /// in pieces); returns every phase it went through once it failed or relaunched.
    std::vector<UpdatePhase> install(const UpdateInfo& offer, HttpResponse response) {
        std::vector<UpdatePhase> phases;
        // The count runs on through a test that installs more than once, so the end of this
        // attempt is seen as a rise above the value before it.
        const int terminationsBefore = terminations;
        pipeline()->run(offer, [&](UpdatePhase phase) { phases.push_back(phase); });
        // An offer can be refused before anything is requested, for instance for its address, and
        // then there is no request to answer.
        if (http->waiting() > 0) http->answer(std::move(response));
        // Verification and unpacking run on a worker; their outcome comes back to the main queue.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // There are two ways out: a success ends with `terminate` while its last phase is still
        // busy, a failure with a phase that is not. After 120 seconds the phases are returned as
        // they are, and the caller's comparison of the last one fails.
        while (std::chrono::steady_clock::now() < deadline) {
            // The phases are delivered by work on the main queue, which runs here, on the test's
            // own thread, so the vector needs no lock.
            mainQueue->drain();
            if (terminations > terminationsBefore || (!phases.empty() && !phases.back().isBusy())) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return phases;
    }
    std::vector<UpdatePhase> install(const UpdateInfo& offer, long status,
                                     const std::vector<std::uint8_t>& body) {
        // Built from the range of bytes, not from a C string, since an archive contains zero
        // bytes.
        return install(offer, HttpResponse{.status = status, .body = std::string(body.begin(), body.end())});
    }
    /// What the work folder holds besides downloaded archives.
    std::vector<std::string> unpackFolders() const {
        std::vector<std::string> folders;
        std::error_code ignored;
        // With an error code, a work folder that was not made yet gives an empty range instead of
        // an exception, so an offer refused early counts as having left nothing.
        for (const auto& entry : fs::directory_iterator(work.file("Updates"), ignored)) {
            if (entry.path().extension() != ".zip") folders.push_back(entry.path().string());
        }
        return folders;
    }
    // Relies on no install having succeeded earlier in the same test, since `relaunched` and
    // `terminations` are compared with nothing at all, not with an earlier value.
    void expectUntouched() {
        EXPECT_EQ(readText(bundle + "/Contents/Info.json"), runningInfo);
        EXPECT_TRUE(relaunched.empty());
        EXPECT_EQ(terminations, 0);
        // A swap that stopped halfway could leave a copy or the old bundle under another name, so
        // any second entry in the folder is an error.
        for (const auto& entry : fs::directory_iterator(apps.path())) {
            EXPECT_EQ(entry.path().filename(), "Halvex.app") << "left beside the bundle: " << entry.path();
        }
    }

    const std::string runningInfo = R"({"CFBundleIdentifier": "com.halvex.app", "CFBundleVersion": "100"})";
    TempDirectory apps;
    TempDirectory work;
    // Made from `apps`, which therefore has to be declared above it.
    const std::string bundle = apps.file("Halvex.app");
    // With a manual clock, delayed work does not fall due merely because time passes, so a slow
    // machine cannot change the outcome. The one test that needs real time puts another queue
    // here.
    std::shared_ptr<DrainedMainQueue> mainQueue =
        std::make_shared<DrainedMainQueue>(std::make_shared<ManualClock>());
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>(mainQueue);
    std::shared_ptr<ScriptedFileOperations> files = std::make_shared<ScriptedFileOperations>();
    // Holds the default limits unless a case narrows them.
    UnpackBounds bounds;
    std::vector<std::string> logged;
    UpdateSigningKeys keys;
    std::map<std::string, std::string> info;
    std::vector<std::string> revealed;
    std::vector<std::string> relaunched;
    int terminations = 0;

private:
    int scratch_ = 0;
};

// Each case starts from a good archive, a truthful offer and status 200, and then spoils one
// thing. The expected sentence thus belongs to that one change.
TEST_F(UpdatePipelineTest, EachFailureHasItsTextAndLeavesTheRunningBundleWhole) {
    struct Case {
        const char* name;
        // Gets everything a case may spoil: the fixture, the offer, the status and the body. A
        // case that replaces the body has to describe it again, unless the mismatch is what it is
        // about.
        std::function<void(UpdatePipelineTest&, UpdateInfo&, long&, std::vector<std::uint8_t>&)> change;
        std::string expected;
        /// The refusal of a replacement leaves the new bundle in its unpack folder, shown to the user.
        bool revealed = false;
    };
    using T = UpdatePipelineTest;
    using Bytes = std::vector<std::uint8_t>;
    // The service offers an archive of `items` as `build`, signed and described rightly.
    const auto serving = [](std::vector<ArchiveItem> items, std::int64_t build = 101) {
        // The items are captured by value, as the function runs from the table long after
        // `serving` has returned.
        return [items, build](T& t, UpdateInfo& offer, long&, Bytes& body) {
            body = t.archiveOf(items);
            // Describing after building keeps size, digest and signature right, so the attempt
            // gets past verification and is judged by what the archive contains.
            offer = t.describe(body, build);
        };
    };
    const auto withExtras = [&](std::vector<ArchiveItem> extras, ArchiveFormat format = ArchiveFormat::zip) {
        auto items = bundleItems("Halvex.app", "com.halvex.app", "101");
        // Extras come after the bundle's own entries, so an extra with a name already in the
        // bundle is the second of the two.
        for (auto& extra : extras) items.push_back(std::move(extra));
        return [items, format](T& t, UpdateInfo& offer, long&, Bytes& body) {
            // The format is passed on while the file keeps its .zip name, so a tar reaches the
            // pipeline in the place of a zip.
            body = makeArchive(items, t.work.file("scratch-extras.zip"), format);
            offer = t.describe(body);
        };
    };
    const auto withExtra = [&](ArchiveItem extra) { return withExtras({std::move(extra)}); };
    // The bundle and a file holding a second directory of the bundle alone, closed by `end`.
    const auto hiddenDirectory = [](ZipEndRecords end) {
        // In the case with the long comment, the comment has 16384 - 22 - 10 = 16352 bytes. With
        // the 22 bytes of the plain end record that makes 16374, so the record starts 10 bytes
        // into the last 16 KiB, and the 20-byte zip64 locator in front of it starts 10 bytes
        // before them.
        return [end](T& t, UpdateInfo& offer, long&, Bytes& body) {
            ZipBytes zip;
            auto entries = writeBundle(zip);
            // The hidden directory is made from the bundle's entries before its own number joins
            // the list, so it names one file fewer than the visible directory written next.
            entries.push_back(zip.hiddenDirectory("Halvex.app/Contents/notes", entries));
            for (const auto entry : entries) zip.central(entry);
            body = zip.finish(end);
            offer = t.describe(body);
        };
    };
    // A bound made small for the case.
    const auto bounded = [&](auto setBound, std::vector<ArchiveItem> extras) {
        auto serve = withExtras(std::move(extras));
        return [setBound, serve](T& t, UpdateInfo& offer, long& status, Bytes& body) {
            // Must happen before the pipeline is built, which `install` does after the change. In
            // the byte case the extra file alone fills all 4096 bytes, so the bundle's other
            // contents take the archive over the bound.
            setBound(t.bounds);
            serve(t, offer, status, body);
        };
    };
    using Link = ArchiveItem;
    // The link pairs work by following. In the first, `s` lies in Halvex.app/a/b/c/d and five
    // steps up reach the unpack folder, so the second link's four further steps leave it. In the
    // second, `s` leads to Halvex.app, and two more steps up end outside. Read by its words alone,
    // that last target would be Halvex.app/a/b/c/etc, well inside, so comparing the text of each
    // link is not enough.
    constexpr auto link = ArchiveItem::Kind::link;
    auto twoApps = bundleItems("Halvex.app", "com.halvex.app", "101");
    // The second bundle has the right identifier and build, so it could be installed by itself;
    // having two to choose from is what gets the archive refused.
    for (auto& item : bundleItems("Other.app", "com.halvex.app", "101")) twoApps.push_back(item);
    // The order of the stages shows in the rows: first the offer and the transfer, then digest,
    // signature and key, then the contents, and last the replacement. A size of one byte more or
    // less than the body is enough for `incomplete`, and 206 is refused like 404 although it is a
    // success code in HTTP. The last two rows carry a good archive to the end, so they alone
    // reveal a bundle.
    const Case cases[] = {
        {"404", [](T&, UpdateInfo&, long& status, Bytes&) { status = 404; }, UpdateError::downloadFailed},
        {"206", [](T&, UpdateInfo&, long& status, Bytes&) { status = 206; }, UpdateError::downloadFailed},
        {"short", [](T&, UpdateInfo& offer, long&, Bytes&) { offer.size += 1; }, UpdateError::incomplete},
        {"long", [](T&, UpdateInfo& offer, long&, Bytes&) { offer.size -= 1; }, UpdateError::incomplete},
        {"over the size cap", [](T&, UpdateInfo& offer, long&, Bytes&) { offer.size = (512ll << 20) + 1; },
         UpdateError::downloadFailed},
        {"not https", [](T&, UpdateInfo& offer, long&, Bytes&) { offer.url = "http://updates.test/a.zip"; },
         UpdateError::addressNotAllowed},
        {"corrupted", [](T&, UpdateInfo&, long&, Bytes& body) { body[body.size() / 2] ^= 1; },
         UpdateError::corrupted},
        {"other key",
         [](T&, UpdateInfo& offer, long&, Bytes& body) { offer.signature = UpdateSigningKeys().sign(body); },
         UpdateError::notSigned},
        {"not base64", [](T&, UpdateInfo& offer, long&, Bytes&) { offer.signature = "not base64!"; },
         UpdateError::notSigned},
        {"no key", [](T& t, UpdateInfo&, long&, Bytes&) { t.info.erase("HXUpdatePublicKey"); },
         UpdateError::cannotVerify},
        {"no app",
         serving({{"Halvex/", ArchiveItem::Kind::folder}, {"Halvex/readme", ArchiveItem::Kind::file, "x"}}),
         UpdateError::notHalvex},
        {"two apps", serving(twoApps), UpdateError::notHalvex},
        {"other identifier", serving(bundleItems("Halvex.app", "com.other.app", "101")),
         UpdateError::notHalvex},
        {"path escape", withExtra({"Halvex.app/../../escaped", ArchiveItem::Kind::file, "x"}),
         UpdateError::notHalvex},
        {"link out", withExtra({"Halvex.app/Contents/out", ArchiveItem::Kind::link, "../../../.."}),
         UpdateError::notHalvex},
        // Zip holds no devices and no sparse files: both come only in another format.
        {"device", withExtra({"Halvex.app/Contents/null", ArchiveItem::Kind::device}),
         UpdateError::unpackFailed},
        {"sparse entry", withExtra({"Halvex.app/Contents/big", ArchiveItem::Kind::sparse, "x"}),
         UpdateError::unpackFailed},
        {"tar of a good bundle", withExtras({}, ArchiveFormat::tar), UpdateError::unpackFailed},
        {"link to the unpack folder, then through it",
         withExtras({Link{"Halvex.app/a/b/c/d/s", link, "../../../../.."},
                     Link{"Halvex.app/Contents/etc", link, "../a/b/c/d/s/../../../../etc"}}),
         UpdateError::notHalvex},
        {"links each inside by their words, out through each other",
         withExtras({Link{"Halvex.app/a/b/c/d/s", link, "../../../.."},
                     Link{"Halvex.app/Contents/etc", link, "../a/b/c/d/s/../../etc"}}),
         UpdateError::notHalvex},
        {"link at the top", withExtra({"Halvex", link, "Halvex.app"}), UpdateError::notHalvex},
        {"link to another top-level folder",
         withExtras(
             {{"Other/", ArchiveItem::Kind::folder}, Link{"Halvex.app/Contents/o", link, "../../Other"}}),
         UpdateError::notHalvex},
        {"over the byte bound",
         bounded([](UnpackBounds& b) { b.bytes = 4096; },
                 {{"Halvex.app/Contents/big", ArchiveItem::Kind::file, std::string(4096, 'z')}}),
         UpdateError::unpackFailed},
        {"over the entry bound", bounded([](UnpackBounds& b) { b.entries = 5; }, {{"Halvex.app/Contents/x"}}),
         UpdateError::unpackFailed},
        {"too deep", bounded([](UnpackBounds& b) { b.depth = 3; }, {{"Halvex.app/Contents/MacOS/deeper/x"}}),
         UpdateError::unpackFailed},
        // Signed, yet wrong: the same name twice would keep one entry with the other's mode.
        {"a file twice",
         withExtra(
             {"Halvex.app/Contents/MacOS/Halvex", ArchiveItem::Kind::file, "#!/bin/sh\nexit 1\n", 0755}),
         UpdateError::notHalvex},
        {"a folder, then a file of its name",
         withExtra({"Halvex.app/Contents/MacOS", ArchiveItem::Kind::file, "x"}), UpdateError::notHalvex},
        {"a directory past the entry bound, its headers sharing one local header",
         [](T& t, UpdateInfo& offer, long&, Bytes& body) {
             ZipBytes zip;
             const auto entries = writeBundle(zip);
             for (const auto entry : entries) zip.central(entry);
             // Adds 70,000 headers without any further file data. The end record below declares
             // the bundle's own entries alone, so its number gives no hint of how many headers
             // follow.
             zip.central(entries.back(), 70'000);
             body = zip.finish({.declared = entries.size()});
             offer = t.describe(body);
         },
         UpdateError::unpackFailed},
        // The library would read the program's header at the notes' local header and load the
        // notes alone, with the program's mode.
        {"a header whose second zip64 field names another file's local header",
         [](T& t, UpdateInfo& offer, long&, Bytes& body) {
             ZipBytes zip;
             const auto entries = writeBundle(zip);
             // Both local entries have to be written before the headers, since the program's
             // header is to hold the place of the notes.
             const auto program = zip.local("Halvex.app/Contents/MacOS/tool", "x", 0755);
             const auto notes = zip.local("Halvex.app/Contents/notes", "x");
             for (const auto entry : entries) zip.central(entry);
             // The plain offset is only a marker that sends the reader to the zip64 fields. The
             // first of these holds 0xffffffff, the same value as the marker, so a reader that
             // takes it for still unresolved goes on to the second, which names the notes.
             zip.central(program, 1,
                         {.offsetMarker = true,
                          .fields = ZipBytes::zip64Field({0xffffffff}) +
                                    ZipBytes::zip64Field({zip.localOffset(notes)})});
             // The notes also get an ordinary header, so every local entry in the file is listed.
             zip.central(notes);
             body = zip.finish();
             offer = t.describe(body);
         },
         UpdateError::unpackFailed},
        // A second directory in a file, naming the bundle without that file, which the library
        // would load in place of the one counted.
        {"a zip64 record of size 0, the plain record naming a directory hidden in a file",
         hiddenDirectory({.zip64 = true, .zip64Length = 0, .plainNamesHidden = true}),
         UpdateError::unpackFailed},
        {"the end record 10 bytes into the last 16 KiB, the plain record naming a directory hidden in a file",
         hiddenDirectory({.zip64 = true, .plainNamesHidden = true, .comment = 16 * 1024 - 22 - 10}),
         UpdateError::unpackFailed},
        {"absolute path", serving({{"/tmp/halvex-absolute-entry", ArchiveItem::Kind::file, "x"}}),
         UpdateError::notHalvex},
        {"older build", serving(bundleItems("Halvex.app", "com.halvex.app", "99"), 99),
         UpdateError::notHalvex},
        {"build other than offered", serving(bundleItems("Halvex.app", "com.halvex.app", "102")),
         UpdateError::notHalvex},
        {"not an archive",
         [](T& t, UpdateInfo& offer, long&, Bytes& body) {
             // A hundred equal bytes, described and signed rightly, so verification passes and it
             // is the unpacking that refuses them.
             body = Bytes(100, 'x');
             offer = t.describe(body);
         },
         UpdateError::unpackFailed},
        {"read-only folder", [](T& t, UpdateInfo&, long&, Bytes&) { t.files->writable = false; },
         UpdateError::folderNotWritable, true},
        {"replacement refused", [](T& t, UpdateInfo&, long&, Bytes&) { t.files->refuseExchange = true; },
         UpdateError::replacementRefused, true},
    };
    // All cases run against one bundle and one work folder, so each depends on the earlier ones
    // having left the bundle whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what a case may have changed: the key, the scripted file operations, the
        // bounds and the list of revealed paths. `relaunched` and `terminations` are not reset, as
        // they must stay empty and zero throughout.
        info["HXUpdatePublicKey"] = keys.publicKeyBase64();
        *files = ScriptedFileOperations();
        bounds = UnpackBounds();
        revealed.clear();
        auto body = goodArchive();
        // Described before the change, so a case that touches only the body, such as the flipped
        // bit, no longer matches its digest.
        auto offer = describe(body);
        long status = 200;
        c.change(*this, offer, status, body);
        const auto phases = install(offer, status, body);
        ASSERT_FALSE(phases.empty());
        // Holds for offers refused without a request too: the first phase is reported before the
        // offer is judged.
        EXPECT_EQ(phases.front(), UpdatePhase::downloading(0));
        EXPECT_EQ(phases.back(), UpdatePhase::failed(c.expected));
        // The last two cases each leave a folder for the user. The count of one further down holds
        // for the second of them only because a new attempt clears away what the last one left.
        EXPECT_EQ(revealed.size(), c.revealed ? 1u : 0u);
        expectUntouched();
        // The entry named by an absolute path would land outside every temporary folder of the
        // test, so it is looked for separately.
        EXPECT_FALSE(fs::exists("/tmp/halvex-absolute-entry"));
        // Nothing unpacked is left, unless it is the bundle the user is shown.
        EXPECT_EQ(unpackFolders().size(), c.revealed ? 1u : 0u);
    }
}

TEST_F(UpdatePipelineTest, ASignedNewerBundleReplacesTheRunningOneAndRelaunches) {
    auto body = goodArchive();
    // The signature covers the archive and not the digest's text, so changing the letters of the
    // digest below leaves it valid.
    auto offer = describe(body);
    // Letter case aside, the digest matches.
    std::transform(offer.sha256.begin(), offer.sha256.end(), offer.sha256.begin(), ::toupper);
    const auto phases = install(offer, 200, body);
    // No phase follows `installing` on success: the application is told to end instead.
    EXPECT_EQ(phases.back(), UpdatePhase::installing());
    EXPECT_NE(readText(bundle + "/Contents/Info.json").find(R"("CFBundleVersion": "101")"),
              std::string::npos);
    // The path is that of the running bundle, which by now holds the new one, so the relaunch
    // needs no other address.
    EXPECT_EQ(relaunched, std::vector<std::string>{bundle});
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(revealed.empty());
    // Nothing is left beside the bundle; set-id bits were not restored.
    EXPECT_EQ(std::distance(fs::directory_iterator(apps.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::status(bundle + "/Contents/MacOS/Halvex").permissions() & fs::perms::set_uid,
              fs::perms::none);
    // The download was private.
    for (const auto& entry : fs::directory_iterator(work.file("Updates"))) {
        if (entry.path().extension() == ".zip") {
            // Compared as a whole, so a single bit for the group or others fails it.
            EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms(0600));
        }
    }
    // The new bundle was moved out of its unpack folder, which is left empty.
    const auto folders = unpackFolders();
    // Fatal, since `front` on an empty list is undefined. That the folder is empty also shows that
    // the swap did not leave the old bundle in it.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folders.front()));
}

// Guards the other side of the zip64 refusals in the failure table: an archive that uses these
// records properly must still install.
TEST_F(UpdatePipelineTest, AnArchiveInTheZip64FormInstallsAsAPlainOneDoes) {
    const struct {
        const char* name;
        std::function<std::vector<std::uint8_t>(UpdatePipelineTest&)> make;
    } cases[] = {
        {"as a writer makes it past 65535 entries or 4 GiB",
         [](UpdatePipelineTest& t) {
             // Build 101 in an ordinary bundle, far below the limits that call for zip64, so the
             // form is tested without a huge file.
             return makeArchive(bundleItems("Halvex.app", "com.halvex.app", "101"),
                                t.work.file("scratch-zip64.zip"), ArchiveFormat::zip64);
         }},
        {"the plain record with the zip64 values, its locator at the start of the last 16 KiB",
         [](UpdatePipelineTest&) {
             ZipBytes zip;
             for (const auto entry : writeBundle(zip)) zip.central(entry);
             // The comment has 16384 - 22 - 20 = 16342 bytes. Together with the 22-byte end record
             // and the 20-byte locator that is exactly 16384, so the locator starts on the first
             // byte of the last 16 KiB. One byte more would push it out.
             return zip.finish({.zip64 = true, .plainValues = true, .comment = 16 * 1024 - 22 - 20});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case has installed build 101, so the old text is put back; otherwise the
        // search for 101 below would succeed even if the second case did nothing.
        std::ofstream(bundle + "/Contents/Info.json") << runningInfo;
        const int terminationsBefore = terminations;
        const auto body = c.make(*this);
        const auto phases = install(describe(body), 200, body);
        ASSERT_FALSE(phases.empty());
        EXPECT_EQ(phases.back(), UpdatePhase::installing());
        EXPECT_NE(readText(bundle + "/Contents/Info.json").find(R"("CFBundleVersion": "101")"),
                  std::string::npos);
        // Compared with the count before, as both cases add to it.
        EXPECT_EQ(terminations, terminationsBefore + 1);
    }
}

TEST_F(UpdatePipelineTest, ProgressMovesOncePerBlockAndANewAttemptClearsTheLastOne) {
    // Exactly one block: one write with progress 1, then the empty rest.
    std::vector<std::uint8_t> body(65536, 7);
    // The bytes are no archive but are signed all the same, so the attempt gets through the
    // download and verification and fails at unpacking, which lets one run show every phase.
    auto offer = describe(body);
    const auto phases = install(offer, 200, body);
    // Fatal, because the next lines read the first three phases by index.
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases[0], UpdatePhase::downloading(0));
    EXPECT_EQ(phases[1], UpdatePhase::downloading(1));
    EXPECT_EQ(phases[2], UpdatePhase::installing());
    // `back` rather than a fixed index: the refusal is what the attempt has to end with, after
    // `installing` was already shown.
    EXPECT_EQ(phases.back(), UpdatePhase::failed(UpdateError::unpackFailed));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("refused"), std::string::npos) << logged.back();
    const auto firstAttempt =
        std::distance(fs::directory_iterator(work.file("Updates")), fs::directory_iterator());
    EXPECT_EQ(firstAttempt, 1);  // the archive; the refused unpack folder is gone
    // The same offer again. If the first archive were kept beside the second, the count would be
    // two.
    install(offer, 200, body);
    EXPECT_EQ(std::distance(fs::directory_iterator(work.file("Updates")), fs::directory_iterator()),
              firstAttempt);

    // A size of 0: the progress stays 0.
    std::vector<std::uint8_t> small(10, 1);
    auto zero = describe(small);
    // Changed after describing, so ten bytes arrive for an offer of none. Progress is a share of
    // the offered size, which a size of 0 does not allow, and the attempt has to end as
    // `incomplete` instead.
    zero.size = 0;
    const auto none = install(zero, 200, small);
    EXPECT_EQ(none.back(), UpdatePhase::failed(UpdateError::incomplete));
}

TEST_F(UpdatePipelineTest, EachKindOfTransportFailureHasASentenceAndTheLibrarysWordsGoToTheLog) {
    // Thirteen errors share six sentences. Those about certificates read alike whether the
    // server's or the client's was refused, and the last three fall back to the general download
    // sentence.
    const struct {
        UrlError error;
        const char* expected;
    } cases[] = {
        {UrlError::cannotFindHost, UpdateError::cannotConnect},
        {UrlError::cannotConnectToHost, UpdateError::cannotConnect},
        {UrlError::notConnectedToInternet, UpdateError::cannotConnect},
        {UrlError::secureConnectionFailed, UpdateError::insecure},
        {UrlError::serverCertificateUntrusted, UpdateError::insecure},
        {UrlError::serverCertificateHasBadDate, UpdateError::insecure},
        {UrlError::clientCertificateRejected, UpdateError::insecure},
        {UrlError::timedOut, UpdateError::timedOut},
        {UrlError::networkConnectionLost, UpdateError::connectionLost},
        {UrlError::unsupportedURL, UpdateError::addressNotAllowed},
        {UrlError::tooSlow, UpdateError::downloadFailed},
        {UrlError::cancelled, UpdateError::downloadFailed},
        {UrlError::other, UpdateError::downloadFailed},
    };
    const auto body = goodArchive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Cleared for each case, so the count of one below belongs to this attempt, and a line
        // from an earlier case cannot satisfy the search.
        logged.clear();
        // Neither a status nor a body is set, so the error by itself has to decide the phase.
        const auto phases =
            install(describe(body), HttpResponse{.error = c.error, .errorText = "Library words"});
        // The comparison is with the exact sentence, so the library's words cannot have been added
        // to what the user reads.
        EXPECT_EQ(phases.back(), UpdatePhase::failed(c.expected));
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged.front().find("Library words"), std::string::npos);
        expectUntouched();
    }
}

// Measures instead of assuming: a tick on the main queue keeps rescheduling itself, and the
// longest pause between two ticks during the install is compared with the time the install took.
TEST_F(UpdatePipelineTest, TheMainThreadKeepsAnsweringWhileALargeArchiveIsVerifiedAndUnpacked) {
    // 64 MiB of incompressible bytes, stored: big enough that hashing, checking the
    // signature and unpacking take seconds under the sanitizers, small enough that the
    // whole test (making and signing the archive included) stays near ten seconds and
    // a few hundred megabytes of memory on a busy 2-core machine.
    std::string large(64 << 20, '\0');
    // A fixed start gives the same bytes in each run. It must not be zero, since shifts and
    // exclusive-ors of zero give zero again and the archive would be 64 MiB of nothing.
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 0; i < large.size(); i += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // Writes eight bytes at a time, which fits because 64 << 20 is a multiple of eight;
        // another size would have to be one too.
        std::memcpy(large.data() + i, &state, 8);
    }
    auto items = bundleItems("Halvex.app", "com.halvex.app", "101");
    items.push_back({"Halvex.app/Contents/Resources/large", ArchiveItem::Kind::file, std::move(large)});
    // Stored without compression, so the download, the hashing and the signature all have the full
    // 64 MiB to work through.
    const auto body = makeArchive(items, work.file("large.zip"), ArchiveFormat::zipStored);
    const auto offer = describe(body);

    // A tick every 20 ms on the main queue, noting the widest gap while installing.
    using Clock = std::chrono::steady_clock;
    std::vector<UpdatePhase> phases;
    int ticksWhileInstalling = 0;
    std::optional<Clock::time_point> lastTick, firstInstallingTick;
    Clock::duration widestGap{};
    // The function hands itself to the queue again and refers to the variables around it, so these
    // have to live until no tick is pending.
    std::function<void()> tick = [&] {
        const auto now = Clock::now();
        // The first tick that sees `installing` also counts the pause since the tick before it, so
        // a block right at the start of the install is not missed.
        if (lastTick && !phases.empty() && phases.back() == UpdatePhase::installing()) {
            ++ticksWhileInstalling;
            widestGap = std::max(widestGap, now - *lastTick);
            if (!firstInstallingTick) firstInstallingTick = now;
        }
        lastTick = now;
        // Stops rescheduling once the install has failed or ended, which is what lets the queue
        // run empty and the loop below finish. With no phase reported yet it carries on.
        if (terminations == 0 && (phases.empty() || phases.back().isBusy()))
            mainQueue->asyncAfter(0.02, tick);
    };
    // The main queue on the system's clock, so the ticks fall due in real time.
    mainQueue = std::make_shared<DrainedMainQueue>();
    // The old client was tied to the old queue, so it is replaced too, and both before `pipeline`
    // picks them up; otherwise the answers would go to a queue that nobody drains.
    http = std::make_shared<ScriptedHttpClient>(mainQueue);
    pipeline()->run(offer, [&](UpdatePhase phase) { phases.push_back(phase); });
    http->answer(HttpResponse{.status = 200, .body = std::string(body.begin(), body.end())}, 1 << 20);
    mainQueue->async(tick);
    // The main thread's loop runs until the tick stops rescheduling itself.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    // A waiting tick counts as pending, so the loop lasts as long as the ticks do. The pause of 1
    // ms keeps it from spinning and is short beside the 20 ms between ticks.
    while (mainQueue->pendingCount() > 0 && Clock::now() < deadline) {
        mainQueue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(mainQueue->pendingCount(), 0u)
        << "the install had not ended after 120 s: " << (phases.empty() ? "" : phases.back().message);

    // The ticks also stop after a failure, so the loop's end alone does not prove an install; the
    // count does.
    EXPECT_EQ(terminations, 1) << (phases.empty() ? "" : phases.back().message);
    // Makes the comparison below mean something: at least six ticks, 20 ms or more apart, span 100
    // ms or longer. An install that was over sooner would give too few gaps to judge.
    EXPECT_GT(ticksWhileInstalling, 5);
    // Work done on the main thread would show as one gap as long as the whole install;
    // off it, no gap comes near that, however busy the machine.
    ASSERT_TRUE(firstInstallingTick && lastTick);
    // The limit grows with the machine's slowness. If the ticks span two seconds, no gap may reach
    // one second; a main thread blocked for most of the install would have a single gap of nearly
    // the whole span.
    EXPECT_LT(widestGap, (*lastTick - *firstInstallingTick) / 2);
}

}  // namespace
}  // namespace halvex::test
