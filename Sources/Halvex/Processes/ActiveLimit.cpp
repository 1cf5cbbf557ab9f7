/*
 * Builds the ids of limits and the one-line status the interface shows, in which the first
 * matching state decides the text.
 */
#include "Halvex/Processes/ActiveLimit.h"

#include "Halvex/Processes/NumberText.h"

namespace halvex {

std::string ActiveLimit::manualId(Pid pid) {
    return "pid:" + std::to_string(pid);
}

std::string ActiveLimit::ruleId(const Uuid& rule) {
    return "rule:" + rule.text();
}

std::string ActiveLimit::statusText() const {
    if (lifted) return "In front, running at full speed";
    // Applies only when all covered processes run in a terminal: 3 of 3 gets this text, 2 of 3
    // goes on to the usual one. The test for more than zero keeps a limit without processes from
    // matching as 0 of 0.
    if (spec.kind != ThrottleKind::efficiency && processCount > 0 && processCount == softCount) {
        if (!bandAvailable)
            return "Runs in a terminal, so it is left running \u00B7 " + fixedText(cpuPercent, 0) + "%";
        return "Runs in a terminal, so it is kept on the efficiency cores instead \u00B7 " +
               fixedText(cpuPercent, 0) + "%";
    }
    // 1.5 W reads "1.5 W" and 0.95 W reads "950 mW".
    const std::string power =
        watts >= 0.995 ? fixedText(watts, 1) + " W" : fixedText(watts * 1000, 0) + " mW";
    // Below one percent the limit counts as not slowing anything.
    const bool held = heldPercent >= 1;
    switch (spec.kind) {
        case ThrottleKind::pause:
            return "Frozen until you bring it to the front";
        case ThrottleKind::power:
            return held ? "Held at " + power + " \u00B7 wants more, slowed " + fixedText(heldPercent, 0) +
                              "% of the time"
                        : "Using " + power + " \u00B7 inside the cap, not being slowed";
        case ThrottleKind::cap:
            return held ? "Held at " + fixedText(cpuPercent, 0) + "% \u00B7 wants more, slowed " +
                              fixedText(heldPercent, 0) + "% of the time"
                        : "Using " + fixedText(cpuPercent, 0) + "% \u00B7 inside the cap, not being slowed";
        case ThrottleKind::efficiency:
            return "On the efficiency cores, using " + fixedText(cpuPercent, 0) + "%";
    }
    // Reached only by a kind without a case above.
    return {};
}

}  // namespace halvex
