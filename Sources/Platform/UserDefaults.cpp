#include "Platform/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/AtomicFile.h"
#include "Platform/Base64.h"
#include "Platform/HomeFolder.h"
#include "Platform/JsonInteger.h"
#include "Platform/JsonObjectMembers.h"
#include "Platform/RegularFile.h"
#include "Platform/SystemLog.h"

namespace halvex {
namespace {

using nlohmann::json;

// Preferences are small; a bigger file is not one of ours and reads as damaged.
constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

// One lock for every domain: changes are rare, and it orders the instances that
// share a file.
std::mutex gMutex;

/// What the file looked like when it was last read or written.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{true,         info.st_dev,         info.st_ino,
                        info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

/// The identity of whatever is at `path` itself (a link is not followed, as it is not read).
FileIdentity identityOf(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return FileIdentity{};
    return identityOf(info);
}

/// What was found at the domain's file.
struct FileContents {
    json entries = json::object();
    FileIdentity identity;
    /// Something at the path that holds more than it gives: a regular file that is not a
    /// JSON object of entries, or too large to be one, or that could not be opened, a link,
    /// a folder (each reads as empty), or a file with an entry that cannot be read (the
    /// others are read). It is kept aside before anything replaces it. A FIFO, a socket or
    /// a device reads as empty too, but holds nothing to keep.
    bool unreadable = false;
};

/// The file's entries, or none when it is missing, damaged or not a regular file; an entry
/// that cannot be read costs only itself. The file is opened non-blocking and without
/// following a link, so that a FIFO at the path cannot hold the caller up.
FileContents readEntries(const std::string& path) {
    FileContents contents;
    std::string text;
    struct stat info;
    const auto result = RegularFile::read(path, text, {.limit = maximumFileBytes}, &info);
    if (result == RegularFile::Result::missing) return contents;
    if (result != RegularFile::Result::read) {
        struct stat found;
        if (::lstat(path.c_str(), &found) != 0) return contents;
        contents.identity = identityOf(found);
        contents.unreadable = S_ISREG(found.st_mode) || S_ISLNK(found.st_mode) || S_ISDIR(found.st_mode);
        return contents;
    }
    contents.identity = identityOf(info);
    // An empty file holds nothing to lose.
    if (text.empty()) return contents;
    auto parsed = JsonObjectMembers::parse(text);
    if (!parsed) {
        contents.unreadable = true;
        return contents;
    }
    contents.entries = std::move(parsed->object);
    contents.unreadable = !parsed->whole;
    return contents;
}

/// Moves the unreadable file at `path` to "<path>.corrupt-<unix time>" (numbered after
/// an earlier one of the same second) and logs it; throws UserDefaultsError when it stays.
void keepAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(static_cast<long long>(::time(nullptr)));
    std::string target = stem;
    struct stat info;
    for (int number = 1; ::lstat(target.c_str(), &info) == 0; ++number)
        target = stem + "-" + std::to_string(number);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        const int error = errno;
        // Gone since it was read: there is nothing left to keep.
        if (error == ENOENT) return;
        throw UserDefaultsError("Could not keep the unreadable " + path + " as " + target + ": " +
                                std::strerror(error));
    }
    SystemLogger("com.halvex.app", "defaults").log("The unreadable " + path + " was kept as " + target);
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

struct UserDefaults::Cache {
    json entries = json::object();
    std::optional<FileIdentity> loaded;
    /// The file last seen could not be read and must be kept before it is replaced.
    bool unreadable = false;

    /// Re-reads the file when it is not the one last seen.
    void refresh(const std::string& path) {
        if (loaded && *loaded == identityOf(path)) return;
        FileContents contents = readEntries(path);
        entries = std::move(contents.entries);
        loaded = contents.identity;
        unreadable = contents.unreadable;
    }

