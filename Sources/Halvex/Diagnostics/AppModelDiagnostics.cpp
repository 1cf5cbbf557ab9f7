// The application model's diagnostics report: gathering, text and the copy action.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexCore/HelperProtocol/HelperProtocolInfo.h"
#include "HalvexCore/Version/HalvexVersion.h"
#include "Platform/ProcessInfo.h"

namespace halvex {
namespace {

/// The internet date-time in UTC with whole seconds, as "2025-03-01T09:30:00Z".
std::string internetDateTime(Date date) {
    // Rounding down rather than truncating keeps times before 1970 in the right second: -0.5
    // becomes -1, where a plain cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixTime()));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // A four-digit year gives 20 characters and the terminator, which fit with room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string yesNo(bool value) {
    return value ? "true" : "false";
}

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What one refresh collects on its way through the queues. It is moved from step to step, so no
// two queues work on the same copy and no lock is needed.
struct Gathered {
    std::vector<SMCKeyReport> reports;
    std::optional<HelperStatus> status;
    BatterySnapshot snapshot;
    MCLStatus mcl;
    std::string installation;
};

}  // namespace

// Collects in three hops: quick reads on the work queue, slow ones on the blocking-work queue,
// then publishing on the main queue. `completion` runs last, on the main queue, and does not run
// if the model is gone by then.
void AppModel::refreshDiagnostics(std::function<void()> completion) {
    // Held weakly by the queued work, like every hop of the model (see the tick).
    std::weak_ptr<AppModel> weak = weak_from_this();
    // The main queue is captured by itself because this runs on another queue, where the model may
    // no longer exist to supply it.
    auto publish = [weak, mainQueue = services_.mainQueue,
                    completion = std::move(completion)](Gathered gathered) mutable {
        mainQueue->async([weak, gathered = std::move(gathered), completion = std::move(completion)] {
            const auto self = weak.lock();
            if (!self) return;
            self->keyReports.set(gathered.reports);
            // Must precede buildDiagnostics, which reads the helper's status from this published
            // value and not from an argument; otherwise the text would show the previous status.
            self->helperStatus.set(gathered.status);
            std::string text = self->buildDiagnostics(gathered.snapshot, gathered.reports, gathered.mcl) +
                               "\n\nHelper installation:\n" + gathered.installation;
            // Read here on the main queue, not gathered earlier, so the report carries the failure
            // known at the moment of publishing.
            if (const auto& failure = self->lastInstallFailure.get())
                text += "\n\nLast install failure:\n" + *failure;
            self->diagnostics.set(std::move(text));
            // Runs after the text is published, so the callback can read the new report from
            // `diagnostics`.
            if (completion) completion();
        });
    };
    // The work queue only reads the machine, after the work already queued there; what may
    // take seconds (the daemon's status, the probe, launchd's view, the log) is gathered on
    // the blocking-work queue, so that the ticks never wait behind it and a quit, which
    // waits for the work queue, never waits for it either.
    services_.workQueue->async([hardwareService = services_.hardware, source = services_.diagnosticsSource,
                                collectQueue = blockingQueue(), publish = std::move(publish)]() mutable {
        Gathered gathered;
        auto& hardware = *hardwareService;
        if (source) {
            gathered.reports = source->keyReport();
        } else {
            // Without a source there is no key check and no fresh status read: the rows stay empty
            // and the last known status stands in.
            gathered.status = hardware.lastHelperStatus();
        }
        gathered.snapshot = hardware.readBattery();
        gathered.mcl = hardware.nativeLimitStatus();
        collectQueue->async([source, gathered = std::move(gathered), publish = std::move(publish)]() mutable {
            if (source) {
                // Waits for the daemon with a timeout of 2.0, which is why it sits on this queue;
                // the status may still be none afterwards.
                gathered.status = source->helperStatus(2.0);
                gathered.installation = source->installationReport();
            } else {
                gathered.installation = HelperInstaller::diagnosticsReport();
            }
            publish(std::move(gathered));
        });
    });
}

// Shows a progress message at once and copies only when the refresh has published its text. The
// pasteboard keeps its old contents until then.
void AppModel::copyDiagnostics() {
    statusMessage.set(std::string("Collecting diagnostics…"));
    // Needs a model already owned by a shared pointer. Only the weak reference is kept, so a
    // pending copy does not prolong the model's life.
    std::weak_ptr<AppModel> weak = shared_from_this();
    refreshDiagnostics([weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->services_.pasteboard->clearContents();
        self->services_.pasteboard->setString(self->diagnostics.get());
        self->statusMessage.set(std::string("Diagnostics copied. Paste them into your support email."));
    });
}

// Joins two kinds of input: the arguments gathered for this refresh, and values the model holds
// now, such as the backend and the helper's status. The refresh calls it on the main queue, where
// those values are set.
std::string AppModel::buildDiagnostics(const BatterySnapshot& snapshot,
                                       const std::vector<SMCKeyReport>& reports, const MCLStatus& mcl) const {
    const bool installed = services_.hardware->helperFilesInstalled();
    std::vector<std::string> lines;
    lines.push_back("Halvex diagnostics");
    lines.push_back("Date: " + internetDateTime(now()));
    lines.push_back("Halvex: " + std::string(HalvexVersion::string) + " (" +
                    std::string(HalvexVersion::build) + "), helper protocol " +
                    std::to_string(HelperProtocolInfo::version));
    lines.push_back("macOS: " + ProcessInfo::operatingSystemVersionString());
    lines.push_back("Helper state: " + helperState().diagnosticName());
    lines.push_back("Backend: " + std::string(rawValue(backend.get())) + " (" +
                    std::string(displayName(backend.get())) + ")");
    lines.push_back("Helper installed: " + yesNo(installed) + ", reachable: " + yesNo(helperAvailable.get()) +
                    ", needs background approval: " + yesNo(helperNeedsApproval.get()));
    // Without a status the whole line is left out, while the state and reachability lines above
    // still appear.
    if (const auto& status = helperStatus.get()) {
        lines.push_back("Helper: v" + status->version + " protocol " +
                        std::to_string(status->effectiveProtocolVersion()) + " pid " +
                        std::to_string(status->pid) + ", adapterCut=" + yesNo(status->adapterCut) +
                        ", sleepDisabled=" + yesNo(status->sleepDisabledByHelper));
    }
    lines.push_back("MCL: supported=" + yesNo(mcl.supported) + " enabled=" + yesNo(mcl.enabled) +
                    " limit=" + (mcl.appliedLimit ? std::to_string(*mcl.appliedLimit) : std::string("none")));
    // A missing temperature prints as "n/a", which keeps it apart from a real reading of 0.0.
    lines.push_back(
        "Battery: " + std::to_string(snapshot.percentage) + "% charging=" + yesNo(snapshot.isCharging) +
        " plugged=" + yesNo(snapshot.isPluggedIn) + " temp=" +
        (snapshot.temperatureCelsius ? formatted("%.1f", *snapshot.temperatureCelsius) : std::string("n/a")));
    lines.push_back(
        "Health: " +
        (snapshot.healthPercent ? formatted("%.1f%%", *snapshot.healthPercent) : std::string("n/a")) +
        ", cycles=" + (snapshot.cycleCount ? std::to_string(*snapshot.cycleCount) : std::string("n/a")));
    lines.push_back("SMC keys:");
    // With no rows the heading stands alone.
    for (const auto& row : reports) {
        if (row.exists) {
            lines.push_back("  " + row.key + " type=" + row.type + " size=" + std::to_string(row.size) +
                            " value=" + row.value);
        } else {
            // A row without an error text of its own reads "not found".
            lines.push_back("  " + row.key + " unavailable (" + row.error.value_or("not found") + ")");
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Newlines go between lines and not after the last, so the "\n\n" the refresh appends
        // leaves exactly one blank line before the installation block.
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace halvex
