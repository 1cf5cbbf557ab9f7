/*
 * Checks what the popover's home tells the user about errors, running sessions and updates, first
 * in plain functions and then in the assembled view. The `Banners` tests pass dates and states
 * straight to the text functions and to one standalone banner, so no clock or model takes part.
 * The `BannersOnHome` tests set the model, the updater and the engine mode, let the view update,
 * and then read which pieces are visible and in what order. Clicks go the other way: they are
 * judged by what they change in the model or the updater.
 */
#include <gtest/gtest.h>

#include "HalvexUI/Popover/BannerTexts.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/RelativeTimeText.h"
#include "HalvexUI/Views/PillButton.h"
#include "PopoverFixture.h"

namespace halvex::test {
namespace {

using Piece = PopoverHome::Piece;
using Lower = BannerTexts::LowerBanner;

// In seconds, the unit in which offsets are added to a `Date` here.
constexpr double day = 86400;

// A failure whose two dates lie `seconds` apart, the later one fixed at day 10: `failingFor(3 *
// day)` holds day 10 and day 7. `lowerBanner` is given no current time, so this span is what it
// can judge by.
UpdateCheckFailure failingFor(double seconds, std::string message = "The server did not answer.") {
    return UpdateCheckFailure{std::move(message), Date{10 * day}, Date{10 * day - seconds}};
}

// An offered version wins over a run of failures, and shows even with automatic checks off or the
// notice dismissed. The stale notice needs automatic checks, no dismissal and a run of at least
// three days: exactly three is enough, an hour less is not.
TEST(Banners, LowerBannerPrecedence) {
    const UpdateInfo offer{.version = "1.4.0"};
    const struct {
        std::optional<UpdateInfo> available;
        bool automatic;
        std::optional<UpdateCheckFailure> failure;
        bool dismissed;
        Lower expected;
    } cases[] = {
        {offer, true, failingFor(4 * day), false, Lower::update},
        {offer, false, std::nullopt, true, Lower::update},
        {std::nullopt, true, failingFor(3 * day), false, Lower::staleUpdates},
        {std::nullopt, true, failingFor(3 * day - 3600), false, Lower::none},
        {std::nullopt, true, failingFor(3 * day), true, Lower::none},
        {std::nullopt, false, failingFor(5 * day), false, Lower::none},
        {std::nullopt, true, std::nullopt, false, Lower::none},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(BannerTexts::lowerBanner(c.available, c.automatic, c.failure, c.dismissed), c.expected)
            << row++;
    }
}

TEST(Banners, UpdateDetailAndButtonByPhase) {
    // The percentage is cut off, not rounded: 0.999 gives 99%, so 100% is not shown before the
    // download is complete.
    EXPECT_EQ(BannerTexts::updateDetail(UpdatePhase::downloading(0.999)), QStringLiteral("Downloading… 99%"));
    EXPECT_EQ(BannerTexts::updateDetail(UpdatePhase::downloading(0)), QStringLiteral("Downloading… 0%"));
    EXPECT_EQ(BannerTexts::updateDetail(UpdatePhase::installing()),
              QStringLiteral("Verifying and installing…"));
    EXPECT_EQ(BannerTexts::updateDetail(UpdatePhase::failed("The download failed.")),
              QStringLiteral("The download failed."));
    EXPECT_EQ(BannerTexts::updateDetail(UpdatePhase::idle()),
              QStringLiteral("Installs and relaunches in a few seconds"));
    EXPECT_EQ(BannerTexts::updateTitle({"1.4.0"}), QStringLiteral("Halvex 1.4.0 is available"));

    UpdateBanner banner({});
    for (const auto& phase : {UpdatePhase::downloading(0.3), UpdatePhase::installing()}) {
        banner.setState({"1.4.0"}, phase);
        EXPECT_EQ(banner.installButton().text(), QStringLiteral("Updating…"));
        EXPECT_FALSE(banner.installButton().isEnabled());
    }
    // The same banner comes here from a phase that disabled its button, so this also proves that a
    // failure enables it again for another attempt.
    banner.setState({"1.4.0"}, UpdatePhase::failed("The download failed."));
    EXPECT_EQ(banner.installButton().text(), QStringLiteral("Install"));
    EXPECT_TRUE(banner.installButton().isEnabled());
    EXPECT_EQ(banner.detail(), QStringLiteral("The download failed."));
}

TEST(Banners, StaleDetail) {
    // Day 20 lies well away from the failure's own dates, days 10 and 7. "3 days ago" can
    // therefore come only from the last check passed in, and the failure adds just its message.
    const Date now{20 * day};
    EXPECT_EQ(BannerTexts::staleDetail(std::nullopt, failingFor(3 * day, "Offline."), now),
              QStringLiteral("No successful check yet. Offline."));
    EXPECT_EQ(BannerTexts::staleDetail(now - day - 60, failingFor(3 * day, "Offline."), now),
              QStringLiteral("Last checked yesterday. Offline."));
    EXPECT_EQ(BannerTexts::staleDetail(now - 3 * day, failingFor(3 * day, "Offline."), now),
              QStringLiteral("Last checked 3 days ago. Offline."));
}

TEST(Banners, RelativeTexts) {
    // Late enough that the largest offset back, 800 days, still gives a positive date.
    const Date now{1000 * day};
    // Negative offsets lie in the past. Larger units count whole ones only: 15 days are 2 weeks,
    // 800 days are 2 years. A single day, week or month back gets a word instead of a number.
    const struct {
        double offset;
        const char* text;
    } dates[] = {{0, "now"},
                 {-30, "30 seconds ago"},
                 {-60, "1 minute ago"},
                 {-7200, "2 hours ago"},
                 {-day, "yesterday"},
                 {-6 * day, "6 days ago"},
                 {-8 * day, "last week"},
                 {-15 * day, "2 weeks ago"},
                 {-40 * day, "last month"},
                 {-800 * day, "2 years ago"},
                 {3600, "in 1 hour"},
                 {day, "tomorrow"}};
    for (const auto& d : dates) EXPECT_EQ(relativeDateText(now + d.offset, now), QString::fromLatin1(d.text));
    // At most two units are shown and the rest is dropped: 7199 seconds are 1 hr, 59 min and 59
    // sec, and the seconds go. A second unit of zero is left out, as in "2 hr".
    EXPECT_EQ(countdownText(7199), QStringLiteral("1 hr, 59 min"));
    EXPECT_EQ(countdownText(7200), QStringLiteral("2 hr"));
    EXPECT_EQ(countdownText(45), QStringLiteral("45 sec"));
    EXPECT_EQ(countdownText(125), QStringLiteral("2 min, 5 sec"));
    EXPECT_EQ(countdownText(day + 3 * 3600 + 60), QStringLiteral("1 day, 3 hr"));
    EXPECT_EQ(countdownText(0), QStringLiteral("0 sec"));
}

TEST(Banners, SessionEndsOnlyWhileTheDeadlineLiesAhead) {
    const Date now{1000};
    EXPECT_EQ(BannerTexts::sessionEnds(now + 7199, now), QStringLiteral("Ends 1 hr, 59 min"));
    // A deadline equal to the current time already counts as passed.
    EXPECT_EQ(BannerTexts::sessionEnds(now, now), std::nullopt);
    EXPECT_EQ(BannerTexts::sessionEnds(now - 5, now), std::nullopt);
    EXPECT_EQ(BannerTexts::sessionEnds(std::nullopt, now), std::nullopt);
}

class BannersOnHome : public PopoverFixture {
protected:
    // Power flow and top apps are switched off so that they take no place among the pieces: the
    // tests below look banners up by position.
    void SetUp() override {
        view();
        model().helperAvailable.set(true);
        changeSettings([](AppSettings& s) {
            s.showPowerFlow = false;
            s.showTopApps = false;
        });
        update();
    }
};

TEST_F(BannersOnHome, EachBannerInItsPlace) {
    model().errorMessage.set("The helper did not answer.");
    setEngineMode(EngineMode::discharging(40, clock->now()), clock->now() + 3 * 3600);
    updater->available.set(UpdateInfo{.version = "1.4.0"});
    update();
    EXPECT_EQ(home().visiblePieces(),
              (std::vector<Piece>{Piece::titleBar, Piece::hero, Piece::errorBanner, Piece::sessionBanner,
                                  Piece::stats, Piece::updateBanner, Piece::navigation}));
    EXPECT_EQ(home().sessionBanner().title(), QStringLiteral("Discharging to 40%"));
    EXPECT_EQ(home().sessionBanner().ends(), QStringLiteral("Ends 3 hr"));
    EXPECT_EQ(home().updateBanner().title(), QStringLiteral("Halvex 1.4.0 is available"));
    // Without the offer, a three-day run of failures takes the slot.
    updater->available.set(std::nullopt);
    updater->lastFailure.set(failingFor(3 * day));
    update();
    // The error and the session are still set, so the lower slot keeps index 5, after the stats.
    EXPECT_EQ(home().visiblePieces().at(5), Piece::staleUpdatesBanner);
    EXPECT_EQ(home().staleUpdatesBanner().detail(),
              QStringLiteral("No successful check yet. The server did not answer."));
}

TEST_F(BannersOnHome, DismissingTheErrorClearsTheModelsText) {
    model().errorMessage.set(
        "The helper could not release the adapter. It releases it by itself within 90 seconds. Try again "
        "once it has.");
    update();
    EXPECT_EQ(home().visiblePieces().at(2), Piece::errorBanner);
    home().errorBanner().dismissButton().click();
    update();
    // The click empties the model's text, not just the view, so the next update has no error to
    // show and the stats move up to index 2.
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
    EXPECT_EQ(home().visiblePieces().at(2), Piece::stats);
}

TEST_F(BannersOnHome, SessionBannerWithoutDeadlineAndItsStop) {
    // The deadline is already 10 seconds past: the banner stays as long as the mode lasts and only
    // loses its "Ends" text.
    setEngineMode(EngineMode::topUp(clock->now() - 10), clock->now() - 10);
    EXPECT_EQ(home().sessionBanner().title(), QStringLiteral("Charging to 100%"));
    EXPECT_EQ(home().sessionBanner().ends(), std::nullopt);
    setEngineMode(EngineMode::calibration(CalibrationPhase::holding));
    EXPECT_EQ(home().sessionBanner().title(), QStringLiteral("Holding at 100%"));
    // A failed mode is no session, so the stats directly follow the hero.
    setEngineMode(EngineMode::failed("Action failed"));
    EXPECT_EQ(home().visiblePieces().at(2), Piece::stats);
}

TEST_F(BannersOnHome, StaleBannerRetriesAndDismisses) {
    updater->lastCheck.set(clock->now() - 3 * day);
    updater->lastFailure.set(UpdateCheckFailure{"Offline.", clock->now(), clock->now() - 3 * day});
    update();
    // This reference is used across several updates, which relies on the home keeping the same
    // banner object and only changing its state.
    auto& stale = home().staleUpdatesBanner();
    EXPECT_EQ(stale.detail(), QStringLiteral("Last checked 3 days ago. Offline."));
    // The check stays pending until `finishCheck` below, which leaves time to see the button's
    // busy state and to dismiss the notice meanwhile.
    stale.retryButton().click();
    update();
    EXPECT_EQ(updater->checks.size(), 1u);
    EXPECT_EQ(model().statusMessage.get(), "Checking for updates…");
    EXPECT_EQ(stale.retryButton().text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(stale.retryButton().isEnabled());
    stale.dismissButton().click();
    update();
    EXPECT_TRUE(updater->staleNoticeDismissed.get());
    // Asks whether the banner itself is hidden within the home, whether or not the home is on
    // screen.
    EXPECT_FALSE(stale.isVisibleTo(&home()));
    // Dismissing the notice does not silence a check the user asked for: its failure still arrives
    // as the error message.
    updater->finishCheck(UpdateCheckResult::failed("Offline."));
    update();
    EXPECT_EQ(model().errorMessage.get(), "Offline.");
}

TEST_F(BannersOnHome, InstallButtonCallsTheUpdater) {
    updater->available.set(UpdateInfo{.version = "1.4.0"});
    update();
    home().updateBanner().installButton().click();
    EXPECT_EQ(updater->installs, 1);
    updater->phase.set(UpdatePhase::downloading(0.5));
    update();
    EXPECT_EQ(home().updateBanner().detail(), QStringLiteral("Downloading… 50%"));
    // The button is disabled while the download runs, so this click does nothing and the count
    // stays at 1.
    home().updateBanner().installButton().click();
    EXPECT_EQ(updater->installs, 1);
}

}  // namespace
}  // namespace halvex::test
