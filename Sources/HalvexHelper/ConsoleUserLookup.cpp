/*
 * Runs console-user lookups on a serial queue, one batch of questions at a time. Asking adds a
 * handler to the waiting list and queues a worker only if none is active; the worker takes the
 * whole list, looks up once with the mutex free, answers, and repeats until the list is empty. The
 * mutex guards the list and both flags.
 */
#include "HalvexHelper/ConsoleUserLookup.h"

#include <sys/stat.h>

#include <utility>

#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/RootPrefix.h"

namespace halvex {

ConsoleUserLookup::ConsoleUserLookup(std::shared_ptr<ConsoleUserSource> source)
    : source_(std::move(source)), queue_(QueueLabels::helperConsole) {}

ConsoleUserLookup::~ConsoleUserLookup() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    waiting_.clear();
}

void ConsoleUserLookup::ask(AnswerHandler answer) {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    waiting_.push_back(std::move(answer));
    if (lookingUp_) return;
    lookingUp_ = true;
    queue_.async([this] { answerWaiting(); });
}

void ConsoleUserLookup::answerWaiting() {
    for (;;) {
        std::vector<AnswerHandler> answered;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty() || closing_) {
                // Cleared under the same lock that found the list empty, so the next question
                // queues a new worker instead of waiting for one that is leaving.
                lookingUp_ = false;
                return;
            }
            // Questions asked from now on wait for the next lookup.
            answered.swap(waiting_);
        }
        const UserIds user = lookUp();
        for (const AnswerHandler& answer : answered) answer(user);
    }
}

UserIds ConsoleUserLookup::lookUp() const {
    if (const auto user = source_->copyConsoleUser(); user && user->uid != 0) return *user;
    struct stat console;
    if (::stat(RootPrefix::resolve("/dev/console").c_str(), &console) != 0) return UserIds{};
    return UserIds{console.st_uid, console.st_gid};
}

}  // namespace halvex
