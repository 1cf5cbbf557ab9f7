/*
 * Builds archives with libarchive and hands them back as bytes in memory. makeArchive settles on
 * one format for the whole list, writes each item's header and data to a scratch file, closes the
 * archive and reads that file back. bundleItems prepares a list of items for an application
 * bundle, which a caller can extend or alter before passing it on. The scratch file stays on disk
 * afterwards, and a later call with the same path overwrites it.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvex::test {

/// One entry of a test archive.
struct ArchiveItem {
    /// `sparse`: a file of `content` after a hole of a mebibyte.
    enum class Kind { file, folder, link, hardLink, device, sparse };
    std::string name;
    Kind kind = Kind::file;
    /// A file's bytes, or a link's target.
    std::string content{};
    // Permission bits only, since the file type comes from `kind`. The set-user-ID bit fits here
    // too, as in 04755.
    int mode = 0644;
};

/// `zipStored`: zip without compression, quick to make for large test archives.
/// `zip64`: zip with the zip64 records a writer adds past 65535 entries or 4 GiB.
enum class ArchiveFormat { zip, zipStored, zip64, tar };

/// A zip archive of `items` (a tar one when asked, or when an item is a device or
/// sparse, which zip cannot hold), written through a scratch file at `scratch`.
inline std::vector<std::uint8_t> makeArchive(const std::vector<ArchiveItem>& items,
                                             const std::string& scratch,
                                             ArchiveFormat format = ArchiveFormat::zip) {
    constexpr la_int64_t hole = 1 << 20;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    // The whole list is checked before anything is written, because an archive has one format,
    // chosen before it is opened. A single device among many files turns even a zip64 request into
    // tar, and the zip options below are then skipped.
    for (const auto& item : items) {
        if (item.kind == ArchiveItem::Kind::device || item.kind == ArchiveItem::Kind::sparse)
            format = ArchiveFormat::tar;
    }
    format == ArchiveFormat::tar ? archive_write_set_format_pax(writer.get())
                                 : archive_write_set_format_zip(writer.get());
    // Format options take effect only after the format is set, and must come before the archive is
    // opened.
    if (format == ArchiveFormat::zipStored)
        archive_write_set_format_option(writer.get(), "zip", "compression", "store");
    if (format == ArchiveFormat::zip64) archive_write_set_format_option(writer.get(), "zip", "zip64", "1");
    if (archive_write_open_filename(writer.get(), scratch.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("archive");
    for (const auto& item : items) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.name.c_str());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.mode));
        switch (item.kind) {
            case ArchiveItem::Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // The size goes into the header ahead of the data, and libarchive drops bytes
                // written beyond it.
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
                break;
            case ArchiveItem::Kind::folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case ArchiveItem::Kind::link:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), item.content.c_str());
                break;
            case ArchiveItem::Kind::hardLink:
                // `content` is the name of the entry linked to. No size is set and no data
                // follows.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.content.c_str());
                break;
            case ArchiveItem::Kind::sparse:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // The size counts the hole as well: 5 bytes of content give 1048576 + 5 = 1048581.
                archive_entry_set_size(entry.get(), hole + static_cast<la_int64_t>(item.content.size()));
                archive_entry_sparse_add_entry(entry.get(), hole,
                                               static_cast<la_int64_t>(item.content.size()));
                break;
            case ArchiveItem::Kind::device:
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                archive_entry_set_rdev(entry.get(), makedev(1, 3));
                break;
        }
        archive_write_header(writer.get(), entry.get());
        // For links `content` has already served as the target, so it must not be written again as
        // data.
        if ((item.kind == ArchiveItem::Kind::file || item.kind == ArchiveItem::Kind::sparse) &&
            !item.content.empty()) {
            archive_write_data(writer.get(), item.content.data(), item.content.size());
        }
    }
    // Closing writes the archive's trailing records, such as the zip directory, and flushes the
    // file. Reading it back any earlier would give a cut-off archive.
    archive_write_close(writer.get());
    std::ifstream file(scratch, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The items of a bundle "<folder>" with `identifier` and `build`.
inline std::vector<ArchiveItem> bundleItems(const std::string& folder, const std::string& identifier,
                                            const std::string& build) {
    // Each folder precedes what it holds. The identifier and build go into the JSON unescaped, so
    // they must contain no quote or backslash: "a.b" and "7" give {"CFBundleIdentifier": "a.b",
    // "CFBundleVersion": "7"}.
    return {
        {folder + "/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/Info.json", ArchiveItem::Kind::file,
         R"({"CFBundleIdentifier": ")" + identifier + R"(", "CFBundleVersion": ")" + build + R"("})", 0644},
        {folder + "/Contents/MacOS/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/MacOS/Halvex", ArchiveItem::Kind::file, "#!/bin/sh\nexit 0\n", 04755}};
}

}  // namespace halvex::test