    void write(const std::string& folder, const std::string& path, json updated) {
        try {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
            ::mkdir(folder.c_str(), 0700);
            // Everything the file held would be lost with it: settings, saved limits, flags.
            if (unreadable) keepAside(path);
            unreadable = false;
            AtomicFile::write(path, updated.dump(2) + "\n", 0600);
        } catch (const AtomicFileError& error) {
            loaded.reset();
            unreadable = false;
            throw UserDefaultsError(error.what());
        } catch (const json::exception&) {
            // The only thing that stops a JSON value from being written out is text that is not UTF-8.
            throw UserDefaultsError("Could not save " + path + ": keys and texts must be UTF-8");
        }
        entries = std::move(updated);
        loaded = identityOf(path);
    }
};

UserDefaults::UserDefaults(std::string folder, std::string domain) : folder_(std::move(folder)) {
    if (!isPlainFileName(domain)) throw UserDefaultsError("\"" + domain + "\" is not a preferences domain");
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    path_ = folder_ + "/" + domain + ".json";

    static std::map<std::string, std::weak_ptr<Cache>> caches;
    std::lock_guard lock(gMutex);
    std::erase_if(caches, [](const auto& item) { return item.second.expired(); });
    auto& slot = caches[path_];
    cache_ = slot.lock();
    if (!cache_) {
        cache_ = std::make_shared<Cache>();
        slot = cache_;
    }
}

UserDefaults& UserDefaults::standard() {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<UserDefaults>> instances;
    const std::string folder = defaultFolder();
    std::lock_guard lock(mutex);
    auto& instance = instances[folder];
    if (!instance) instance = std::make_unique<UserDefaults>(folder);
    return *instance;
}

std::string UserDefaults::defaultFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return std::string(config) + "/halvex";
    }
    if (const auto home = homeFolder()) return *home + "/.config/halvex";
    throw UserDefaultsError("There is no home folder to keep the preferences in");
}

std::optional<json> UserDefaults::entryValue(std::string_view key, std::string_view type) const {
    std::lock_guard lock(gMutex);
    cache_->refresh(path_);
    const auto entry = cache_->entries.find(std::string(key));
    if (entry == cache_->entries.end() || !entry->is_object()) return std::nullopt;
    const auto tag = entry->find("type");
    const auto value = entry->find("value");
    if (tag == entry->end() || value == entry->end() || !tag->is_string() || *tag != type)
        return std::nullopt;
    return *value;
}

void UserDefaults::store(std::string_view key, std::string_view type, json value) {
    std::lock_guard lock(gMutex);
    cache_->refresh(path_);
    json updated = cache_->entries;
    updated[std::string(key)] = json{{"type", type}, {"value", std::move(value)}};
    cache_->write(folder_, path_, std::move(updated));
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    const auto value = entryValue(key, "bool");
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    const auto value = entryValue(key, "integer");
    if (!value) return std::nullopt;
    return jsonInteger(*value);
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const auto value = entryValue(key, "double");
    if (!value || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    const auto value = entryValue(key, "string");
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<Date> UserDefaults::dateValue(std::string_view key) const {
    const auto value = entryValue(key, "date");
    if (!value || !value->is_number()) return std::nullopt;
    const double seconds = value->get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return Date{seconds};
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataValue(std::string_view key) const {
    const auto value = entryValue(key, "data");
    if (!value || !value->is_string()) return std::nullopt;
    return Base64::decode(value->get_ref<const std::string&>());
}

std::optional<json> UserDefaults::jsonValue(std::string_view key) const {
    return entryValue(key, "json");
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(gMutex);
    cache_->refresh(path_);
    return cache_->entries.contains(std::string(key));
}

void UserDefaults::setBool(std::string_view key, bool value) {
    store(key, "bool", value);
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    store(key, "integer", value);
}

void UserDefaults::setDouble(std::string_view key, double value) {
    if (!std::isfinite(value)) throw UserDefaultsError("Only finite numbers can be stored");
    store(key, "double", value);
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    store(key, "string", std::string(value));
}

void UserDefaults::setDate(std::string_view key, Date value) {
    if (!std::isfinite(value.secondsSinceReference))
        throw UserDefaultsError("Only finite dates can be stored");
    store(key, "date", value.secondsSinceReference);
}

void UserDefaults::setData(std::string_view key, std::span<const std::uint8_t> value) {
    store(key, "data", Base64::encode(value));
}

void UserDefaults::setJSON(std::string_view key, const json& value) {
    store(key, "json", value);
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(gMutex);
    cache_->refresh(path_);
    if (!cache_->entries.contains(std::string(key))) return;
    json updated = cache_->entries;
    updated.erase(std::string(key));
    cache_->write(folder_, path_, std::move(updated));
}

void UserDefaults::copyEntry(std::string_view from, std::string_view to) {
    std::lock_guard lock(gMutex);
    cache_->refresh(path_);
    const auto entry = cache_->entries.find(std::string(from));
    if (entry == cache_->entries.end()) return;
    json updated = cache_->entries;
    updated[std::string(to)] = *entry;
    cache_->write(folder_, path_, std::move(updated));
}

}  // namespace halvex
