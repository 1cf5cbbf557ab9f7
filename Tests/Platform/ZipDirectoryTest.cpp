// The check counts the directory the unpacking library will load, so it must take the
// same one: each archive below is also read by the library itself, and an archive the
// check accepts must be one the library reads as the directory the check counted.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Archive/ArchiveError.h"
#include "Platform/Archive/ZipDirectory.h"
#include "Support/ZipBytes.h"

namespace halvex::test {
namespace {

const std::vector<std::string> directoryNames = {"Halvex.app/", "Halvex.app/a", "Halvex.app/b",
                                                 "Halvex.app/notes"};
/// The directory hidden in "Halvex.app/notes" lists "Halvex.app/a" alone.
const std::vector<std::string> hiddenNames = {"Halvex.app/a"};

/// An archive of a folder and three files, one of which holds a second directory.
std::vector<std::uint8_t> fixture(const ZipEndRecords& end) {
    ZipBytes zip;
    std::vector<std::size_t> entries = {zip.local("Halvex.app/", {}, 0755), zip.local("Halvex.app/a", "a"),
                                        zip.local("Halvex.app/b", "b")};
    entries.push_back(zip.hiddenDirectory("Halvex.app/notes", {entries[1]}));
    for (const auto entry : entries) zip.central(entry);
    return zip.finish(end);
}

/// The comment length that puts the end record `into` bytes into the archive's last 16 KiB,
/// where the library searches for it (the fixture alone is shorter than them).
std::uint16_t commentPlacingEnd(std::uint64_t into) {
    return static_cast<std::uint16_t>(16 * 1024 - 22 - into);
}

/// The names the library lists, as the unpacker opens the archive; nothing when it refuses.
std::optional<std::vector<std::string>> libraryNames(const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return std::nullopt;
    std::vector<std::string> names;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK)
        names.emplace_back(archive_entry_pathname(entry));
    if (status != ARCHIVE_EOF) return std::nullopt;
    return names;
}

/// The headers the check counts; nothing when it refuses the archive as malformed.
std::optional<std::uint64_t> checkedEntries(const std::vector<std::uint8_t>& bytes) {
    try {
        return ZipDirectory::read(bytes, 65536, 64 << 20).entries;
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind, ArchiveError::Kind::malformed) << error.what();
        return std::nullopt;
    }
}

/// The library loads the entries `loads` from `bytes` (nothing: it refuses them), and the
/// check accepts them as `accepted` says, counting every entry loaded.
void expectReadAlike(const std::vector<std::uint8_t>& bytes,
                     const std::optional<std::vector<std::string>>& loads, bool accepted) {
    EXPECT_EQ(libraryNames(bytes), loads);
    const auto entries = checkedEntries(bytes);
    EXPECT_EQ(entries.has_value(), accepted);
    if (entries && loads) {
        EXPECT_EQ(*entries, loads->size());
    }
}

