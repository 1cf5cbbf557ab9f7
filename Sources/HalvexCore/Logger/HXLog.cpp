#include "HalvexCore/Logger/HXLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>

#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

constexpr off_t replaceAbove = 1024 * 1024;

std::mutex& fileMutex() {
    static std::mutex instance;
    return instance;
}

std::mutex gClockMutex;
std::shared_ptr<const Clock> gClock;

std::shared_ptr<const Clock> currentClock() {
    std::lock_guard lock(gClockMutex);
    if (gClock) return gClock;
    return SystemClock::shared();
}

/// ISO 8601 in UTC with whole seconds, as "2026-03-01T08:15:30Z".
std::string timestamp(Date now) {
    const auto seconds = static_cast<std::time_t>(std::floor(now.unixTime()));
    std::tm utc{};
    if (::gmtime_r(&seconds, &utc) == nullptr) return "1970-01-01T00:00:00Z";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

const SystemLogger& HXLog::app() {
    static const SystemLogger logger("com.halvex.app", "app");
    return logger;
}

const SystemLogger& HXLog::smc() {
    static const SystemLogger logger("com.halvex.app", "smc");
    return logger;
}

const SystemLogger& HXLog::helper() {
    static const SystemLogger logger("com.halvex.helper", "helper");
    return logger;
}

std::string HXLog::filePath() {
    return RootPrefix::resolve("/var/log/halvex-helper.log");
}

void HXLog::useClock(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(gClockMutex);
    gClock = std::move(clock);
}

void HXLog::file(std::string_view message) {
    std::string line = "[" + timestamp(currentClock()->now()) + "] ";
    line.append(message);
    line += '\n';

    // One writer at a time in this process, so a replacement never cuts another thread's
    // line; O_APPEND keeps lines of other processes whole. A link at the path is not
    // followed, and anything but a regular file (a FIFO would block) is left alone; so is
    // a hard link to another file (a second name) and a file that someone else owns, or
    // the truncation could empty a file the writer never meant to touch.
    std::lock_guard lock(fileMutex());
    UniqueFd fd(::open(filePath().c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd) return;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return;
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) return;
    if (info.st_size > replaceAbove && ::ftruncate(fd.get(), 0) != 0) return;
    writeAll(fd.get(), line);
}

}  // namespace halvex
