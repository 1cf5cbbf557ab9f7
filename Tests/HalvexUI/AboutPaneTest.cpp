/*
 * Drives the About pane of the settings with a scripted updater and reads back what its widgets
 * show. A test sets the updater's published values, lets the pane take them up through refresh()
 * or sync(), and then checks text, visibility and geometry. Most tests share the fixture's pane;
 * the one for endless text builds a second pane inside a scroll area. Several tests are about
 * notes of extreme length or odd characters, and measure the bytes, rows and combining marks that
 * are left of them.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Halvex/Model/AppNotifications.h"
#include "Halvex/Updater/UpdateInfoJson.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Settings/AboutPane.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/UpdateSummary.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "SettingsPaneFixture.h"
#include "Support/App/ScriptedUpdater.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

// Holds the pane together with the scripted updater and notification center it was built on. Tests
// change the updater's values directly and never replace the pane.
class AboutPaneTest : public SettingsPaneFixture {
protected:
    AboutPaneTest() {
        // The pane gets a callback, not a value, so a test can change signingKey after the pane is
        // built and see the effect at the next refresh().
        pane = host(new AboutPane(model(), scripted, notifications, [this] { return signingKey; }));
    }

    /// Puts the scripted updater in a fresh state, as the updater would publish it.
    void reset() {
        // Covers each value the tests change, because the table test runs its rows on one pane and
        // a value left over from one row would show up in the next.
        scripted.available.set(std::nullopt);
        scripted.phase.set(UpdatePhase::idle());
        scripted.isChecking.set(false);
        scripted.lastCheck.set(std::nullopt);
        scripted.lastFailure.set(std::nullopt);
        scripted.nextCheck.set(std::nullopt);
        scripted.setAutomatic(true);
        signingKey = true;
    }
    /// Shows the offer a check keeps from an answer with `notes`, laid out as tall as the pane
    /// asks (as in the settings window's scrolling column); the notes' label, null when the
    /// answer was refused.
    const TextLine* showOfferWithNotes(const std::string& notes);
    Date now() const { return clock->now(); }
    // A hidden label counts as empty even if it still holds old text. isVisibleTo asks whether the
    // label would show if the window did, so the answer does not depend on the window being on
    // screen.
    static std::string visibleText(const QLabel& label, const QWidget& window) {
        return label.isVisibleTo(&window) ? label.text().toStdString() : "";
    }

    ScriptedUpdater scripted;
    NotificationCenter notifications{mainQueue};
    bool signingKey = true;
    AboutPane* pane = nullptr;
};

// Builds an offer directly, without decoding, so the notes reach the pane at their full length.
// Tests of the bound on notes use offerWithNotes instead.
UpdateInfo offered(std::optional<std::string> notes) {
    UpdateInfo info;
    info.version = "2.2.0";
    info.build = 60;
    info.notes = std::move(notes);
    return info;
}

/// The offer a check keeps from an answer whose notes are `notes` (cut to their bound).
std::optional<UpdateInfo> offerWithNotes(const std::string& notes) {
    // The notes are pasted into the JSON as they are, so they must not contain quotes, backslashes
    // or line breaks, which would need escaping there.
    return decodeUpdateInfo(
        R"({"version": "2.2.0", "build": 60, "url": "https://u.test/a.zip", "size": 1, "sha256": "a",
            "signature": "b", "notes": ")" +
        notes + "\"}");
}

const TextLine* AboutPaneTest::showOfferWithNotes(const std::string& notes) {
    // A refused answer returns before the updater or the pane is touched.
    const auto info = offerWithNotes(notes);
    if (!info) return nullptr;
    reset();
    scripted.available.set(*info);
    pane->refresh();
    sync();
    // The window takes its new size only after the pane has taken up the offer. The second sync()
    // follows the resize, so that callers measure the label at its final height.
    window.adjustSize();
    sync();
    return &static_cast<const TextLine&>(pane->notes());
}

TEST_F(AboutPaneTest, TheSummaryFollowsTheUpdatersState) {
    // Each row names only what differs from the state after reset(). An empty string means that
    // the text is hidden or blank. In the row with ten lines of notes, the label's text itself
    // ends after the fourth line.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* headline;  // "" when hidden
        const char* warning;
        const char* notes;
        const char* footnote;
        bool spinner;
        const char* button;
        bool enabled;
    } cases[] = {
        {"no signing key", [&] { signingKey = false; }, "Update checks are unavailable in this build.", "",
         "", "It has no update signing key, so it couldn't verify a download.", false, "Check Now", false},
        {"first start", [] {}, "Not checked yet.", "", "", "", false, "Check Now", true},
        {"checking", [&] { scripted.isChecking.set(true); }, "Checking for updates…", "", "", "", true,
         "Check Now", false},
        {"off, never checked", [&] { scripted.setAutomatic(false); }, "Not checked yet.", "", "",
         "Automatic checks are off.", false, "Check Now", true},
        {"up to date",
         [&] {
             // 120 seconds back reads as "2 minutes ago" and 21600 seconds ahead as "in 6 hours".
             scripted.lastCheck.set(now() + -120);
             scripted.nextCheck.set(now() + 6 * 3600);
         },
         "Halvex is up to date.", "", "", "Last checked 2 minutes ago · Next check in 6 hours", false,
         "Check Now", true},
        {"up to date, off",
         [&] {
             scripted.lastCheck.set(now() + -120);
             scripted.setAutomatic(false);
         },
         "Halvex is up to date.", "", "", "Last checked 2 minutes ago · Automatic checks are off", false,
         "Check Now", true},
        {"failing, retry soon",
         [&] {
             // No lastCheck is set, so the footnote says there was no successful check yet. The
             // retry is 30 seconds away, under a minute, and reads as "shortly".
             scripted.lastFailure.set(UpdateCheckFailure{"The update service didn't answer.", now(), now()});
             scripted.nextCheck.set(now() + 30);
         },
         "", "The update service didn't answer.", "", "No successful check yet · Retrying shortly", false,
         "Check Now", true},
        {"offered, empty notes", [&] { scripted.available.set(offered(std::string())); },
         "Version 2.2.0 is available", "", "", "", false, "Install and Relaunch", true},
        {"offered with ten lines of notes",
         [&] { scripted.available.set(offered(std::string("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"))); },
         "Version 2.2.0 is available", "", "1\n2\n3\n4", "", false, "Install and Relaunch", true},
        {"downloading",
         [&] {
             // The percentage is cut, not rounded: 0.999 shows as 99%, so the label does not claim
             // 100% before the download is complete.
             scripted.available.set(offered(std::nullopt));
             scripted.phase.set(UpdatePhase::downloading(0.999));
         },
         "Version 2.2.0 is available", "", "", "", false, "Downloading… 99%", false},
        {"installing",
         [&] {
             scripted.available.set(offered(std::nullopt));
             scripted.phase.set(UpdatePhase::installing());
         },
         "Version 2.2.0 is available", "", "", "", false, "Installing…", false},
        {"install failed",
         [&] {
             // The offer has notes, yet none are expected: after a failed install the warning is
             // shown and the notes are hidden. The button stays enabled for another try.
             scripted.available.set(offered(std::string("Faster charging.")));
             scripted.phase.set(UpdatePhase::failed("The download didn't match its signature."));
         },
         "Version 2.2.0 is available", "The download didn't match its signature.", "", "", false, "Try Again",
         true},
    };
    for (const auto& c : cases) {
        reset();
        c.arrange();
        // Called by hand because signingKey is a plain bool and cannot announce that it changed.
        pane->refresh();
        sync();
        EXPECT_EQ(visibleText(pane->headline(), window), c.headline) << c.name;
        EXPECT_EQ(visibleText(pane->warningText(), window), c.warning) << c.name;
        // The warning's container is checked apart from its text, so that an empty warning leaves
        // no visible box behind.
        EXPECT_EQ(pane->warning().isVisibleTo(&window), *c.warning != '\0') << c.name;
        EXPECT_EQ(visibleText(pane->notes(), window), c.notes) << c.name;
        EXPECT_EQ(visibleText(pane->footnote(), window), c.footnote) << c.name;
        EXPECT_EQ(pane->spinner().isVisibleTo(&window), c.spinner) << c.name;
        EXPECT_EQ(pane->updateButton().text().toStdString(), c.button) << c.name;
        EXPECT_EQ(pane->updateButton().isEnabled(), c.enabled) << c.name;
    }
}

// The limit is a full minute: 30 seconds either way has no number, 60 seconds counts as 1 minute.
// A difference of zero falls on the side of the past and reads "just now".
TEST_F(AboutPaneTest, RelativeTimesSayShortlyAndJustNowWithinAMinute) {
    const Date t = now();
    EXPECT_EQ(UpdateSummary::relative(t + 30, t).toStdString(), "shortly");
    EXPECT_EQ(UpdateSummary::relative(t + -30, t).toStdString(), "just now");
    EXPECT_EQ(UpdateSummary::relative(t, t).toStdString(), "just now");
    EXPECT_EQ(UpdateSummary::relative(t + 60, t).toStdString(), "in 1 minute");
    EXPECT_EQ(UpdateSummary::relative(t + -60, t).toStdString(), "1 minute ago");
    EXPECT_EQ(UpdateSummary::installLabel(UpdatePhase::downloading(0.42)).toStdString(), "Downloading… 42%");
}

// Walks one pane through a whole session, so the order of the steps matters: the same button first
// checks and then, once an offer is there, installs.
TEST_F(AboutPaneTest, TheButtonsCheckInstallAndShowTheTourAndTheSwitchReachesTheUpdater) {
    reset();
    click(pane->updateButton());
    EXPECT_EQ(scripted.checks, std::vector<bool>{true});
    sync();
    EXPECT_FALSE(pane->updateButton().isEnabled()) << "while the check runs";
    scripted.finishCheck(UpdateCheckResult::upToDate());
    // The headline follows lastCheck, so the test sets it along with the result of the check.
    scripted.lastCheck.set(now());
    sync();
    EXPECT_EQ(pane->headline().text().toStdString(), "Halvex is up to date.");

    scripted.available.set(offered(std::nullopt));
    sync();
    click(pane->updateButton());
    EXPECT_EQ(scripted.installs, 1);

    // reset() left the switch on, so one click turns it off. The change must reach both the saved
    // settings and the updater.
    click(pane->automaticChecks());
    EXPECT_FALSE(saved().autoCheckUpdates);
    EXPECT_FALSE(scripted.automatic());

    int tours = 0;
    const auto observation = notifications.observe(kShowTourNotification, [&](const std::any&) { ++tours; });
    click(pane->tourButton());
    settle();
    EXPECT_EQ(tours, 1);
    EXPECT_TRUE(pane->minuteTimer().isActive());
    // An inactive QTimer reports -1 here, which would pass this comparison, so the check that it
    // is active has to come first.
    EXPECT_LE(pane->minuteTimer().remainingTime(), 60000);
}

TEST_F(AboutPaneTest, EndlessNotesAndVersionStayInThePaneWithEveryControlInTheWindow) {
    // A bundle whose version is a thousand characters.
    TempDirectory bundle;
    std::filesystem::create_directories(bundle.file("Halvex.app/Contents"));
    std::ofstream(bundle.file("Halvex.app/Contents/Info.json"))
        << R"({"CFBundleShortVersionString": ")" << std::string(1000, '7') << R"(", "CFBundleVersion": "5"})";
    // The override holds for the whole process. It must be in place while the new pane reads its
    // version, and is cleared further down so that later tests don't see this bundle.
    MainBundle::overrideForProcess(bundle.file("Halvex.app"));
    reset();
    UpdateInfo update = offered(std::string(3000, 'w'));
    update.version = std::string(1000, '8');
    scripted.available.set(update);

    // The detail column of the settings window at its smallest: a scroll area that never scrolls sideways.
    QScrollArea scroll;
    // The pane is resized with the viewport but not below its minimum width. With the scroll bar
    // off, a pane that is too wide would be cut off at the right, which is what the checks below
    // look for.
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(560, 480);
    auto* about = new AboutPane(model(), scripted, notifications, [] { return true; });
    // The scroll area takes ownership of the pane and deletes it at the end of the test.
    scroll.setWidget(about);
    scroll.show();
    sync();
    MainBundle::overrideForProcess({});

    EXPECT_TRUE(about->version().text().contains(QString(1000, QLatin1Char('7'))));
    const QWidget& viewport = *scroll.viewport();
    // Checks only left and right, since the column may scroll vertically. QRect's right() is the
    // last column inside the rectangle, hence the strict comparison with the width.
    const auto inside = [&](const QWidget& control) {
        const QRect rect(control.mapTo(&viewport, QPoint(0, 0)), control.size());
        return rect.left() >= 0 && rect.right() < viewport.width() && !rect.isEmpty();
    };
    EXPECT_LE(about->width(), viewport.width());
    EXPECT_TRUE(inside(about->tourButton()));
    EXPECT_TRUE(inside(about->automaticChecks().toggle()));
    EXPECT_TRUE(inside(about->updateButton()));
    EXPECT_EQ(about->updateButton().text().toStdString(), "Install and Relaunch");
    for (const QLabel* label : {&about->version(), &about->headline(), &about->notes()}) {
        EXPECT_TRUE(inside(*label)) << label->text().left(20).toStdString();
    }
    // Four whole rows of notes, not a row cut in half.
    const double row = QFontMetricsF(about->notes().font()).lineSpacing();
    // Line spacing can be fractional, so the height is rounded up once for all rows: four rows of
    // 15.3 make 61.2 and give 62.
    EXPECT_EQ(about->notes().height(), static_cast<int>(std::ceil(row * UpdateSummary::noteLines)));
}

TEST_F(AboutPaneTest, NotesOfAMebibyteAreKeptToTheirBoundAndShownInFourRows) {
    // The notes come unsigned with the check's answer: one word of a mebibyte, or a mebibyte of words.
    std::string words;
    while (words.size() < (1u << 20)) words += "fixes ";
    // A single word offers no space to break at, while the words can wrap, so both ways of filling
    // the rows are covered.
    for (const std::string& notes : {std::string(1 << 20, 'w'), words}) {
        SCOPED_TRACE(notes.substr(0, 10));
        const TextLine* shownNotes = showOfferWithNotes(notes);
        ASSERT_TRUE(shownNotes);
        const TextLine& shown = *shownNotes;
        // The bound is in UTF-8 bytes, not in QChars, and includes the ellipsis at the end.
        EXPECT_LE(static_cast<std::size_t>(shown.text().toUtf8().size()), UpdateInfo::longestNotes);
        EXPECT_TRUE(shown.text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(shown.elided());
        const double row = QFontMetricsF(shown.font()).lineSpacing();
        EXPECT_EQ(shown.height(), static_cast<int>(std::ceil(row * UpdateSummary::noteLines)));
    }
}

TEST_F(AboutPaneTest, HostileNotesAreShownInTheirOrderAndLaidOutAtTheCostOfAFewCharacters) {
    const std::string acute = "\u0301";
    // One letter with as many marks as the bound holds, and every letter with forty.
    std::string oneLetter = "w";
    while (oneLetter.size() < UpdateInfo::longestNotes) oneLetter += acute;
    std::string everyLetter;
    while (everyLetter.size() < UpdateInfo::longestNotes) {
        everyLetter += 'a';
        for (int i = 0; i < 40; ++i) everyLetter += acute;
    }
    // A letter keeps 31 marks, which makes 32 characters with the letter itself; marks beyond that
    // are dropped.
    const QString kept = QString(31, QChar(0x0301));
    // The right-to-left marks are missing from the expected text, so the numbers between them stay
    // in the order they were written. The single letter is followed by an ellipsis, whereas the
    // row of letters loses its extra marks without a sign between them.
    const struct {
        const char* name;
        std::string notes;
        QString shownFirst;  // what the notes shown start with
        int mostRows;
    } cases[] = {
        {"numbers between right-to-left marks", "w=\u200F1.2 3.4 5.6\u200F;",
         QStringLiteral("w=1.2 3.4 5.6;"), 1},
        {"one letter with eight thousand marks", oneLetter, QLatin1Char('w') + kept + QChar(0x2026), 1},
        {"every letter with forty marks", everyLetter,
         QLatin1Char('a') + kept + QLatin1Char('a') + kept + QLatin1Char('a') + kept,
         UpdateSummary::noteLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLine* shownNotes = showOfferWithNotes(c.notes);
        ASSERT_TRUE(shownNotes);
        const TextLine& notes = *shownNotes;
        ASSERT_TRUE(notes.isVisibleTo(&window));
        EXPECT_TRUE(notes.text().startsWith(c.shownFirst)) << notes.text().left(40).toStdString();
        const double row = QFontMetricsF(notes.font()).lineSpacing();
        // The lower limit catches a label that collapsed to nothing, the upper one marks that push
        // the rows apart.
        EXPECT_GE(notes.height(), static_cast<int>(std::ceil(row)));
        EXPECT_LE(notes.height(), static_cast<int>(std::ceil(row * c.mostRows)));
        // Drawn: the notes' rows carry ink.
        const QImage shown = window.grab().toImage();
        const QRect area(notes.mapTo(&window, QPoint(0, 0)), notes.size());
        // The corner pixel stands for the background, and one pixel of another colour inside the
        // label is enough to count as ink. QRect's bottom() and right() are inside the area, so
        // the loops include them.
        const QRgb background = shown.pixel(area.topRight());
        bool inked = false;
        for (int y = area.top(); y <= area.bottom() && !inked; ++y) {
            for (int x = area.left(); x <= area.right() && !inked; ++x)
                inked = shown.pixel(x, y) != background;
        }
        EXPECT_TRUE(inked);
    }
}

}  // namespace
}  // namespace halvex::test