TEST(ZipDirectoryTest, AnArchiveIsAcceptedOnlyWhereTheLibraryLoadsTheDirectoryCounted) {
    constexpr std::uint64_t longest = 16 * 1024 - 12;  // the zip64 record's size field at most
    const struct {
        const char* name;
        ZipEndRecords end;
        /// What the library loads; nothing where it refuses the archive.
        std::optional<std::vector<std::string>> library;
        bool accepted;
    } cases[] = {
        {"plain records", {}, directoryNames, true},
        {"zip64 records", {.zip64 = true}, directoryNames, true},
        {"zip64 records, the plain one with their values",
         {.zip64 = true, .plainValues = true},
         directoryNames,
         true},
        // The zip64 record's size field: outside the library's bounds, or running past its
        // locator, the library takes the plain record, and the directory it names.
        {"zip64 size field of 0, the plain record naming the hidden directory",
         {.zip64 = true, .zip64Length = 0, .plainNamesHidden = true},
         hiddenNames,
         false},
        {"zip64 size field of 0", {.zip64 = true, .zip64Length = 0}, std::nullopt, false},
        {"zip64 size field one short of the fixed part",
         {.zip64 = true, .zip64Length = 43},
         std::nullopt,
         false},
        {"zip64 size field at its greatest",
         {.zip64 = true, .zip64Length = longest, .zip64Data = longest - 44},
         directoryNames,
         true},
        {"zip64 size field one past its greatest, the plain record naming the hidden directory",
         {.zip64 = true, .zip64Length = longest + 1, .zip64Data = longest - 43, .plainNamesHidden = true},
         hiddenNames,
         false},
        {"zip64 size field that wraps to 0 when the record's first part is added",
         {.zip64 = true, .zip64Length = ~std::uint64_t{11}},
         std::nullopt,
         false},
        {"zip64 record longer than the archive",
         {.zip64 = true, .zip64Length = longest},
         std::nullopt,
         false},
        {"zip64 record running into its locator", {.zip64 = true, .zip64Length = 45}, directoryNames, false},
        // Where the end record lies in the last 16 KiB: the library reads a zip64 locator
        // only inside them, and never sees a record at their first byte.
        {"end record 10 bytes into the window, the plain record naming the hidden directory",
         {.zip64 = true, .plainNamesHidden = true, .comment = commentPlacingEnd(10)},
         hiddenNames,
         false},
        {"end record 19 bytes into the window",
         {.zip64 = true, .comment = commentPlacingEnd(19)},
         std::nullopt,
         false},
        {"end record 20 bytes into the window",
         {.zip64 = true, .comment = commentPlacingEnd(20)},
         directoryNames,
         true},
        {"end record 20 bytes into the window, the plain one with the zip64 values",
         {.zip64 = true, .plainValues = true, .comment = commentPlacingEnd(20)},
         directoryNames,
         true},
        {"plain end record at the window's first byte",
         {.comment = commentPlacingEnd(0)},
         std::nullopt,
         false},
        {"plain end record 1 byte into the window", {.comment = commentPlacingEnd(1)}, directoryNames, true},
        // A reader that trusts the plain numbers when they are not markers takes the hidden directory.
        {"well-formed zip64 records, the plain one naming the hidden directory",
         {.zip64 = true, .plainNamesHidden = true},
         directoryNames,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadAlike(fixture(c.end), c.library, c.accepted);
    }
}

// The library takes a header's local offset from each of its zip64 fields in turn while the
// value it holds is still the marker: a first field holding the marker and a second naming
// another entry's local header folded two entries into one, which the check counted as two.
TEST(ZipDirectoryTest, AHeaderIsReadWithItsExtraFieldsAsTheLibraryReadsThemOrRefused) {
    using Names = std::vector<std::string>;
    const Names all = {"Halvex.app/", "Halvex.app/a", "Halvex.app/b"};
    /// "a"'s header read at "b"'s local header: one entry loaded for the two headers.
    const Names folded = {"Halvex.app/", "Halvex.app/b"};
    /// What "Halvex.app/a"'s central header holds beyond its numbers, given the local header
    /// offsets of "a" and "b".
    using Fields = std::function<ZipCentralExtra(std::uint64_t a, std::uint64_t b)>;
    const auto zip64 = [](std::vector<std::uint64_t> numbers) { return ZipBytes::zip64Field(numbers); };
    const struct {
        const char* name;
        Fields fields;
        std::optional<Names> library;
        bool accepted;
    } cases[] = {
        {"one zip64 field holding its own offset",
         [&](auto a, auto) {
             return ZipCentralExtra{true, zip64({a})};
         },
         all, true},
        {"another field, then the zip64 field",
         [&](auto a, auto) {
             return ZipCentralExtra{true, ZipBytes::extraField(0xcafe, "xx") + zip64({a})};
         },
         all, true},
        {"a zip64 field where the offset's place holds no marker",
         [&](auto, auto b) {
             return ZipCentralExtra{false, zip64({b})};
         },
         all, true},
        {"two zip64 fields, the first holding the marker, the second the other entry's offset",
         [&](auto, auto b) {
             return ZipCentralExtra{true, zip64({0xffffffff}) + zip64({b})};
         },
         folded, false},
        {"two zip64 fields, the first holding its own offset",
         [&](auto a, auto b) {
             return ZipCentralExtra{true, zip64({a}) + zip64({b})};
         },
         all, false},
        {"a zip64 field too short for the offset, then one holding it",
         [&](auto a, auto) {
             return ZipCentralExtra{true, ZipBytes::extraField(0x0001, "xxxx") + zip64({a})};
         },
         std::nullopt, false},
        {"a zip64 field running past the header's extra fields",
         [&](auto a, auto) {
             auto fields = zip64({a});
             fields[2] = 9;
             return ZipCentralExtra{true, fields};
         },
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes in both files, so that a header read at the other's local header loads.
        ZipBytes zip;
        const auto folder = zip.local("Halvex.app/", {}, 0755);
        const auto a = zip.local("Halvex.app/a", "x", 0755);
        const auto b = zip.local("Halvex.app/b", "x");
        zip.central(folder);
        zip.central(a, 1, c.fields(zip.localOffset(a), zip.localOffset(b)));
        zip.central(b);
        expectReadAlike(zip.finish(), c.library, c.accepted);
    }
}

TEST(ZipDirectoryTest, EachNumberOfThePlainEndRecordIsTheZip64MarkerOrTheZip64Value) {
    const auto wellFormed = fixture({.zip64 = true, .plainValues = true});
    const std::uint64_t end = wellFormed.size() - 22;
    const struct {
        const char* name;
        std::uint64_t at;
        int width;
    } numbers[] = {
        {"this disk", 4, 2}, {"the directory's disk", 6, 2},  {"headers on this disk", 8, 2},
        {"headers", 10, 2},  {"the directory's size", 12, 4}, {"the directory's offset", 16, 4},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.name);
        const auto with = [&](std::uint64_t value) {
            auto bytes = wellFormed;
            for (int i = 0; i < n.width; ++i)
                bytes[end + n.at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            return bytes;
        };
        std::uint64_t value = 0;
        for (int i = n.width - 1; i >= 0; --i) value = value << 8 | wellFormed[end + n.at + i];
        EXPECT_TRUE(checkedEntries(with(n.width == 2 ? 0xffff : 0xffffffff)).has_value());
        EXPECT_FALSE(checkedEntries(with(value + 1)).has_value());
    }
}

}  // namespace
}  // namespace halvex::test
