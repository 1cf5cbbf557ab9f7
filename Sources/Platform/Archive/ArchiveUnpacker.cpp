#include "Platform/Archive/ArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "Platform/Archive/LinkContainment.h"
#include "Platform/Archive/ZipDirectory.h"

namespace halvex {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

[[noreturn]] void fail(archive* a) {
    const int code = archive_errno(a);
    const char* text = archive_error_string(a);
    throw ArchiveError(ArchiveError::Kind::libarchive, code, text ? text : "libarchive failed");
}

[[noreturn]] void unsafe(const std::string& name) {
    throw ArchiveError(ArchiveError::Kind::unsafeEntry, 0, "refused entry " + name);
}

[[noreturn]] void overBounds(const std::string& what) {
    throw ArchiveError(ArchiveError::Kind::overBounds, 0, what);
}

/// The folders an entry at `path` lies in, below the unpack folder; a folder counts itself.
int folderLevels(const std::filesystem::path& path, bool isFolder) {
    int parts = 0;
    for (const auto& part : path) {
        if (!part.empty() && part != ".") ++parts;
    }
    return isFolder ? parts : parts - 1;
}

/// Refuses what the entry is or where it goes before anything of it is written.
void checkEntry(archive_entry* entry, const std::string& folder, const UnpackBounds& bounds) {
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute()) unsafe(name);
    for (const auto& part : path) {
        if (part == "..") unsafe(name);
    }
    if (archive_entry_hardlink(entry) != nullptr) unsafe(name);
    if (archive_entry_sparse_count(entry) > 0) overBounds("sparse entry " + name);
    const auto type = archive_entry_filetype(entry);
    if (folderLevels(path, type == AE_IFDIR) > bounds.depth) overBounds("too deep: " + name);
    switch (type) {
        case AE_IFREG:
        case AE_IFDIR:
            return;
        case AE_IFLNK: {
            // Judged from where the link lies, through the links unpacked before it, and
            // it must stay in its own top-level folder (the bundle), not merely the unpack folder.
            const char* target = archive_entry_symlink(entry);
            const auto parts = std::distance(path.begin(), path.end());
            if (!target || parts < 2) unsafe(name);
            const auto top = *path.begin();
            const auto from = path.parent_path().lexically_relative(top);
            if (!LinkContainment::staysInside(folder + "/" + top.string(), from.string(), target))
                unsafe(name);
            return;
        }
        default:
            unsafe(name);
    }
}

/// The name an entry's path stands for on disk: "a/./b/" and "a//b" are both "a/b".
std::string diskName(const std::string& name) {
    std::string normal = std::filesystem::path(name).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

/// The permission bits an entry is written with, whatever the archive and the umask say:
/// folders and programs can be entered and run by all, and changed by their owner alone.
mode_t installedMode(archive_entry* entry) {
    switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            return 0755;
        case AE_IFREG:
            return (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
        default:
            return 0777;  // a link's own bits are never used
    }
}

/// Gives the folders made for entries that name none of their own the mode a folder
/// entry gets (they were made under the umask).
void setFolderModes(const std::string& folder) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            (info.st_mode & 07777) != 0755 && ::chmod(it->path().c_str(), 0755) != 0) {
            throw ArchiveError(ArchiveError::Kind::libarchive, errno,
                               "cannot set the mode of " + it->path().string());
        }
    }
    if (error) throw ArchiveError(ArchiveError::Kind::libarchive, error.value(), "cannot list " + folder);
}

}  // namespace

void ArchiveUnpacker::unpack(std::span<const std::uint8_t> bytes, const std::string& folder,
                             const UnpackBounds& bounds) {
    // The reader loads the whole central directory before the first entry: what it lists is
    // counted first, from the bytes alone.
    ZipDirectory::read(bytes, static_cast<std::uint64_t>(bounds.entries),
                       static_cast<std::uint64_t>(bounds.directoryBytes));
    Reader reader(archive_read_new(), archive_read_free);
    // Zip alone, as the updates are published; no other format, and no filter around it.
    // The central directory is read, since only it holds the modes that tell links and
    // programs from plain files.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) fail(reader.get());
    Writer writer(archive_write_disk_new(), archive_write_free);
    // The modes chosen below exactly (never the umask's, never set-id bits or owners), and
    // libarchive's own guards against ".." and writing through links as a second line.
    // Entries are written under the folder's absolute path, so absolute entry paths are
    // refused above.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);
    std::int64_t entries = 0;
    std::int64_t written = 0;
    // Writing a name twice would keep one entry and give it the other's mode.
    std::unordered_set<std::string> names;
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) fail(reader.get());
        if (++entries > bounds.entries)
            overBounds("more than " + std::to_string(bounds.entries) + " entries");
        checkEntry(entry, folder, bounds);
        if (!names.insert(diskName(archive_entry_pathname(entry))).second)
            unsafe(std::string(archive_entry_pathname(entry)) + " (a second entry of that name)");
        const bool isFile = archive_entry_filetype(entry) == AE_IFREG;
        const std::string target = folder + "/" + archive_entry_pathname(entry);
        archive_entry_set_pathname(entry, target.c_str());
        archive_entry_set_perm(entry, installedMode(entry));
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) fail(writer.get());
        if (isFile) {
            // The bytes really inflated are counted, whatever size the entry declares, and
            // every block must follow the last: a hole would make a sparse file.
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            la_int64_t next = 0;
            int read = ARCHIVE_OK;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (offset != next) overBounds("sparse entry " + target);
                next = offset + static_cast<la_int64_t>(size);
                written += static_cast<std::int64_t>(size);
                if (written > bounds.bytes)
                    overBounds("more than " + std::to_string(bounds.bytes) + " bytes unpacked");
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                    fail(writer.get());
            }
            if (read != ARCHIVE_EOF) fail(reader.get());
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) fail(writer.get());
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) fail(writer.get());
    setFolderModes(folder);
    // The finished tree once more, as the kernel resolves it.
    if (const auto escape = LinkContainment::firstEscape(folder)) unsafe(*escape);
}

}  // namespace halvex
