/*
 * Tests when a remembered console user may be used in place of a new question to the system. The
 * fake source counts the questions and keeps the two callbacks it is given when watching starts;
 * the tests call these to play a change or the end of the announcements. The count then tells a
 * remembered answer from a fresh one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "HalvexHelper/CurrentConsoleUser.h"

namespace halvex {
namespace {

/// A console user that counts the questions it is asked and announces its changes when
/// asked to watch them.
class AnnouncingConsoleUser final : public ConsoleUserSource {
public:
    explicit AnnouncingConsoleUser(bool announces) : announces_(announces) {}

    std::optional<UserIds> copyConsoleUser() override {
        ++questions;
        return user;
    }
    std::shared_ptr<void> watchChanges(std::function<void()> changed, std::function<void()> ended) override {
        // Null tells the caller that no changes will be announced.
        if (!announces_) return nullptr;
        changed_ = std::move(changed);
        ended_ = std::move(ended);
        // The integer has no use of its own: a pointer that is not null says that the watch is on.
        return std::make_shared<int>(0);
    }

    void change(std::optional<UserIds> to) {
        user = to;
        // The callback is set by watchChanges(), so follow() must have run first; calling an empty
        // std::function throws.
        changed_();
    }
    void stopAnnouncing() { ended_(); }

    std::optional<UserIds> user = UserIds{501, 20};
    int questions = 0;

private:
    bool announces_;
    std::function<void()> changed_;
    std::function<void()> ended_;
};

TEST(CurrentConsoleUserTest, AsksTheSystemOnlyAfterAnAnnouncedChangeWhileItAnnouncesThem) {
    const auto system = std::make_shared<AnnouncingConsoleUser>(true);
    CurrentConsoleUser current(system);
    current.follow();
    // Counted after follow(), which may ask for itself; what matters is that the 100 questions
    // below add none.
    const int asked = system->questions;
    for (int question = 0; question < 100; ++question)
        EXPECT_EQ(current.copyConsoleUser(), (UserIds{501, 20}));
    EXPECT_EQ(system->questions, asked) << "a question went to the system with nothing announced";

    system->change(UserIds{502, 20});
    EXPECT_EQ(current.copyConsoleUser(), (UserIds{502, 20}));
    system->change(std::nullopt);
    EXPECT_EQ(current.copyConsoleUser(), std::nullopt);

    // Once the announcements stop, what is kept may go stale: every question asks again.
    system->stopAnnouncing();
    // Set directly, without the changed callback, so 503 can be seen only by asking again.
    system->user = UserIds{503, 20};
    EXPECT_EQ(current.copyConsoleUser(), (UserIds{503, 20}));
}

TEST(CurrentConsoleUserTest, WithoutAnnouncementsEveryQuestionAsksTheSystem) {
    const auto system = std::make_shared<AnnouncingConsoleUser>(false);
    CurrentConsoleUser current(system);
    current.follow();
    system->user = UserIds{502, 20};
    EXPECT_EQ(current.copyConsoleUser(), (UserIds{502, 20}));
    EXPECT_EQ(current.copyConsoleUser(), (UserIds{502, 20}));
    // Two questions, two calls: follow() added none of its own here.
    EXPECT_EQ(system->questions, 2);
}

}  // namespace
}  // namespace halvex
