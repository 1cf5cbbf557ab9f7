/*
 * Decides which kinds of limit are offered for a process, what value a newly picked kind starts
 * from, and how the choice is explained. specFor builds the limit for a picked kind and asks
 * suggestedCap or suggestedPower for a starting value based on current use. nearestStep and stepAt
 * convert between a value and its position in a list of steps. Nothing is kept between calls, and
 * no limit is applied here. The suggestions rely on step lists in ascending order.
 */
#include "Halvex/Energy/LimitChoices.h"

#include <algorithm>
#include <cmath>

namespace halvex {

std::vector<ThrottleKind> LimitChoices::kinds(ProcessSort sort, const std::optional<ActiveLimit>& own) {
    // The cap offered matches the metric sorted by. A limit already set on the process is appended
    // if its kind is not listed, so it stays selectable: a CPU cap viewed under the energy sort
    // gives three kinds. Pause appears only in this way.
    std::vector<ThrottleKind> list{ThrottleKind::efficiency,
                                   sort == ProcessSort::energy ? ThrottleKind::power : ThrottleKind::cap};
    if (own && std::find(list.begin(), list.end(), own->spec.kind) == list.end())
        list.push_back(own->spec.kind);
    return list;
}

std::string LimitChoices::chipTitle(ThrottleKind kind) {
    switch (kind) {
        case ThrottleKind::efficiency:
            return "E-cores";
        case ThrottleKind::cap:
            return "CPU cap";
        case ThrottleKind::power:
            return "Power cap";
        case ThrottleKind::pause:
            return "Pause in back";
    }
    return {};
}

std::int64_t LimitChoices::suggestedCap(double cpuPercent, const std::vector<std::int64_t>& steps) {
    if (steps.empty()) return 50;
    // Heavy use is halved, so 300 percent aims at 150. From 60 to just under 150 the aim is 50,
    // and lighter use gets 100, which leaves it room.
    const double target = cpuPercent >= 150 ? cpuPercent / 2 : cpuPercent >= 60 ? 50 : 100;
    // Walking from the top finds the largest step not above the target: with steps 50, 100 and
    // 200, a target of 150 gives 100.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (double(*step) <= target) return *step;
    }
    // Each step is above the target, so the lowest one is the closest available.
    return steps.front();
}

std::int64_t LimitChoices::suggestedPower(double watts, const std::vector<std::int64_t>& steps) {
    // Multiplying watts by 500 gives half the draw in milliwatts: 3 W aims at 1500. Below 0.4 W
    // half would be a very tight cap, so the aim is 1000 mW.
    const double target = watts >= 0.4 ? watts * 500 : 1000;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (double(*step) <= target) return *step;
    }
    // Covers both an empty list and one whose steps all exceed the target.
    return 100;
}

ThrottleSpec LimitChoices::specFor(ThrottleKind kind, const ProcessUsage& process,
                                   const std::optional<ActiveLimit>& own) {
    ThrottleSpec spec;
    spec.cap = 50;
    spec.milliwatts = 1000;
    spec.liftInFront = false;
    if (own) {
        // Starting from the existing limit carries its other settings, such as liftInFront, over
        // to the new kind. If the kind is unchanged, the limit is returned as it is, so a value
        // already chosen is not replaced by a suggestion.
        spec = own->spec;
        if (own->spec.kind == kind) return spec;
    }
    spec.kind = kind;
    if (kind == ThrottleKind::cap) spec.cap = suggestedCap(process.cpuPercent, ThrottleSpec::capSteps());
    if (kind == ThrottleKind::power)
        spec.milliwatts = suggestedPower(process.watts, ThrottleSpec::powerSteps());
    return spec;
}

std::size_t LimitChoices::nearestStep(const std::vector<std::int64_t>& steps, std::int64_t value) {
    // An empty list also gives 0, so a caller must check for that before indexing with the result.
    std::size_t best = 0;
    for (std::size_t index = 1; index < steps.size(); ++index) {
        // Strictly nearer only, so a tie keeps the lower step.
        if (std::llabs(steps[index] - value) < std::llabs(steps[best] - value)) best = index;
    }
    return best;
}

std::int64_t LimitChoices::stepAt(const std::vector<std::int64_t>& steps, double position) {
    // Without this return, size() - 1 would wrap around to a huge number.
    if (steps.empty()) return 0;
    const double last = double(steps.size() - 1);
    // A position of 1.4 picks index 1, and positions past either end pick the end step. NaN passes
    // through std::clamp unchanged and can't be converted to an index, so non-finite input,
    // positive infinity included, picks the first step.
    const double index = std::isfinite(position) ? std::clamp(std::round(position), 0.0, last) : 0.0;
    return steps[std::size_t(index)];
}

std::string LimitChoices::shared(int processCount) {
    // The leading comma lets note insert this mid-sentence; for a single process it adds nothing.
    return processCount >= 2 ? ", shared by all " + std::to_string(processCount) + " processes"
                             : std::string();
}

std::string LimitChoices::note(const std::optional<ActiveLimit>& own, const std::optional<ActiveLimit>& limit,
                               ProcessSort sort, int processCount) {
    // The process's own limit takes precedence over one that covers it through another entry; the
    // texts for no limit come last.
    if (own) {
        switch (own->spec.kind) {
            case ThrottleKind::efficiency:
                return "Lowest priority, on the efficiency cores, with slower disk access. Good for "
                       "background "
                       "work; an app you are using will feel sluggish.";
            case ThrottleKind::cap:
                return "At most " + ThrottleSpec::coresText(own->spec.cap) + shared(processCount) +
                       ". It runs at full speed below that, and is only slowed, in slices of a few "
                       "milliseconds, while it tries to use more.";
            case ThrottleKind::power:
                return "At most " + ThrottleSpec::wattsText(own->spec.milliwatts) + " of CPU power" +
                       shared(processCount) +
                       ". It runs untouched below that, and is only slowed, in slices of a few milliseconds, "
                       "while it draws more. GPU, display and radio power can't be measured per app, so it "
                       "isn't counted.";
            case ThrottleKind::pause:
                return "Frozen whenever it isn't the app in front, and resumed the moment you switch to it. "
                       "While frozen it uses no CPU or power and can't grow, and macOS compresses its memory "
                       "first when it needs room. It also can't play audio, sync or notify.";
        }
    }
    if (limit) {
        return "Covered by the limit on " + limit->name + " (" + limit->spec.title() +
               "). Choosing a limit here gives this process its own.";
    }
    // Names the same kind of cap that kinds offers for this sort.
    return sort == ProcessSort::energy
               ? "No limit. A power cap leaves it fully responsive until it draws more than the cap."
               : "No limit. A CPU cap leaves it fully responsive until it goes over the cap.";
}

}  // namespace halvex
