/*
 * Runs update checks as a loop: a planned timer calls check(), the request's answer comes back to
 * finish(), and finish() records the outcome and plans the next check from it. The published
 * lastCheck and lastFailure, with the count of failures, decide when that is, so they must be up
 * to date before reschedule() runs. Checks asked for while one is under way share its request and
 * its result. Callbacks of the timer, the request, the network and the wake observer hold the
 * updater weakly, while an installation holds it strongly.
 */
#include "Halvex/Updater/Updater.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Halvex/Model/UpdateSigningKey.h"
#include "Halvex/Updater/HalvexAppVersion.h"
#include "Halvex/Updater/UpdateAnswer.h"
#include "Halvex/Updater/UpdateInstaller.h"
#include "Halvex/Updater/UpdateTexts.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Net/Url.h"

namespace halvex {

namespace {

// Seconds to wait after the first, second, third and fourth failure in a row; later failures reuse
// the last entry.
constexpr std::array<double, 4> backOff{300, 900, 3600, 10800};
constexpr double longestBackOff = 21600;

bool isBusy(const UpdatePhase& phase) {
    return phase.isBusy();
}

}  // namespace

// The clock, main queue, HTTP client and timer get no default here and are used later without a
// null test, so the caller must supply them.
Updater::Updater(Collaborators collaborators) : c_(std::move(collaborators)) {
    if (!c_.bundleInfo) c_.bundleInfo = mainBundleInfo();
    if (!c_.systemVersion) c_.systemVersion = [] { return SystemVersion::running(); };
    if (!c_.worker) c_.worker = ConcurrentQueue::global();
    if (c_.defaults) lastCheck.set(c_.defaults->dateValue(lastCheckKey));
}

Updater::~Updater() = default;

bool Updater::hasUsableSigningKey() const {
    const auto key = c_.bundleInfo(MainBundle::updatePublicKeyKey);
    return key && isUsableUpdateKey(*key);
}

// Before start() this just stores the flag. Afterwards both directions go through reschedule(),
// which for off gives up the planned check and clears nextCheck.
void Updater::setAutomatic(bool on) {
    if (on == automatic_) return;
    automatic_ = on;
    if (started_) reschedule(std::nullopt);
}

void Updater::start() {
    if (started_) return;
    started_ = true;
    // weak_from_this() is still empty inside the constructor, which is one reason to subscribe
    // here and not there.
    const std::weak_ptr<Updater> weak = weak_from_this();
    const auto mainQueue = c_.mainQueue;
    if (c_.observeWake) {
        // The announcement may arrive on any thread, so the callback carries the main queue itself
        // and locks the updater only once it runs there.
        wakeObserver_ = c_.observeWake([weak, mainQueue] {
            mainQueue->async([weak] {
                if (const auto self = weak.lock()) self->rescheduleAfterWake();
            });
        });
    }
    if (c_.pathMonitor) {
        c_.pathMonitor->start(mainQueue, [weak](bool online) {
            if (const auto self = weak.lock()) self->networkChanged(online);
        });
    }
    // An explicit time bypasses dueDate(), so the first check comes after 3 s even if the stored
    // last check is recent.
    reschedule(c_.clock->now() + firstCheckDelay);
}

Date Updater::dueDate() const {
    if (const auto& failure = lastFailure.get()) {
        // The clamp keeps the index within the table. Two failures, the last at 12:00, give n = 2
        // and a due time of 12:15; seven give n = 4 and 15:00.
        const int n = std::clamp(consecutiveFailures_, 1, static_cast<int>(backOff.size()));
        return failure->date + std::min(backOff[n - 1], longestBackOff);
    }
    // With no check on record the result lies far in the past, which reschedule() turns into now.
    return lastCheck.get().value_or(Date::distantPast()) + checkInterval;
}

void Updater::reschedule(std::optional<Date> at) {
    // The earlier token is dropped before the early return, so switching automatic checks off also
    // gives up the one already planned.
    scheduleTask_.reset();
    if (!automatic_ || !hasUsableSigningKey()) {
        nextCheck.set(std::nullopt);
        return;
    }
    const Date now = c_.clock->now();
    const Date firing = std::max(at.value_or(dueDate()), now);
    nextCheck.set(firing);
    scheduleTask_ = c_.timer->after(firing - now, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->check(false, {});
    });
}

void Updater::rescheduleAfterWake() {
    // A check that fell due during sleep waits 15 s more, while one due in two hours keeps its
    // time.
    reschedule(std::max(dueDate(), c_.clock->now() + afterWakeDelay));
}

// Acts just on a change from offline to online, and then only if the last check failed. Since
// online_ starts true, a first report of being online plans nothing. Going offline leaves the
// planned check in place.
void Updater::networkChanged(bool online) {
    if (!online) {
        online_ = false;
        return;
    }
    if (online_) return;
    online_ = true;
    if (lastFailure.get()) reschedule(c_.clock->now() + afterReconnectDelay);
}

