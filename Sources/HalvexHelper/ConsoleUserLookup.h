#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "HalvexHelper/ConsoleUserSource.h"
#include "Platform/Dispatch/SerialQueue.h"

namespace halvex {

/// Who may be served besides root, asked of the system without blocking the asker: the
/// console user; when the system names none, or names root, or cannot say, the owner of
/// /dev/console; when that cannot be read either, root.
///
/// Questions are coalesced: at most one lookup is out at a time, and every question asked
/// while it is out is answered by the next lookup, which starts once it is back. Each answer
/// thus comes from a lookup that started after its question was asked, and any number of
/// questions costs one lookup at a time. Nothing is kept from one lookup to the next.
class ConsoleUserLookup {
public:
    /// Takes the ids a lookup answered.
    using AnswerHandler = std::function<void(UserIds)>;

    explicit ConsoleUserLookup(std::shared_ptr<ConsoleUserSource> source);
    /// Waits for the lookup that is out, which answers its questions; those waiting for the
    /// next get no answer.
    ~ConsoleUserLookup();
    ConsoleUserLookup(const ConsoleUserLookup&) = delete;
    ConsoleUserLookup& operator=(const ConsoleUserLookup&) = delete;

    /// Calls `answer` on the lookup's own thread with the ids from a lookup that starts
    /// after this call.
    void ask(AnswerHandler answer);

    /// One lookup on the calling thread, which it blocks.
    UserIds lookUp() const;

private:
    /// Answers the waiting questions, a lookup at a time, until none waits.
    void answerWaiting();

    std::shared_ptr<ConsoleUserSource> source_;
    std::mutex mutex_;
    std::vector<AnswerHandler> waiting_;
    bool lookingUp_ = false;
    bool closing_ = false;
    /// Last, so that it is joined before anything its work uses goes.
    SerialQueue queue_;
};

}  // namespace halvex
