#include "Platform/Archive/ArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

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

// A relative path whose parts are never "..", and which stays a path below the folder.
bool staysInside(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute()) return false;
    int depth = 0;
    for (const auto& part : path) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

void checkEntry(archive_entry* entry) {
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute()) unsafe(name);
    for (const auto& part : path) {
        if (part == "..") unsafe(name);
    }
    if (archive_entry_hardlink(entry) != nullptr) unsafe(name);
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
            return;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            // The target is read from the link's own folder.
            if (!target || !staysInside(path.parent_path() / target)) unsafe(name);
            return;
        }
        default:
            unsafe(name);
    }
}

}  // namespace

void ArchiveUnpacker::unpack(std::span<const std::uint8_t> bytes, const std::string& folder) {
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) fail(reader.get());
    Writer writer(archive_write_disk_new(), archive_write_free);
    // Permission bits only (never set-id bits or owners), and libarchive's own guards
    // against ".." and writing through links as a second line. Entries are written
    // under the folder's absolute path, so absolute entry paths are refused above.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) fail(reader.get());
        checkEntry(entry);
        const std::string target = folder + "/" + archive_entry_pathname(entry);
        archive_entry_set_pathname(entry, target.c_str());
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) fail(writer.get());
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int read = ARCHIVE_OK;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                    fail(writer.get());
            }
            if (read != ARCHIVE_EOF) fail(reader.get());
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) fail(writer.get());
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) fail(writer.get());
}

}  // namespace halvex
