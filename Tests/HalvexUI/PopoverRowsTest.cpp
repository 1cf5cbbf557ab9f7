/*
 * Exercises the row widgets and the icon painter by sending events straight to a widget or drawing
 * into an image, then reading back counters, accessors or pixels. No window or layout gives the
 * widgets a width, so the row tests call resize first, and their checks on positions and cut text
 * depend on it. The icon tests look applications up in a small registry and search the drawn
 * pixels for ink.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/AppIcon.h"
#include "HalvexUI/Views/HeightKey.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillLabel.h"
#include "PointerEvents.h"

namespace halvex {
namespace {

/// A registry with one application that has a themed icon name.
class OneApplication final : public RunningApplications {
public:
    bool isApplication(Pid pid) const override { return pid == 42; }
    void terminate(Pid) override {}
    void forceTerminate(Pid) override {}
    // The pid gates the answer, so 42 stands for a known application and another pid for one the
    // registry can't describe.
    std::optional<RunningApplication> application(Pid pid) const override {
        if (pid != 42) return std::nullopt;
        RunningApplication app;
        app.pid = 42;
        app.name = "Mail";
        app.iconName = iconName;
        return app;
    }
    // No theme has this name, so even the known application gets no themed icon and must use the
    // fallback.
    std::string iconName = "no-such-icon-anywhere";
};

TEST(PopoverRows, NavRowClickAnywhereRunsTheActionOnce) {
    int runs = 0;
    NavRow row(
        {QStringLiteral("bolt.fill"), Palette::green(), QStringLiteral("Charging"), std::nullopt, false},
        [&runs] { ++runs; });
    row.resize(300, row.height());
    // Two opposite corners, one pixel inside the 300 wide row, and the centre: three clicks must
    // give exactly three runs.
    for (const QPointF point :
         {QPointF(1, 1), QPointF(150, row.height() / 2.0), QPointF(299, row.height() - 1)}) {
        click(row, point);
    }
    EXPECT_EQ(runs, 3);
}

TEST(PopoverRows, NavRowHoverTintsAtOnce) {
    NavRow row(
        {QStringLiteral("bolt.fill"), Palette::green(), QStringLiteral("Charging"), std::nullopt, false}, {});
    row.resize(300, row.height());
    EXPECT_FALSE(row.hovering());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.hovering());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.hovering());
}

TEST(PopoverRows, NavRowBadgeSitsRightAfterTheTitle) {
    NavRow row({QStringLiteral("bolt.fill"), Palette::green(), QStringLiteral("Updates"),
                QStringLiteral("1.3.8"), true},
               {});
    row.resize(300, row.height());
    const auto dot = row.badgeRect();
    // The rectangle is optional, so this must stop the test before the lines below dereference an
    // empty one.
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), QSizeF(6, 6));
    // 150 is half the row's width: a badge aligned to the right edge would lie beyond it.
    EXPECT_LT(dot->right(), 150);
    row.setContent(
        {QStringLiteral("bolt.fill"), Palette::green(), QStringLiteral("Updates"), std::nullopt, false});
    EXPECT_FALSE(row.badgeRect());
}

TEST(PopoverRows, ActionRowCutsALongDetailToOneLine) {
    const QString detail =
        QStringLiteral("A very long detail that cannot possibly fit in the narrow row at all");
    ActionRow row(QStringLiteral("bolt.fill"), Palette::blue(), QStringLiteral("Top up"), detail,
                  new PillLabel(QStringLiteral("Off"), Palette::red()));
    row.resize(220, row.sizeHint().height());
    const int height = row.sizeHint().height();
    row.show();
    EXPECT_TRUE(row.shownDetail().endsWith(QChar(0x2026)));
    EXPECT_LT(row.shownDetail().size(), detail.size());
    row.setTexts(QStringLiteral("Top up"), detail + detail);
    // The detail is now twice as long, yet the height hint must match the one taken before: the
    // text is cut, never wrapped.
    EXPECT_EQ(row.sizeHint().height(), height);
}

TEST(PopoverRows, HeightKeyTakesTheLargestReport) {
    EXPECT_EQ(HeightKey::combine({}), 0);
    EXPECT_EQ(HeightKey::combine({120, 300}), 300);
    EXPECT_EQ(HeightKey::combine({300, 120}), 300);
}

/// The icon drawn for `pid` in 16 × 16 on transparent.
QImage drawIcon(const RunningApplications& apps, Pid pid) {
    QImage canvas = makeCanvas(QSizeF(16, 16));
    QPainter painter(&canvas);
    AppIcon::paint(painter, QRectF(0, 0, 16, 16), AppIcon::iconOf(apps, pid), Qt::black);
    return canvas;
}

TEST(PopoverRows, AppIconFallsBackToTheGearInsetByTwo) {
    OneApplication apps;
    // 42 is known but its icon name can't be found, and 7 is unknown; both paths must end at the
    // same fallback.
    for (const Pid pid : {Pid{42}, Pid{7}}) {
        const QImage image = drawIcon(apps, pid);
        bool edgeClear = true, inked = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // A two pixel frame on each side leaves columns and rows 2 to 13, a 12 × 12 middle
                // that has to hold the ink.
                const bool border = x < 2 || y < 2 || x >= 14 || y >= 14;
                if (border && image.pixelColor(x, y).alpha() > 0) edgeClear = false;
                if (!border && image.pixelColor(x, y).alpha() > 0) inked = true;
            }
        }
        EXPECT_TRUE(edgeClear) << pid;
        EXPECT_TRUE(inked) << pid;
    }
    // The name is never drawn.
    AppIcon a(QStringLiteral("Mail"), 7, apps), b(QStringLiteral("Other"), 7, apps);
    EXPECT_EQ(a.grab().toImage(), b.grab().toImage());
}

TEST(PopoverRows, AppIconReadsOnlyThemeNames) {
    EXPECT_TRUE(AppIcon::themedIcon("").isNull());
    // An absolute path must give a null icon, though QIcon itself can load from a file path.
    EXPECT_TRUE(AppIcon::themedIcon("/etc/passwd").isNull());
}

}  // namespace
}  // namespace halvex
