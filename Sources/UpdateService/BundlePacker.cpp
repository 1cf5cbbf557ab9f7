/*
 * Streams a folder tree into a zip file through libarchive. packBundle opens the archive, adds the
 * folder itself and then what lies below it, while add writes one header and, for a regular file,
 * its contents. Failures leave as exceptions, and the smart pointers free the writer and the entry
 * on the way out.
 */
#include "UpdateService/BundlePacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace halvex {

namespace {

namespace fs = std::filesystem;

using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// libarchive's codes get more negative as they get worse, so a warning passes and only what lies
// below it throws.
void check(archive* a, int status) {
    if (status < ARCHIVE_WARN)
        throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "libarchive");
}

void add(archive* a, const fs::path& path, const std::string& name) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot read " + path.string());
    Entry entry(archive_entry_new(), archive_entry_free);
    archive_entry_copy_stat(entry.get(), &info);
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Must follow copy_stat, which fills in the ids of the file's real owner and group.
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    std::ifstream file;
    if (S_ISLNK(info.st_mode)) {
        archive_entry_set_symlink(entry.get(), fs::read_symlink(path).c_str());
    } else if (S_ISREG(info.st_mode)) {
        file.open(path, std::ios::binary);
        if (!file) throw std::runtime_error("cannot read " + path.string());
    }
    check(a, archive_write_header(a, entry.get()));
    if (!S_ISREG(info.st_mode)) return;
    // In blocks: a bundle's program runs to hundreds of megabytes.
    std::vector<char> block(1 << 20);
    std::int64_t written = 0;
    while (file) {
        // The last read meets the end and fails the stream, yet gcount still tells how much it
        // got, so a short final block is written before the loop ends.
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto count = file.gcount();
        if (count > 0 && archive_write_data(a, block.data(), static_cast<std::size_t>(count)) < 0)
            check(a, ARCHIVE_FATAL);
        written += count;
    }
    // A file that changed while it was packed would be cut short or padded: refused instead.
    if (!file.eof() || written != info.st_size)
        throw std::runtime_error("cannot read " + path.string() + " whole");
}

}  // namespace

void packBundle(const std::string& bundle, const std::string& archivePath) {
    const fs::path root = fs::path(bundle).lexically_normal();
    // A trailing slash leaves an empty file name: "/apps/Foo.app/" has to become "/apps/Foo.app"
    // before its name can be taken.
    const fs::path folder = root.has_filename() ? root : root.parent_path();
    Writer writer(archive_write_new(), archive_write_free);
    check(writer.get(), archive_write_set_format_zip(writer.get()));
    check(writer.get(), archive_write_open_filename(writer.get(), archivePath.c_str()));
    const std::string top = folder.filename().string();
    add(writer.get(), folder, top + "/");
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string name = top + "/" + fs::relative(item.path(), folder).string();
        // is_directory follows links, so the second test keeps a link to a folder from being named
        // like a folder.
        add(writer.get(), item.path(), item.is_directory() && !item.is_symlink() ? name + "/" : name);
    }
    // Closing writes the zip's central directory. It is done here because the deleter would drop
    // its status.
    check(writer.get(), archive_write_close(writer.get()));
}

}  // namespace halvex
