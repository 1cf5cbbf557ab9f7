// The popover at its own width, in the states that show the interface's fixed
// texts: none of them may be cut. Cut texts only ever show with an ellipsis and
// their whole text in the tooltip, and only when they still do not fit.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <string>
#include <vector>

#include "HalvexUI/Popover/CompactToggle.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Popover/ToastBubble.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "PopoverFixture.h"
#include "ShownToolTip.h"

namespace halvex::test {
namespace {

// In seconds, the unit that the clock's dates are moved by; four of these make the 345600 s of the
// stale-updates case.
constexpr double day = 86400;

/// Whether `w` lies wholly inside each of its parents up to `root`: a layout that
/// cannot shrink a text pushes it past its card's edge, where it is clipped.
bool inside(const QWidget& w, const QWidget& root) {
    // Each geometry is in its parent's coordinates, so it is compared with that parent's rect one
    // level at a time. The walk ends at `root`, whose own place in a window doesn't matter, and
    // `root` itself passes without a step.
    for (const QWidget* child = &w; child != &root && child->parentWidget(); child = child->parentWidget()) {
        if (!child->parentWidget()->rect().contains(child->geometry())) return false;
    }
    return true;
}

/// Every text shown inside `root` that its widget cuts at the width it has.
std::vector<std::string> cutTexts(const QWidget& root) {
    std::vector<std::string> cut;
    // The class name goes in front of the text, so a failed comparison tells which kind of widget
    // did the cutting.
    const auto note = [&cut](const QWidget& w, const QString& text) {
        cut.push_back(std::string(w.metaObject()->className()) + ": " + text.toStdString());
    };
    // The search is recursive, and `inside` looks at every ancestor up to `root`, so the children
    // of a clipped container are listed along with it.
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        // Visibility is asked relative to `root`, so a banner that is hidden in the current state
        // isn't measured.
        if (!w->isVisibleTo(&root)) continue;
        // Position comes before the cut checks, and the `continue` keeps a widget from being noted
        // twice.
        if (!inside(*w, root)) {
            const auto* label = qobject_cast<const QLabel*>(w);
            note(*w, label ? label->text() : QStringLiteral("(outside its parent)"));
            continue;
        }
        // The first cast that succeeds decides how a widget is asked about its cut. A type that
        // derives from another one in this chain has to stand before it, or the base type's check
        // would answer for it.
        if (const auto* line = qobject_cast<const TextLine*>(w)) {
            if (line->elided()) note(*w, line->text());
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // The advance is fractional and the contents rect is whole pixels, hence the half
            // pixel of slack: in a label 100 wide, 100.4 passes and 100.6 is noted. A label with
            // word wrap is exempt, since a text longer than its width goes onto further rows.
            const double width = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            if (!label->wordWrap() && width > label->contentsRect().width() + 0.5) note(*w, label->text());
        } else if (const auto* row = qobject_cast<const RowText*>(w)) {
            if (row->cut()) note(*w, toolTipText(*row));
        } else if (const auto* toggle = qobject_cast<const CompactToggle*>(w)) {
            if (toggle->cut()) note(*w, toggle->title());
        } else if (const auto* nav = qobject_cast<const NavRow*>(w)) {
            if (nav->cut()) note(*w, nav->content().title);
        } else if (const auto* pill = qobject_cast<const PillButton*>(w)) {
            // A pill is judged by its size hint: any width below it counts as a cut.
            if (pill->width() < pill->sizeHint().width()) note(*w, pill->text());
        }
    }
    return cut;
}

class TextsFit : public PopoverFixture {
protected:
    // The reading is published before the first layout, so each test starts from a dashboard
    // already laid out with data.
    void SetUp() override {
        model().start();
        publishReading(reading(64, true, true));
        view();
        layOut();
    }
    /// Shows the dashboard at its own size, as the popover does.
    void layOut() {
        // The preferred size is asked for twice because showing the view and updating it can
        // change what it needs. The second resize takes up that change, and the last update
        // settles the layout before anything is measured.
        update();
        view().resize(view().preferredSize());
        view().show();
        update();
        view().resize(view().preferredSize());
        update();
    }
    // Lays out again after the change, so a following `expectNothingCut` measures the new mode and
    // not the previous one.
    void engine(EngineMode mode, std::optional<Date> deadline = std::nullopt) {
        setEngineMode(std::move(mode), deadline);
        layOut();
    }
    // The width is checked with the texts, because a view that had grown wider would make room for
    // any text and hide a cut.
    void expectNothingCut(const char* state) {
        EXPECT_EQ(view().width(), 320);
        EXPECT_EQ(cutTexts(view()), std::vector<std::string>()) << state;
    }
};

// The states pile up: the error message is set once and stays set for the rest of the test, and
// the update stays available until it is cleared before the stale-updates case.
TEST_F(TextsFit, HomeWithEveryBanner) {
    expectNothingCut("home");
    model().errorMessage.set("The helper did not answer.");
    // The deadline is 3 h 59 min ahead, 10800 + 3540 = 14340 s.
    engine(EngineMode::discharging(10, clock->now()), clock->now() + 3 * 3600 + 59 * 60);
    updater->available.set(UpdateInfo{"10.14.2"});
    layOut();
    // Hidden widgets are skipped by `cutTexts`, so without these two assertions a banner that
    // never appeared would pass unmeasured.
    ASSERT_TRUE(home().errorBanner().isVisibleTo(&view()));
    ASSERT_TRUE(home().updateBanner().isVisibleTo(&view()));
    expectNothingCut("error, discharge and update banners");

    for (const auto& phase : {UpdatePhase::downloading(0.99), UpdatePhase::installing(),
                              UpdatePhase::failed("The download failed.")}) {
        updater->phase.set(phase);
        layOut();
        expectNothingCut("update phases");
    }
    for (auto mode :
         {EngineMode::topUp(clock->now() + 7200), EngineMode::calibration(CalibrationPhase::holding),
          EngineMode::calibration(CalibrationPhase::restoring)}) {
        engine(std::move(mode), clock->now() + 7200);
        expectNothingCut("session banners");
    }

    // The available update is withdrawn first, then a failure is recorded whose last date lies
    // four days before now. The assertion below proves that this brings up the stale-updates
    // banner.
    updater->available.set(std::nullopt);
    updater->lastFailure.set(
        UpdateCheckFailure{"The server did not answer.", clock->now(), clock->now() - 4 * day});
    layOut();
    ASSERT_TRUE(home().staleUpdatesBanner().isVisibleTo(&view()));
    expectNothingCut("stale updates");
}

TEST_F(TextsFit, EveryDaemonRow) {
    // The list is tested on its own but at the width it gets in the laid-out popover. The lower
    // bound stops the test if that width was never given, as the results would then mean nothing.
    const int width = home().navigation().width();
    ASSERT_GT(width, 250);
    NavigationList list({}, {});
    list.resize(width, list.sizeHint().height());
    list.show();
    ChargePolicy policy;
    for (const auto& helper : {HelperState::notInstalled(), HelperState::installing(),
                               HelperState::needsApproval(), HelperState::outdated(), HelperState::starting(),
                               HelperState::notResponding(HelperProbe::timeout())}) {
        // One list goes through all the helper states without being resized, so each title has to
        // fit the width set above. The title of row 4 names the state in a failure.
        list.setState(policy, EngineMode::normal(), helper);
        EXPECT_EQ(cutTexts(list), std::vector<std::string>()) << list.row(4).content().title.toStdString();
    }
}

TEST_F(TextsFit, LimitAndActionsPanes) {
    for (const PopoverRoute route : {PopoverRoute::limit, PopoverRoute::actions}) {
        view().go(route);
        layOut();
        expectNothingCut(route == PopoverRoute::limit ? "limit" : "actions");
    }
}

TEST_F(TextsFit, ALongToastWrapsInsideThePopover) {
    const std::string text =
        "Turn on Halvex under Allow in the Background. Halvex reconnects by itself.";  // 74
    // The last two messages both have 76 characters, 74 + 2 and 76, but the row of W is far wider
    // and has no space to break at.
    for (const std::string& message : {text, text + " A", std::string(76, 'W')}) {
        model().statusMessage.set(message);
        layOut();
        const auto* toast = view().findChild<ToastBubble*>();
        ASSERT_NE(toast, nullptr);
        ASSERT_TRUE(toast->isVisibleTo(&view()));
        // The toast must keep 12 pixels from the left and right edges, which leaves 296 of a 320
        // pixel view; it may touch the top or bottom.
        const QRect inside = view().rect().adjusted(12, 0, -12, 0);
        EXPECT_TRUE(inside.contains(toast->geometry())) << message;
        // Heights are whole pixels, so this means at least the hinted height: no wrapped row is
        // squeezed away.
        EXPECT_GT(toast->height(), toast->sizeHint().height() - 1);
    }
}

TEST(TextLineCut, OnlyATextThatStillDoesNotFitIsCutAndItsTooltipHoldsAllOfIt) {
    TextLine line(SystemFont::font(12), TextLine::Tone::primary, 1);
    line.setPlain(QStringLiteral("A&B Installs and relaunches in a few seconds"));
    // The size hint has to be enough for the whole text, the ampersand included; half of its
    // width, further down, can't be.
    line.resize(line.sizeHint());
    line.show();
    EXPECT_FALSE(line.elided());
    EXPECT_TRUE(toolTipText(line).isEmpty());
    line.resize(line.sizeHint().width() / 2, line.height());
    EXPECT_TRUE(line.elided());
    EXPECT_EQ(shownToolTip(line), QStringLiteral("A&B Installs and relaunches in a few seconds"));

    TextLine two(SystemFont::font(12), TextLine::Tone::primary, 2);
    two.setPlain(QStringLiteral("The helper could not release the adapter. It releases it by itself."));
    const double natural = QFontMetricsF(two.font()).horizontalAdvance(two.text());
    // Half the natural width for each of two rows, plus 40 pixels because a row breaks between
    // words and not exactly in the middle. A text of 400 would get 240, room for 480 in all; at 80
    // wide two rows hold only 160.
    two.resize(static_cast<int>(natural / 2 + 40), 40);
    two.show();
    EXPECT_FALSE(two.elided());
    two.resize(80, 40);
    EXPECT_TRUE(two.elided());
    EXPECT_FALSE(toolTipText(two).isEmpty());
}

}  // namespace
}  // namespace halvex::test
