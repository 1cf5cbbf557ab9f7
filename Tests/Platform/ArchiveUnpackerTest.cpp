// Archives a signed build could still carry wrongly: a central directory that lists more
// than the bound (its headers sharing one local header, so the reader would fold them),
// a name written twice, modes that the umask would leave open to everyone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "Platform/Archive/ArchiveUnpacker.h"
#include "Support/ResidentMemory.h"
#include "Support/TempDirectory.h"
#include "Support/TestArchive.h"
#include "Support/ZipBytes.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// The umask for the life of the object.
class ScopedUmask {
public:
    // umask() returns the old mask as it sets the new one, so one call does both.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    // The mask belongs to the whole process. Restoring it here works even when a failed ASSERT
    // leaves the test early, and keeps it from reaching later tests.
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// lstat does not follow a symbolic link, so the mode is that of the entry itself. 07777 keeps the
// setuid, setgid and sticky bits as well, without which the 06755 case could not catch them.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Each call of unpack starts from an empty folder, so a table of cases can reuse it, and the
// folder stays afterwards for a test to inspect. An error that is not an ArchiveError is not
// caught and fails the test.
class ArchiveUnpackerTest : public ::testing::Test {
protected:
    /// Unpacks `bytes` into a fresh folder; the error, if it was refused.
    std::optional<ArchiveError> unpack(const std::vector<std::uint8_t>& bytes,
                                       const UnpackBounds& bounds = {}) {
        fs::remove_all(into());
        fs::create_directory(into());
        try {
            ArchiveUnpacker::unpack(bytes, into(), bounds);
            return std::nullopt;
        } catch (const ArchiveError& error) {
            return error;
        }
    }
    std::string into() const { return work.file("into"); }

    TempDirectory work;
};

TEST_F(ArchiveUnpackerTest, ADirectoryOfHeadersSharingOneLocalHeaderIsCountedBeforeItIsLoaded) {
    // More than 16 bits can count: 300,000 & 0xffff is 37,856, the figure the third case declares.
    // The first case declares none and leaves the count to the archive builder.
    constexpr std::uint64_t headers = 300'000;
    const struct {
        const char* name;
        std::optional<std::uint64_t> declared;
        bool zip64;
    } cases[] = {
        {"the zip64 end record tells the count", std::nullopt, true},
        {"the end record declares one entry", 1, false},
        {"the end record declares the count cut to 16 bits", headers & 0xffff, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipBytes zip;
        zip.local("Halvex.app/", {}, 0755);
        // One local header is written for the file and the directory lists it 300,000 times, so
        // the archive is nearly all directory and holds hardly any data.
        zip.central(zip.local("Halvex.app/x", "x"), headers);
        const auto bytes = zip.finish({.declared = c.declared, .zip64 = c.zip64});
        std::optional<ArchiveError> refusal;
        // Loaded, the directory's entries would take tens of mebibytes; counted, next to nothing.
        const long grewKiB = peakGrowthKiB([&] { refusal = unpack(bytes); });
        EXPECT_LT(grewKiB, 8 * 1024);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->kind, ArchiveError::Kind::overBounds) << refusal->what();
        EXPECT_NE(std::string(refusal->what()).find("central directory"), std::string::npos)
            << refusal->what();
        // Nothing was written, not even a first entry, so the refusal came before unpacking began.
        EXPECT_TRUE(fs::is_empty(into()));
    }
}

TEST_F(ArchiveUnpackerTest, ADirectoryIsReadAsTheReaderWouldReadIt) {
    // Hand-written archives that a reader takes, and the same with one thing wrong.
    const auto build = [](const std::function<void(ZipBytes&)>& fill, std::optional<std::uint64_t> declared,
                          bool zip64) {
        ZipBytes zip;
        fill(zip);
        return zip.finish({.declared = declared, .zip64 = zip64});
    };
    const auto ownHeaders = [](ZipBytes& zip) {
        const auto folder = zip.local("Halvex.app/", {}, 0755);
        const auto file = zip.local("Halvex.app/x", "x");
        zip.central(folder);
        zip.central(file);
    };
    // Two entries are well within the default bounds, so the sharing itself is what makes this
    // archive malformed.
    const auto sharedHeader = [](ZipBytes& zip) { zip.central(zip.local("Halvex.app/x", "x"), 2); };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<ArchiveError::Kind> refused;
    } cases[] = {
        {"a header of its own for each entry", build(ownHeaders, std::nullopt, false), std::nullopt},
        {"the same in the zip64 form", build(ownHeaders, std::nullopt, true), std::nullopt},
        {"two headers sharing one local header", build(sharedHeader, std::nullopt, false),
         ArchiveError::Kind::malformed},
        {"fewer entries declared than listed", build(ownHeaders, 1, false), ArchiveError::Kind::malformed},
        {"more entries declared than listed", build(ownHeaders, 3, true), ArchiveError::Kind::malformed},
        {"no end record", std::vector<std::uint8_t>(100, 'x'), ArchiveError::Kind::malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = unpack(c.bytes);
        // ASSERT, because the branch below reads both the refusal and the expected kind, and they
        // must exist together.
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << (refusal ? refusal->what() : "unpacked");
        if (refusal) {
            EXPECT_EQ(refusal->kind, *c.refused) << refusal->what();
        } else {
            EXPECT_EQ(modeOf(into() + "/Halvex.app/x"), 0644);
        }
    }
    // A directory larger than its bound is refused by its declared size alone.
    auto bounds = UnpackBounds();
    // A central header takes 46 bytes plus its name: 57 for the folder and 58 for the file make
    // 115, over 64. The same archive passes with the default bounds above.
    bounds.directoryBytes = 64;
    const auto refusal = unpack(build(ownHeaders, std::nullopt, false), bounds);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->kind, ArchiveError::Kind::overBounds);
}

