#include "Halvex/Processes/ProcessThrottler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Halvex/Processes/CapLimitEngine.h"
#include "Halvex/Processes/ProcessInfoReader.h"
#include "Halvex/Processes/ProtectedProcesses.h"
#include "Halvex/Processes/ThrottleError.h"
#include "Platform/BootSession.h"
#include "Platform/Process/BackgroundBand.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

/// A figure rounded to a whole number of `step`s, halves away from zero; 0 when it is no number.
double rounded(double value, double stepsPerUnit) {
    const double result = std::round(value * stepsPerUnit) / stepsPerUnit;
    return std::isfinite(result) ? result : 0.0;
}

bool sameIds(const std::vector<ActiveLimit>& a, const std::vector<ActiveLimit>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ActiveLimit& x, const ActiveLimit& y) { return x.id == y.id; });
}

}  // namespace

ProcessThrottler::ProcessThrottler(MainQueue& main)
    : ProcessThrottler(Environment{ProcessTable::system(), ProcessSignals::system(), ProcessControl::system(),
                                   RunningApplications::system(), UserDefaults::standard(), main,
                                   std::make_unique<CapLimitEngine>(), BootSession::identifier(),
                                   BackgroundBand().available()}) {}

ProcessThrottler::ProcessThrottler(Environment environment)
    : table_(environment.table),
      workspace_(environment.workspace),
      main_(environment.main),
      gate_(environment.table, environment.signals),
      recovery_({environment.table, environment.signals, environment.control, environment.defaults,
                 environment.bootId}),
      engine_(std::move(environment.engine)),
      alive_(std::make_shared<ProcessThrottler*>(this)),
      bandAvailable_(environment.bandAvailable) {
    recovery_.recover();

    // Reports and activations arrive on other threads; both are handled on the
    // main queue, and only while the throttler still exists.
    const std::weak_ptr<ProcessThrottler*> weak = alive_;
    MainQueue& queue = main_;
    engine_->setOnStats([weak, &queue](const CapEngineReport& report) {
        queue.async([weak, report] {
            if (const auto alive = weak.lock()) (*alive)->absorb(report);
        });
    });
    const Pid self = table_.selfPid();
    activation_ = workspace_.subscribeActivations([weak, &queue, self](const RunningApplication& app) {
        // Switching to this application's own windows keeps the previous app in front.
        if (app.pid == self) return;
        queue.async([weak, pid = app.pid] {
            if (const auto alive = weak.lock()) (*alive)->engine_->setFrontmost(pid);
        });
    });
    if (activation_) {
        if (const auto front = workspace_.frontmostApplication(); front && front->pid != self) {
            engine_->setFrontmost(front->pid);
        }
    }
}

ProcessThrottler::~ProcessThrottler() {
    activation_.reset();
    alive_.reset();
}

