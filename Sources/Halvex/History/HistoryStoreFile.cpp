// The history file: reading it at start, writing it whole, keeping an unreadable one.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "Halvex/History/HistoryStore.h"
#include "Halvex/Settings/JsonField.h"
#include "HalvexCore/Logger/HXLog.h"
#include "Platform/AtomicFile.h"
#include "Platform/RegularFile.h"

namespace halvex {
namespace {

using nlohmann::json;

/// A week of samples a minute apart takes a few megabytes; anything far beyond
/// that is not a history file of ours.
constexpr std::size_t largestFile = 64 * 1024 * 1024;

/// The history could not be written; the text says where and why.
class HistorySaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Archive {
    std::vector<HistorySample> samples;
    std::vector<HealthSample> health;
};

std::optional<Archive> decodeArchive(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto samples = jsonRequired(value, "samples",
                                [](const json& list) { return jsonList(list, HistorySample::fromJSON); });
    auto health = jsonRequired(value, "health",
                               [](const json& list) { return jsonList(list, HealthSample::fromJSON); });
    if (!samples || !health) return std::nullopt;
    return Archive{std::move(*samples), std::move(*health)};
}

std::string encodeArchive(const std::vector<HistorySample>& samples,
                          const std::vector<HealthSample>& health) {
    json sampleList = json::array();
    for (const auto& sample : samples) sampleList.push_back(sample.toJSON());
    json healthList = json::array();
    for (const auto& entry : health) healthList.push_back(entry.toJSON());
    return json{{"samples", std::move(sampleList)}, {"health", std::move(healthList)}}.dump();
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

void HistoryStore::load() {
    std::string text;
    // Opened without waiting and without following a link: a FIFO at the path would
    // otherwise hold the application's start for good.
    const auto result = RegularFile::read(path_, text, {.limit = largestFile});
    if (result == RegularFile::Result::missing) return;
    // From here on, whatever is at the path is kept unless it reads as a whole history.
    fileUnreadable_ = true;
    if (result != RegularFile::Result::read) return;
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return;
    auto archive = decodeArchive(parsed);
    if (!archive) return;
    fileUnreadable_ = false;

    const Date cutoff = clock_->now() - keptSeconds;
    std::erase_if(archive->samples, [cutoff](const HistorySample& sample) { return sample.t < cutoff; });
    samples_ = std::move(archive->samples);
    health_ = std::move(archive->health);
    lastSample_ = samples_.empty() ? Date::distantPast() : samples_.back().t;
}

void HistoryStore::save() {
    if (!dirty_) return;
    try {
        writeFile();
        dirty_ = false;
        lastSave_ = clock_->now();
    } catch (const std::exception& error) {
        HXLog::file(std::string("history save failed: ") + error.what());
    }
}

void HistoryStore::writeFile() {
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
        std::error_code failure;
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            throw HistorySaveError("Could not create the folder " + folder.string() + ": " +
                                   failure.message());
        }
    }
    const std::string text = encodeArchive(samples_, health_);
    if (fileUnreadable_) setAsideUnreadableFile();
    AtomicFile::write(path_, text);
}

void HistoryStore::setAsideUnreadableFile() {
    const double now = std::floor(clock_->now().unixTime());
    const long long stamp = std::isfinite(now) && std::fabs(now) < 1e15 ? static_cast<long long>(now) : 0;
    const std::string stem = path_ + ".corrupt-" + std::to_string(stamp);
    // Never replace an earlier copy: a second one in the same second gets a number.
    std::string target = stem;
    for (int number = 1; exists(target); ++number) target = stem + "-" + std::to_string(number);
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        const int error = errno;
        // Gone since it was read: there is nothing left to keep.
        if (error != ENOENT) {
            throw HistorySaveError("Could not keep the unreadable " + path_ + " as " + target + ": " +
                                   std::strerror(error));
        }
    }
    fileUnreadable_ = false;
}

}  // namespace halvex