void Updater::check(bool, std::function<void(const UpdateCheckResult&)> completion) {
    // Refers to the parameter itself, so it must not be called once completion has been moved into
    // waiting_.
    auto reply = [&completion](const UpdateCheckResult& result) {
        if (completion) completion(result);
    };
    if (!hasUsableSigningKey()) return reply(UpdateCheckResult::unavailable());
    // While an installation is busy, callers get the offer already published and no request is
    // sent.
    if (isBusy(phase.get()) && available.get()) return reply(UpdateCheckResult::available(*available.get()));
    if (completion) waiting_.push_back(std::move(completion));
    if (!checking_) startCheck();
}

void Updater::startCheck() {
    checking_ = true;
    isChecking.set(true);
    fetchLatest([weak = weak_from_this()](UpdateCheckResult result) {
        const auto self = weak.lock();
        if (!self) return;
        // The state is published and checking_ cleared before anyone is told. Emptying waiting_
        // before the loop lets a completion call check() again: it starts a new check instead of
        // growing the list being walked.
        self->finish(result);
        // Every caller that joined the check hears its one result, once.
        for (const auto& completion : std::exchange(self->waiting_, {})) completion(result);
    });
}

void Updater::fetchLatest(std::function<void(UpdateCheckResult)> done) {
    const auto url =
        Url::withPathAndQuery(ServiceConfig::serverURL(c_.bundleInfo), "/v1/updates/latest",
                              {{"channel", "stable"},
                               {"version", HalvexAppVersion::shortVersion(c_.bundleInfo)},
                               {"build", std::to_string(HalvexAppVersion::build(c_.bundleInfo))}});
    if (!url) {
        // An address no request can be made from fails the check like any other fault.
        c_.mainQueue->async([done] { done(UpdateCheckResult::failed(UpdateTexts::checkFailed)); });
        return;
    }
    // The system's version comes from a tool, which the main thread does not wait for; the
    // request leaves from where it was read.
    UpdateAnswer::Context context{
        .build = HalvexAppVersion::build(c_.bundleInfo), .system = {}, .online = online_};
    // The worker gets copies and not the updater, so no member is read off the main thread and the
    // updater may go away meanwhile. The online flag is therefore the one from the start of the
    // check.
    c_.worker->async([systemVersion = c_.systemVersion, http = c_.http, url = *url, context,
                      done = std::move(done)]() mutable {
        context.system = systemVersion();
        HttpRequest request{.url = url, .headers = {{"Accept", "application/json"}}};
        http->get(std::move(request), [done, context](HttpResponse response) {
            done(UpdateAnswer::interpret(response, context));
        });
    });
}

void Updater::finish(const UpdateCheckResult& result) {
    checking_ = false;
    isChecking.set(false);
    const Date now = c_.clock->now();
    switch (result.kind) {
        case UpdateCheckResult::Kind::failed:
            recordFailure(result.message, now);
            break;
        case UpdateCheckResult::Kind::available:
        case UpdateCheckResult::Kind::upToDate:
            recordSuccess(result, now);
            break;
        case UpdateCheckResult::Kind::unavailable:
            break;
    }
    // Has to follow the recording above, because dueDate() reads what was recorded.
    if (started_) reschedule(std::nullopt);
}

void Updater::recordFailure(const std::string& message, Date now) {
    ++consecutiveFailures_;
    // The start of a run of failures is taken from the previous failure, else from the stored
    // defaults (a run begun before this launch), else from now. Failures at 9:00, 9:05 and 9:20
    // leave since at 9:00 and the failure's date at 9:20.
    Date since = now;
    if (const auto& failure = lastFailure.get()) {
        since = failure->since;
    } else if (c_.defaults) {
        since = c_.defaults->dateValue(failingSinceKey).value_or(now);
    }
    try {
        if (c_.defaults) c_.defaults->setDate(failingSinceKey, since);
    } catch (const UserDefaultsError&) {
        // The run's start is then kept for this run only.
    }
    lastFailure.set(UpdateCheckFailure{message, now, since});
}

void Updater::recordSuccess(const UpdateCheckResult& result, Date now) {
    consecutiveFailures_ = 0;
    lastFailure.set(std::nullopt);
    staleNoticeDismissed.set(false);
    lastCheck.set(now);
    try {
        if (c_.defaults) {
            c_.defaults->setDate(lastCheckKey, now);
            c_.defaults->remove(failingSinceKey);
        }
    } catch (const UserDefaultsError&) {
        // The published state still holds the check for this run.
    }
    // The offer being installed must not be swapped under the installer, so a busy phase leaves
    // both offer and phase alone.
    if (isBusy(phase.get())) return;
    std::optional<UpdateInfo> offer;
    if (result.kind == UpdateCheckResult::Kind::available) offer = result.info;
    // The same offer found again keeps its phase; a different or withdrawn one goes back to idle.
    if (offer != available.get()) phase.set(UpdatePhase::idle());
    available.set(offer);
}

void Updater::install() {
    if (!c_.installer) return;
    const auto offer = available.get();
    if (!offer || isBusy(phase.get()) || installing_) return;
    // Set before run(), so a second call is refused even before the installer reports its first
    // busy phase.
    installing_ = true;
    // The strong reference keeps the updater alive for the installer's reports. The first phase
    // that is not busy allows another installation.
    c_.installer->run(*offer, [self = shared_from_this()](UpdatePhase next) {
        self->phase.set(next);
        if (!next.isBusy()) self->installing_ = false;
    });
}

}  // namespace halvex
