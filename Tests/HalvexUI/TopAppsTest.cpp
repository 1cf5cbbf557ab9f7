/*
 * Checks the row of top apps: how watts are written, which face shows for a given input, the order
 * and tooltips of the cells, and what a click does. The widget tests feed `setInput` and read the
 * state back, and the click test counts calls of the callback passed to the constructor.
 */
#include <gtest/gtest.h>

#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/TopAppsWidget.h"
#include "PointerEvents.h"
#include "ShownToolTip.h"

namespace halvex {
namespace {

// The path is derived from the name: "Mail" gives /usr/share/applications/Mail.desktop.
EnergyTopApp app(Pid pid, const char* name, double watts) {
    EnergyTopApp a;
    a.pid = pid;
    a.name = name;
    a.path = std::string("/usr/share/applications/") + name + ".desktop";
    a.watts = watts;
    return a;
}

TEST(TopApps, WattsText) {
    // One decimal below ten and none from ten up, so 9.94 gives "9.9 W" but 12.6 gives "13 W".
    const struct {
        double watts;
        const char* text;
    } cases[] = {{2.34, "2.3 W"}, {9.94, "9.9 W"}, {10, "10 W"}, {12.6, "13 W"}, {0, "0.0 W"}};
    for (const auto& c : cases) EXPECT_EQ(TopAppsWidget::wattsText(c.watts).toStdString(), c.text);
}

TEST(TopApps, FacesAndPillText) {
    TopAppsWidget widget({});
    EXPECT_EQ(widget.face(), TopAppsWidget::Face::measuring);
    EXPECT_EQ(widget.emptyNote().toStdString(), "Measuring apps…");
    EXPECT_EQ(widget.pillText().toStdString(), "All");
    EXPECT_TRUE(widget.visibleCells().empty());

    // An empty list given with `true` is `noApps`, unlike the `measuring` face before any input.
    // The pill counts the second value and says "All" before there is one.
    widget.setInput({{}, 1, true});
    EXPECT_EQ(widget.face(), TopAppsWidget::Face::noApps);
    EXPECT_EQ(widget.emptyNote().toStdString(), "No apps open");
    EXPECT_EQ(widget.pillText().toStdString(), "+1");

    widget.setInput({{app(1, "Mail", 2.34)}, 4, true});
    EXPECT_EQ(widget.face(), TopAppsWidget::Face::apps);
    EXPECT_TRUE(widget.emptyNote().isEmpty());
    EXPECT_EQ(widget.pillText().toStdString(), "+4");
}

TEST(TopApps, CellsFollowTheListOrderAndShowNamesAsPlainTextInTooltips) {
    TopAppsWidget widget({});
    // Neither the pids nor the watts are in sorted order, so the cells can only match if the
    // list's own order is kept.
    widget.setInput({{app(3, "A&B", 2.34), app(1, "<b>Shell</b>", 12.6), app(2, "Music", 0.4)}, 0, true});
    const auto cells = widget.visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->app().pid, 3);
    EXPECT_EQ(cells[1]->app().pid, 1);
    EXPECT_EQ(cells[2]->app().pid, 2);
    EXPECT_EQ(shownToolTip(*cells[0]).toStdString(), "A&B: 2.3 W");
    EXPECT_EQ(shownToolTip(*cells[1]).toStdString(), "<b>Shell</b>: 13 W");

    // A shorter list must leave no old cell visible. The cells are fetched again and not reused
    // from `cells`, which was read before the new input.
    widget.setInput({{app(9, "Only", 1)}, 0, true});
    ASSERT_EQ(widget.visibleCells().size(), 1u);
    EXPECT_EQ(widget.visibleCells()[0]->app().pid, 9);
}

TEST(TopApps, EveryCellAndThePillOpenEnergyOnce) {
    int opened = 0;
    TopAppsWidget widget([&opened] { ++opened; });
    widget.resize(320, widget.sizeHint().height());
    widget.setInput({{app(3, "Mail", 2.34), app(1, "Shell", 12.6)}, 2, true});
    widget.show();
    for (const auto* cell : widget.visibleCells()) {
        // The cells are handed out as const, but the widget they belong to isn't, so the cast is
        // allowed.
        click(*const_cast<TopAppCell*>(cell), QPointF(cell->width() / 2.0, 10));
    }
    EXPECT_EQ(opened, 2);
    click(*const_cast<OverflowPill*>(widget.pill()), QPointF(5, 5));
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(toolTipText(*widget.pill()).toStdString(), "See every app in Energy use");

    // The pill still opens energy use when there are no apps to show.
    widget.setInput({{}, 0, false});
    click(*const_cast<OverflowPill*>(widget.pill()), QPointF(5, 5));
    EXPECT_EQ(opened, 4);
}

}  // namespace
}  // namespace halvex