TEST_F(ArchiveUnpackerTest, ANameIsWrittenOnce) {
    using Kind = ArchiveItem::Kind;
    // Names are compared as places on disk: a closing slash or a "./" does not make a new name.
    // The later entry is refused, where writing it would replace or clash with the earlier one.
    const struct {
        const char* name;
        std::vector<ArchiveItem> items;
    } cases[] = {
        {"a file twice",
         {{"Halvex.app/", Kind::folder, "", 0755},
          {"Halvex.app/run", Kind::file, "first", 0755},
          {"Halvex.app/run", Kind::file, "second", 0644}}},
        {"a folder, then a file of its name",
         {{"Halvex.app/", Kind::folder, "", 0755}, {"Halvex.app", Kind::file, "x", 0644}}},
        {"one name written two ways",
         {{"Halvex.app/", Kind::folder, "", 0755},
          {"Halvex.app/a", Kind::file, "x"},
          {"Halvex.app/./a", Kind::file, "y"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scratch archive lies beside the unpack folder, which is emptied on each call.
        const auto refusal = unpack(makeArchive(c.items, work.file("scratch.zip")));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->kind, ArchiveError::Kind::unsafeEntry) << refusal->what();
    }
}

TEST_F(ArchiveUnpackerTest, ModesAreWrittenExactlyWhateverTheUmask) {
    using Kind = ArchiveItem::Kind;
    // In these cases a file its owner may execute gets 0755, another file 0644, and a folder 0755.
    // So 0700 widens to 0755, 0666 narrows to 0644, and 06755 loses its setuid and setgid bits.
    const std::vector<ArchiveItem> items = {
        {"Halvex.app/", Kind::folder, "", 0777},
        {"Halvex.app/Contents/MacOS/Halvex", Kind::file, "#!/bin/sh\n", 0777},  // its folders are made for it
        {"Halvex.app/Contents/Info.json", Kind::file, "{}", 0666},
        {"Halvex.app/Contents/Resources/", Kind::folder, "", 0700},
        {"Halvex.app/Contents/Resources/tool", Kind::file, "x", 0700},
        {"Halvex.app/Contents/Resources/private", Kind::file, "x", 0600},
        {"Halvex.app/Contents/Resources/setid", Kind::file, "x", 06755},
    };
    const auto bytes = makeArchive(items, work.file("scratch.zip"));
    // A mask of 0 would let a requested 0777 through whole, and 077 would cut 0755 to 0700; one
    // table of expected modes must hold for all three. The trace prints the mask in decimal, so
    // 022 shows as 18.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const ScopedUmask umask(mask);
        const auto refusal = unpack(bytes);
        ASSERT_FALSE(refusal.has_value()) << refusal->what();
        const std::string app = into() + "/Halvex.app";
        const struct {
            std::string path;
            mode_t mode;
        } expected[] = {
            {app, 0755},
            {app + "/Contents", 0755},
            {app + "/Contents/MacOS", 0755},
            {app + "/Contents/MacOS/Halvex", 0755},
            {app + "/Contents/Info.json", 0644},
            {app + "/Contents/Resources", 0755},
            {app + "/Contents/Resources/tool", 0755},
            {app + "/Contents/Resources/private", 0644},
            {app + "/Contents/Resources/setid", 0755},
        };
        for (const auto& e : expected) EXPECT_EQ(modeOf(e.path), e.mode) << e.path;
    }
}

}  // namespace
}  // namespace halvex::test