int ProcessThrottler::addObserver(Observer observer) {
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void ProcessThrottler::removeObserver(int id) {
    observers_.erase(id);
}

void ProcessThrottler::publish(std::vector<ActiveLimit> list) {
    limits_ = std::move(list);
    const auto observers = observers_;  // an observer may add or remove observers
    for (const auto& [id, observer] : observers) observer(limits_);
}

std::string ProcessThrottler::executableName(Pid pid) const {
    if (const auto path = ProcessInfoReader::path(pid, table_)) return lastComponent(*path);
    const std::string name = table_.shortName(pid);
    return decodeUtf8Lossy(name.substr(0, name.find('\0')));
}

bool ProcessThrottler::isFrontableApp(Pid pid) const {
    if (!hasFrontmostSource()) return false;
    const auto app = workspace_.application(pid);
    return app && app->activationPolicy == ActivationPolicy::regular;
}

void ProcessThrottler::apply(Pid pid, const std::string& name, const ThrottleSpec& spec,
                             std::uint64_t started) {
    const auto path = ProcessInfoReader::path(pid, table_);
    const std::string executable = path ? lastComponent(*path) : name;
    if (pid <= 1 || pid == table_.selfPid()) throw ThrottleError(EPERM, name, true);
    if (ProtectedProcesses::isProtectedName(executable) || ProtectedProcesses::isProtected(pid, table_)) {
        throw ThrottleError(EPERM, name, true);
    }
    if (const int error = gate_.send(ProcessSignalGate::Pinned{pid, started}, 0); error != 0)
        throw ThrottleError(error, name);
    if (spec.kind == ThrottleKind::pause && !isFrontableApp(pid)) throw ThrottleError(0, name, false, true);
    // A process moved into the band here would stay slowed for good.
    if (spec.kind == ThrottleKind::efficiency && !bandAvailable_)
        throw ThrottleError(0, name, false, false, true);

    // The manual limit takes the process over from any rule.
    std::vector<ActiveLimit> list;
    for (ActiveLimit limit : limits_) {
        if (limit.fromRule) {
            std::erase(limit.roots, pid);
            if (limit.roots.empty()) continue;
        }
        list.push_back(std::move(limit));
    }
    const std::string id = ActiveLimit::manualId(pid);
    const auto existing =
        std::find_if(list.begin(), list.end(), [&](const ActiveLimit& limit) { return limit.id == id; });
    if (existing != list.end()) {
        existing->name = name;
        existing->spec = spec;
    } else {
        ActiveLimit limit;
        limit.id = id;
        limit.name = name;
        limit.spec = spec;
        limit.roots = {pid};
        list.insert(list.begin(), std::move(limit));
    }
    // The process behind the pid now (or the one that was meant) is the one limited.
    if (started != 0) {
        rootStarts_[pid] = started;
    } else {
        rootStarts_.erase(pid);
    }
    commit(std::move(list));
}

void ProcessThrottler::release(Pid pid) {
    release(ActiveLimit::manualId(pid));
}

void ProcessThrottler::release(const std::string& id) {
    std::vector<ActiveLimit> list = limits_;
    std::erase_if(list, [&](const ActiveLimit& limit) { return limit.id == id; });
    commit(std::move(list));
}

void ProcessThrottler::enforce(const std::vector<ProcessRule>& rules, bool onBattery) {
    std::vector<const ProcessRule*> applicable;
    for (const ProcessRule& rule : rules) {
        if (rule.appliesNow(onBattery)) applicable.push_back(&rule);
    }
    std::vector<std::vector<Pid>> matches(applicable.size());
    // A rule the band would carry cannot apply here: it is refused, never half applied.
    const auto refusedHere = [this](const ProcessRule& rule) {
        return rule.spec.kind == ThrottleKind::efficiency && !bandAvailable_;
    };
    std::vector<int> refusedMatches(applicable.size(), 0);
    if (!applicable.empty()) {
        std::set<Pid> taken = {table_.selfPid()};
        for (const ActiveLimit& limit : limits_) {
            if (!limit.fromRule) taken.insert(limit.roots.begin(), limit.roots.end());
        }
        for (const Pid pid : table_.allPids()) {
            if (pid <= 1 || taken.contains(pid)) continue;
            // A process that cannot be named (or exited meanwhile) matches nothing.
            const std::string executable = executableName(pid);
            if (executable.empty() || ProtectedProcesses::isProtectedName(executable)) continue;
            for (std::size_t i = 0; i < applicable.size(); ++i) {
                if (!applicable[i]->matches(executable)) continue;
                // The first matching rule decides, also when it cannot take the process.
                const ThrottleKind kind = applicable[i]->spec.kind;
                const bool usable =
                    (kind != ThrottleKind::pause || isFrontableApp(pid)) && !refusedHere(*applicable[i]);
                if (gate_.check(pid) == 0) {
                    if (usable) matches[i].push_back(pid);
                    if (refusedHere(*applicable[i])) ++refusedMatches[i];
                }
                break;
            }
        }
    }

    std::vector<ActiveLimit> list;
    for (const ActiveLimit& limit : limits_) {
        if (!limit.fromRule) list.push_back(limit);
    }
    for (std::size_t i = 0; i < applicable.size(); ++i) {
        if (matches[i].empty()) continue;
        const ProcessRule& rule = *applicable[i];
        const std::string id = ActiveLimit::ruleId(rule.id);
        const auto existing = std::find_if(limits_.begin(), limits_.end(),
                                           [&](const ActiveLimit& limit) { return limit.id == id; });
        ActiveLimit limit;
        if (existing != limits_.end()) {
            limit = *existing;  // its flag and live figures carry over
        } else {
            limit.fromRule = true;
        }
        limit.id = id;
        limit.name = rule.name;
        limit.spec = rule.spec;
        limit.roots = std::move(matches[i]);
        std::sort(limit.roots.begin(), limit.roots.end());
        list.push_back(std::move(limit));
    }
    std::vector<RefusedRule> refused;
    for (std::size_t i = 0; i < applicable.size(); ++i) {
        const ProcessRule& rule = *applicable[i];
        if (!refusedHere(rule)) continue;
        refused.push_back({rule.id, rule.name, rule.spec, refusedMatches[i],
                           ThrottleError(0, rule.name, false, false, true).text()});
    }
    const bool refusalsChanged = refused != refused_;
    refused_ = std::move(refused);
    const std::vector<ActiveLimit> before = limits_;
    commit(std::move(list));
    // The observers hear of a new refusal even when the limits stayed as they were.
    if (refusalsChanged && limits_ == before) publish(limits_);
}

std::optional<ActiveLimit> ProcessThrottler::limit(Pid pid) const {
    for (const ActiveLimit& limit : limits_) {
        if (std::find(limit.roots.begin(), limit.roots.end(), pid) != limit.roots.end()) return limit;
    }
    const auto owner = owners_.find(pid);
    if (owner == owners_.end()) return std::nullopt;
    for (const ActiveLimit& limit : limits_) {
        if (limit.id == owner->second) return limit;
    }
    return std::nullopt;
}

CapEngineGroup ProcessThrottler::group(const ActiveLimit& limit) {
    return CapEngineGroup{limit.id, limit.roots, LimitConfig::forSpec(limit.spec)};
}

std::vector<ProcessThrottler::Signature> ProcessThrottler::signatures(const std::vector<ActiveLimit>& list) {
    std::vector<Signature> out;
    out.reserve(list.size());
    for (const ActiveLimit& limit : list) out.push_back({limit.id, limit.roots, limit.spec});
    return out;
}

void ProcessThrottler::rememberRoots(const std::vector<ActiveLimit>& list) {
    std::map<Pid, std::uint64_t> starts;
    for (const ActiveLimit& limit : list) {
        for (const Pid root : limit.roots) {
            if (starts.contains(root)) continue;
            const auto known = rootStarts_.find(root);
            if (known != rootStarts_.end()) {
                starts.emplace(root, known->second);
            } else {
                const auto basics = table_.basics(root);
                starts.emplace(root, basics ? basics->startedMicros : 0);
            }
        }
    }
    rootStarts_ = std::move(starts);
}

void ProcessThrottler::commit(std::vector<ActiveLimit> list) {
    for (ActiveLimit& limit : list) limit.bandAvailable = bandAvailable_;
    const bool reconfigure = signatures(limits_) != signatures(list);
    if (list != limits_) publish(std::move(list));
    if (!reconfigure) return;
    rememberRoots(limits_);
    std::vector<CapEngineGroup> groups;
    groups.reserve(limits_.size());
    for (const ActiveLimit& limit : limits_) groups.push_back(group(limit));
    engine_->set(groups);
    std::erase_if(owners_, [&](const auto& entry) {
        return std::none_of(limits_.begin(), limits_.end(),
                            [&](const ActiveLimit& limit) { return limit.id == entry.second; });
    });
    persist();
}

bool ProcessThrottler::rootsGone(const ActiveLimit& limit) const {
    return std::all_of(limit.roots.begin(), limit.roots.end(), [&](Pid root) {
        if (gate_.send(root, 0) == ESRCH) return true;
        // A newer process that took the pid over is not the one limited.
        const auto known = rootStarts_.find(root);
        const auto basics = table_.basics(root);
        return known != rootStarts_.end() && known->second != 0 && basics &&
               basics->startedMicros != known->second;
    });
}

void ProcessThrottler::absorb(const CapEngineReport& report) {
    std::vector<ActiveLimit> list = limits_;
    std::map<Pid, std::string> owners;
    for (ActiveLimit& limit : list) {
        const auto entry = report.find(limit.id);
        if (entry == report.end()) continue;
        const CapEngineStats& stats = entry->second;
        limit.processCount = int(stats.pids.size());
        limit.cpuPercent = rounded(stats.cores * 100, 1);
        limit.watts = rounded(stats.watts, 20);
        limit.heldPercent = rounded(stats.held * 100, 1);
        limit.lifted = stats.lifted;
        limit.softCount = stats.soft;
        for (const Pid pid : stats.pids) owners[pid] = limit.id;
    }
    std::erase_if(list, [&](const ActiveLimit& limit) {
        if (limit.fromRule) return false;
        const auto entry = report.find(limit.id);
        return entry != report.end() && entry->second.pids.empty() && rootsGone(limit);
    });
    owners_ = std::move(owners);
    if (sameIds(list, limits_)) {
        if (list != limits_) publish(std::move(list));
    } else {
        commit(std::move(list));
    }
    persist();
}

void ProcessThrottler::persist() {
    std::set<Pid> pids;
    for (const auto& [pid, id] : owners_) pids.insert(pid);
    for (const ActiveLimit& limit : limits_) pids.insert(limit.roots.begin(), limit.roots.end());
    if (pids == persisted_) return;
    // When the record cannot be written it is tried again at the next change or report.
    if (recovery_.write(pids, rootStarts_)) persisted_ = std::move(pids);
}

}  // namespace halvex
