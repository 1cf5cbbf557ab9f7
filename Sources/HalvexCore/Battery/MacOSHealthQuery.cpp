/*
 * Turns the text of a profiler run into battery health figures and serves them to callers from one
 * cached answer. A call to get() first looks at the cache under the lock; if that is too old, it
 * runs the injected runner and parses the text with the lock released, then locks again to store
 * figures and time together. The mutex guards just those two fields, while parse() works on its
 * argument alone.
 */
#include "HalvexCore/Battery/MacOSHealthQuery.h"

#include <vector>

#include "Platform/ParseNumber.h"
#include "Platform/RootPrefix.h"
#include "Platform/Subprocess.h"
#include "Platform/Trimmed.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

constexpr std::string_view maximumCapacityLabel = "Maximum Capacity:";
constexpr std::string_view conditionLabel = "Condition:";
constexpr std::string_view cycleCountLabel = "Cycle Count:";
/// What surrounds the profiler's labels and values.
constexpr std::string_view blanks = " \t";

// Cuts out each occurrence, wherever it stands, by copying the stretches between matches. The
// piece must not be empty, since the search would then never move forward.
std::string withoutAll(std::string_view text, std::string_view piece) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(piece, start)) != std::string_view::npos;
         start = found + piece.size()) {
        result.append(text.substr(start, found - start));
    }
    result.append(text.substr(start));
    return result;
}

/// A whole decimal number with an optional sign, and nothing else.
std::optional<int> decimal(std::string_view text) {
    // The plus is dropped before parsing; without the second check "+-5" would go on as "-5" and
    // could pass for a number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    return parseNumber<int>(text);
}

/// The line's text after its label, trimmed.
std::string valueAfter(std::string_view line, std::string_view label) {
    return std::string(trimmed(withoutAll(line, label), blanks));
}

}  // namespace

MacOSHealthQuery::MacOSHealthQuery(std::shared_ptr<const Clock> clock, Runner runner)
    : clock_(std::move(clock)), runner_(std::move(runner)) {}

std::optional<MacOSHealthInfo> MacOSHealthQuery::get(double maxAge) {
    {
        std::lock_guard lock(mutex_);
        if (cached_ && takenAt_ && clock_->uptime() - *takenAt_ < maxAge) return cached_;
    }
    // The profiler takes seconds: other callers may use the cache meanwhile.
    const auto output = runner_();
    const auto parsed = output ? parse(*output) : std::nullopt;
    std::lock_guard lock(mutex_);
    // A failed run leaves takenAt_ alone too, so old figures don't start to look fresh.
    if (!parsed) return cached_;
    cached_ = parsed;
    // Age counts from the end of the run, not from its start.
    takenAt_ = clock_->uptime();
    return cached_;
}

std::optional<MacOSHealthInfo> MacOSHealthQuery::parse(std::string_view output) {
    if (!isValidUtf8(output)) return std::nullopt;
    MacOSHealthInfo info;
    std::size_t start = 0;
    // The bound includes size() so that a last line without a newline is read. For "a\nb" the
    // lines start at 0 and 2, then start becomes 4 and the loop ends.
    while (start <= output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string_view raw = output.substr(start, end - start);
        start = end + 1;
        if (raw.empty()) continue;
        const std::string_view line = trimmed(raw, blanks);
        if (line.starts_with(maximumCapacityLabel)) {
            // "Maximum Capacity: 87%" becomes "87%", then "87", then 87. If a label occurs twice,
            // the later line wins, even when its number does not parse.
            info.maximumCapacityPercent = decimal(withoutAll(valueAfter(line, maximumCapacityLabel), "%"));
        } else if (line.starts_with(conditionLabel)) {
            info.condition = valueAfter(line, conditionLabel);
        } else if (line.starts_with(cycleCountLabel)) {
            const std::string rest = valueAfter(line, cycleCountLabel);
            info.cycleCount = rest.empty() ? std::nullopt : decimal(rest);
        }
    }
    // Valid text with none of the labels gives a result whose three fields are absent, and get()
    // caches it like any other.
    return info;
}

std::optional<std::string> MacOSHealthQuery::runSystemProfiler() {
    Subprocess::Options options;
    options.captureOutput = true;
    options.timeLimit = profilerTimeLimit;
    auto result =
        Subprocess::run(RootPrefix::resolve("/usr/sbin/system_profiler"), {"SPPowerDataType"}, options);
    if (!result.launched || result.timedOut) return std::nullopt;
    return std::move(result.output);
}

MacOSHealthQuery& MacOSHealthQuery::shared() {
    static MacOSHealthQuery instance(SystemClock::shared(), &MacOSHealthQuery::runSystemProfiler);
    return instance;
}

}  // namespace halvex
