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
    enum class Kind { file, folder, link, hardLink, device };
    std::string name;
    Kind kind = Kind::file;
    /// A file's bytes, or a link's target.
    std::string content{};
    int mode = 0644;
};

/// A zip archive of `items`, written through a scratch file at `scratch`.
inline std::vector<std::uint8_t> makeArchive(const std::vector<ArchiveItem>& items,
                                             const std::string& scratch) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    // Zip holds no devices; those cases are written as tar, which the unpacker reads too.
    bool special = false;
    for (const auto& item : items) special = special || item.kind == ArchiveItem::Kind::device;
    special ? archive_write_set_format_pax_restricted(writer.get())
            : archive_write_set_format_zip(writer.get());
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
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.content.c_str());
                break;
            case ArchiveItem::Kind::device:
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                archive_entry_set_rdev(entry.get(), makedev(1, 3));
                break;
        }
        archive_write_header(writer.get(), entry.get());
        if (item.kind == ArchiveItem::Kind::file && !item.content.empty()) {
            archive_write_data(writer.get(), item.content.data(), item.content.size());
        }
    }
    archive_write_close(writer.get());
    std::ifstream file(scratch, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The items of a bundle "<folder>" with `identifier` and `build`.
inline std::vector<ArchiveItem> bundleItems(const std::string& folder, const std::string& identifier,
                                            const std::string& build) {
    return {
        {folder + "/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/Info.json", ArchiveItem::Kind::file,
         R"({"CFBundleIdentifier": ")" + identifier + R"(", "CFBundleVersion": ")" + build + R"("})", 0644},
        {folder + "/Contents/MacOS/", ArchiveItem::Kind::folder, "", 0755},
        {folder + "/Contents/MacOS/Halvex", ArchiveItem::Kind::file, "#!/bin/sh\nexit 0\n", 04755}};
}

}  // namespace halvex::test
