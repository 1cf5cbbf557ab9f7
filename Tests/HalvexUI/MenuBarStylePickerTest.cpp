/*
 * Runs the style picker against in-memory settings, then checks the painting of strips and cells
 * by sampling pixels. The picker knows its settings only through the callbacks of a
 * MenuBarStyleModel: it asks for the stored config and for readings, hands over a choice, and
 * listens for changes. A click therefore goes through choose into the stored config, and the mark
 * is checked against what was stored. The painting tests need no picker; they call the static
 * paint functions on canvases with two device pixels to the point.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <functional>
#include <map>

#include "EventLoopWait.h"
#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"
#include "HalvexUI/MenuBar/MenuBarStrip.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/MenuBar/TrayReadout.h"
#include "MenuBarImages.h"

namespace halvex {
namespace {

using Battery = MenuBarConfig::Battery;
using M = MenuBarImages;

/// The settings side of the application model, as the picker sees it.
class FakeSettings {
public:
    // Equal to the classic preset, so a picker over untouched settings starts with one mark.
    MenuBarConfig stored = MenuBarConfig::legacy(1, true);
    int saves = 0;
    int readings = 0;

    // The callbacks hold a pointer to this object, so it must outlive the model and the picker
    // built from it. The tests declare the settings before the picker, which is then destroyed
    // first.
    MenuBarStyleModel model() {
        MenuBarStyleModel m;
        m.storedConfig = [this] { return stored; };
        m.reading = [this](const MenuBarConfig& config) {
            ++readings;
            MenuBarReading reading = M::reading(72, MenuBarReading::State::charging, true);
            // Leaving out what the config doesn't show lets a test tell from a cell's reading
            // which config it was asked for.
            if (!config.showWatts) reading.watts.reset();
            if (!config.showTemperature) reading.temperatureCelsius.reset();
            return reading;
        };
        m.choose = [this](const MenuBarConfig& config) {
            // Stored before publishing, so an observer that reads storedConfig at once finds the
            // new style.
            stored = config;
            ++saves;
            publish();
        };
        m.changes = {[this](std::function<void()> changed) -> Unsubscribe {
            // Ids are not reused, so a late unsubscribe can't remove another observer.
            const int id = next_++;
            observers_[id] = std::move(changed);
            return [this, id] { observers_.erase(id); };
        }};
        return m;
    }

    // Works on a copy because an observer may subscribe or unsubscribe while it runs, which could
    // invalidate the loop's iterator. An observer removed during the round is still called in that
    // round.
    void publish() {
        auto copy = observers_;
        for (auto& [id, observer] : copy) observer();
    }

private:
    int next_ = 0;
    std::map<int, std::function<void()>> observers_;
};

// Returns every marked cell in cell order, so a missing mark or a second one fails the comparison
// too.
std::vector<std::string> selectedIds(const MenuBarStylePicker& picker) {
    std::vector<std::string> ids;
    for (const auto* cell : picker.cells()) {
        if (cell->isSelected()) ids.push_back(cell->preset().id);
    }
    return ids;
}

// The last case expects no mark at all: without an equal preset the picker must not settle for a
// similar one.
TEST(MenuBarStylePickerTest, MarksThePresetEqualToTheStoredStyle) {
    const struct {
        const char* name;
        MenuBarConfig stored;
        std::vector<std::string> selected;
    } cases[] = {
        {"fresh settings", MenuBarConfig::legacy(1, true), {"classic"}},
        {"large without percentage", MenuBarConfig::legacy(1, false), {"icon"}},
        {"monochrome is not classic",
         M::config(Battery::standard, true, false, false, false, true),
         {"mono"}},
        {"no preset matches", M::config(Battery::large, false, true), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettings settings;
        settings.stored = c.stored;
        MenuBarStylePicker picker(settings.model());
        EXPECT_EQ(selectedIds(picker), c.selected);
    }
}

TEST(MenuBarStylePickerTest, CellsShowThePresetsInOrderWithTheirOwnLiveReadings) {
    FakeSettings settings;
    MenuBarStylePicker picker(settings.model());
    ASSERT_EQ(picker.cells().size(), MenuBarPreset::all().size());
    for (std::size_t i = 0; i < picker.cells().size(); ++i) {
        const auto* cell = picker.cells()[i];
        const auto& preset = MenuBarPreset::all()[i];
        EXPECT_EQ(cell->preset().id, preset.id);
        EXPECT_EQ(cell->accessibleName().toStdString(), preset.name);
        EXPECT_EQ(cell->reading().watts.has_value(), preset.config.showWatts) << preset.id;
        EXPECT_EQ(cell->reading().temperatureCelsius.has_value(), preset.config.showTemperature) << preset.id;
    }
    // Counted right after construction, so filling the cells in two passes would give 18.
    EXPECT_EQ(settings.readings, 9) << "one reading per preset, of that preset's config";
}

TEST(MenuBarStylePickerTest, ClickingAPresetStoresItAndMovesTheMark) {
    FakeSettings settings;
    // Starts from a style without a preset, so the mark seen later can only come from the click.
    settings.stored = M::config(Battery::large, false, true);
    MenuBarStylePicker picker(settings.model());
    ASSERT_TRUE(selectedIds(picker).empty());
    MenuBarStyleCell* dashboard = picker.cells()[5];
    ASSERT_EQ(dashboard->preset().id, "dashboard");
    dashboard->click();
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(settings.stored, M::config(Battery::numberInside, true, true, true, true));
    // No posted events are processed after the click, so the mark has to move before click()
    // returns.
    EXPECT_EQ(selectedIds(picker), std::vector<std::string>{"dashboard"});
    // Clicking the selected cell keeps it selected; the model decides.
    dashboard->click();
    EXPECT_TRUE(dashboard->isSelected());
    // A repeated choice is passed on as well: the picker doesn't filter out the style already
    // stored.
    EXPECT_EQ(settings.saves, 2);
}

TEST(MenuBarStylePickerTest, FollowsChangesMadeElsewhere) {
    FakeSettings settings;
    MenuBarStylePicker picker(settings.model());
    settings.stored = MenuBarConfig::legacy(2, true);
    settings.publish();
    // A change from outside the picker may be applied through the event loop, so the mark is read
    // only after posted events have run.
    processPostedEvents();
    EXPECT_EQ(selectedIds(picker), std::vector<std::string>{"percent"});
}

TEST(MenuBarStylePickerTest, StripsUseTheirAppearancesGreysAndLabelColours) {
    const struct {
        Appearance appearance;
        double background;
        QColor foreground;
    } cases[] = {{Appearance::dark, 0.17, grey(1.0, 0.88)}, {Appearance::light, 0.9, grey(0.0, 0.85)}};
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarStrip::foreground(c.appearance), c.foreground);
        QImage canvas = makeCanvas(QSizeF(200, 28), 2);
        QPainter painter(&canvas);
        MenuBarStrip::paint(painter, QRectF(0, 0, 200, 28), MenuBarPreset::all()[0].config,
                            M::reading(50, MenuBarReading::State::discharging), c.appearance, 2);
        painter.end();
        // Four points in at half height lies inside the strip but left of the centred image, so it
        // shows bare background.
        EXPECT_TRUE(M::near(M::at(canvas, {4, 14}), grey(c.background)));
        EXPECT_EQ(M::at(canvas, {0.2, 0.2}).alpha(), 0) << "rounded corners";
        // The image is centred: only the strip's grey left and right of it.
        const double imageWidth =
            MenuBarRenderer::image(MenuBarPreset::all()[0].config,
                                   M::reading(50, MenuBarReading::State::discharging), c.foreground)
                .width();
        // Rounded down to a whole point: an image 61 points wide would start at 69, not 69.5.
        const double left = std::floor((200 - imageWidth) / 2);
        // Counts samples that differ from the background. A step of 0.5 points visits each device
        // pixel once at scale 2, and y from 2 to 26 keeps away from the strip's top and bottom
        // edges.
        const auto painted = [&](double from, double to) {
            int count = 0;
            for (double x = from; x < to; x += 0.5) {
                for (double y = 2; y < 26; y += 0.5)
                    count += !M::near(M::at(canvas, {x, y}), grey(c.background));
            }
            return count;
        };
        // Starting at 6 here, and stopping at 194 on the other side, keeps the rounded corners out
        // of the count.
        EXPECT_EQ(painted(6, left), 0);
        EXPECT_EQ(painted(left + imageWidth, 194), 0);
        // The first 28 points of the image and the part from 30 on are counted apart, so a missing
        // glyph can't be hidden by the percentage, or the reverse.
        EXPECT_GT(painted(left, left + 28), 50) << "the glyph";
        EXPECT_GT(painted(left + 30, left + imageWidth), 50) << "the percentage";
    }
}

TEST(MenuBarStylePickerTest, OnlyTheSelectedCellIsFramedInGreen) {
    for (const bool selected : {true, false}) {
        QImage canvas = makeCanvas(QSizeF(160, MenuBarStyleCell::cellHeight()), 2);
        QPainter painter(&canvas);
        MenuBarStyleCell::paint(painter, QRectF(0, 0, 160, MenuBarStyleCell::cellHeight()),
                                MenuBarPreset::all()[0], M::reading(50, MenuBarReading::State::holding),
                                selected, Appearance::light, 2);
        painter.end();
        // At scale 2, x = 0.75 falls in the second pixel column, within the frame's line; half
        // height keeps it clear of the corners.
        const QColor edge = M::at(canvas, {0.75, MenuBarStyleCell::cellHeight() / 2.0});
        EXPECT_EQ(M::near(edge, Palette::green(), 40), selected);
        // Without selection the edge must be fully transparent, not merely some colour other than
        // green.
        EXPECT_EQ(edge.alpha() == 0, !selected);
        // The name sits under the strip.
        EXPECT_GT(M::inkIn(canvas, QRectF(40, 5 + 28 + 5, 80, 12)), 10);
    }
}

// The preview shows the menu bar's whole image ("7.0 W | 30° | 86%" for Numbers); the tray's
// slot holds one figure ("7.0W"). Beside each preview is what the tray really shows.
TEST(MenuBarStylePickerTest, BesideEachPreviewIsTheTraysOwnIconForTheStyle) {
    constexpr double ratio = 2;
    const QRectF frame(0, 0, 180, MenuBarStyleCell::cellHeight());
    const QRectF slot = MenuBarStyleCell::traySlotRect(frame);
    // 22 points at ratio 2 make the 44 pixels used for the icon and the comparison below.
    ASSERT_EQ(slot.size(), QSizeF(22, 22));
    ASSERT_TRUE(frame.contains(MenuBarStyleCell::trayTile(frame)));
    for (const MenuBarPreset& preset : MenuBarPreset::all()) {
        SCOPED_TRACE(preset.id);
        const MenuBarReading reading = M::reading(86, MenuBarReading::State::charging, true, 7.0, 30);
        QImage canvas = makeCanvas(frame.size(), ratio);
        QPainter painter(&canvas);
        MenuBarStyleCell::paint(painter, frame, preset, reading, false, Appearance::light, ratio);
        painter.end();

        // The status item's picture for a 22-point slot, over the panel it assumes.
        const QColor panel = TrayReadout::unknownPanel();
        QImage expected = makeCanvas(slot.size(), ratio);
        // The icon may have translucent edges, so it is laid over the same opaque colour before
        // pixels are compared.
        expected.fill(panel);
        QPainter tray(&expected);
        tray.drawImage(QPointF(0, 0),
                       TrayReadout::image(preset.config, reading, QSize(44, 44), ratio, panel));
        tray.end();

        // From here on coordinates are device pixels: the slot's corner is multiplied by the ratio
        // to find the same square in the cell's canvas.
        const QRect pixels(QPoint(int(slot.left() * ratio), int(slot.top() * ratio)), QSize(44, 44));
        int differing = 0, inked = 0;
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 44; ++x) {
                const QColor drawn = canvas.pixelColor(pixels.left() + x, pixels.top() + y);
                const QColor wanted = expected.pixelColor(x, y);
                // A difference of 2 is allowed for rounding when colours are blended.
                differing += !M::near(drawn, wanted, 2);
                inked += !M::near(wanted, panel, 40);
            }
        }
        // Equality alone would also hold for two blank squares, so the count of inked pixels has
        // to back it up.
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 40) << "the tray's icon has a figure or a glyph";
    }
}

}  // namespace
}  // namespace halvex
