/*
 * Tests how questions about the console user are gathered into lookups and where the answer comes
 * from. A held source plays the system: a lookup notes its answer, reports that it has begun and
 * then blocks until the test releases it, which lets the test place events while a lookup is out.
 * The answers come back through handlers into a second, separately locked object that the test
 * waits on. A test therefore asks, waits for the lookup to begin, releases it, and then waits for
 * the answers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "HalvexHelper/ConsoleUserLookup.h"
#include "Platform/RootPrefix.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// A system whose lookups each wait until the test lets them end; each answers with the user
/// at the console when it began.
class HeldConsoleUser final : public ConsoleUserSource {
public:
    std::optional<UserIds> copyConsoleUser() override {
        std::unique_lock lock(mutex_);
        // Copied before the wait, so a set() made while this lookup is held does not change its
        // answer.
        const std::optional<UserIds> answer = user_;
        ++begun_;
        changed_.notify_all();
        // The wait gives up the mutex, so the test can call set() and release() meanwhile. The
        // first lookup raises begun_ to 1 and stays here until release() raises released_ from 0
        // to 1.
        changed_.wait(lock, [this] { return released_ >= begun_; });
        return answer;
    }

    void set(std::optional<UserIds> user) {
        std::lock_guard lock(mutex_);
        user_ = user;
    }
    /// Waits until `count` lookups have begun in all; false after 30 s.
    bool waitUntilBegun(int count) {
        std::unique_lock lock(mutex_);
        // The time limit turns a lookup that does not start into a failed assertion instead of a
        // test that hangs.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return begun_ >= count; });
    }
    /// Lets the lookups begun so far end.
    void release() {
        std::lock_guard lock(mutex_);
        // A lookup that begins later raises begun_ above this number and is held again. Calling
        // this before the lookup has begun would thus not free it, which is why the tests call
        // waitUntilBegun() first.
        released_ = begun_;
        changed_.notify_all();
    }
    int begun() {
        std::lock_guard lock(mutex_);
        return begun_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<UserIds> user_;
    int begun_ = 0;
    int released_ = 0;
};

/// The answers a test's questions received, by question.
class Answers {
public:
    explicit Answers(std::size_t questions) : answers_(questions) {}

    ConsoleUserLookup::AnswerHandler to(std::size_t question) {
        // The handler keeps a plain pointer to this object, so the Answers must outlive the
        // questions asked with it.
        return [this, question](UserIds user) {
            std::lock_guard lock(mutex_);
            answers_[question] = user;
            changed_.notify_all();
        };
    }
    /// Waits until every question has its answer; false after 30 s.
    bool waitUntilAnswered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] {
            // Tests whether an answer is present, not what it says: root's 0:0 counts as an answer
            // too.
            return std::all_of(answers_.begin(), answers_.end(), [](const auto& answer) { return answer; });
        });
    }
    std::optional<UserIds> of(std::size_t question) {
        std::lock_guard lock(mutex_);
        return answers_[question];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<UserIds>> answers_;
};

constexpr UserIds previous{501, 20};
constexpr UserIds current{502, 20};

TEST(ConsoleUserLookupTest, QuestionsAskedWhileALookupIsOutShareTheNextOneWhichBeginsAfterThem) {
    const test::TempRoot root;
    const auto system = std::make_shared<HeldConsoleUser>();
    system->set(previous);
    ConsoleUserLookup lookup(system);
    Answers answers(4);
    lookup.ask(answers.to(0));
    ASSERT_TRUE(system->waitUntilBegun(1));
    // The console user changes while the first lookup is out: the questions asked now must
    // not be answered by it.
    system->set(current);
    for (std::size_t question = 1; question < 4; ++question) lookup.ask(answers.to(question));
    EXPECT_EQ(system->begun(), 1) << "a second lookup went out beside the first";
    system->release();
    ASSERT_TRUE(system->waitUntilBegun(2));
    system->release();
    ASSERT_TRUE(answers.waitUntilAnswered());
    // The first question keeps the user its own lookup saw, although the console has changed
    // since.
    EXPECT_EQ(answers.of(0), previous);
    for (std::size_t question = 1; question < 4; ++question) EXPECT_EQ(answers.of(question), current);
    // Four questions took two lookups: one for question 0 and one shared by questions 1 to 3.
    EXPECT_EQ(system->begun(), 2);

    // Nothing is kept: a later question is a new lookup.
    Answers later(1);
    lookup.ask(later.to(0));
    ASSERT_TRUE(system->waitUntilBegun(3));
    system->release();
    ASSERT_TRUE(later.waitUntilAnswered());
    EXPECT_EQ(later.of(0), current);
}

TEST(ConsoleUserLookupTest, WithoutAConsoleUserOtherThanRootTheOwnerOfTheConsoleDeviceIsAsked) {
    struct Case {
        const char* what;
        std::optional<UserIds> system;
        std::optional<UserIds> consoleDevice;
        UserIds answer;
    };
    // The owner of the device differs from what the system answers in each row that has one, so
    // the result shows which source was used. The first row has a device as well, to show that a
    // real user takes precedence; with neither source the answer is 0:0.
    const Case cases[] = {
        {"a user at the console", previous, UserIds{65534, 65534}, previous},
        {"root at the console", UserIds{0, 0}, UserIds{65534, 65534}, UserIds{65534, 65534}},
        {"no answer from the system", std::nullopt, UserIds{65534, 65534}, UserIds{65534, 65534}},
        {"no answer and no console device", std::nullopt, std::nullopt, UserIds{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that the console file of one case is not there for the next:
        // the last row needs it absent.
        const test::TempRoot root;
        if (c.consoleDevice) {
            std::filesystem::create_directories(RootPrefix::resolve("/dev"));
            const std::string device = RootPrefix::resolve("/dev/console");
            { std::ofstream(device) << ""; }
            // Giving a file to another user takes root's rights, so the test has to run as root.
            ASSERT_EQ(::chown(device.c_str(), c.consoleDevice->uid, c.consoleDevice->gid), 0);
        }
        const auto system = std::make_shared<HeldConsoleUser>();
        system->set(c.system);
        ConsoleUserLookup lookup(system);
        Answers answers(1);
        lookup.ask(answers.to(0));
        ASSERT_TRUE(system->waitUntilBegun(1));
        system->release();
        ASSERT_TRUE(answers.waitUntilAnswered());
        EXPECT_EQ(answers.of(0), c.answer);
    }
}

}  // namespace
}  // namespace halvex
