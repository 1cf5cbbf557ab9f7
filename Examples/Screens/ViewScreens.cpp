/*
 * Draws the single views in chosen states, one sheet of captioned rows per group of views, once in
 * light and once in dark. Each sheet function builds a Sheet, adds widgets, gives them their state
 * and ends with grab, so whatever a picture should show must be set before that call. Hovering,
 * pressing and dragging are brought about by direct calls and a hand-made event, with no real
 * pointer. The limit sheet alone shows its window first, because its drag position depends on a
 * laid-out width.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/AppIcon.h"
#include "HalvexUI/Views/BatteryGlyph.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/PillLabel.h"
#include "HalvexUI/Views/PowerFlowView.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "HalvexUI/Views/SkeletonRow.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/TopAppsWidget.h"
#include "Support/App/PowerReading.h"

namespace halvex {
namespace {

using test::powerReading;

QImage kitSheet(Appearance appearance) {
    Sheet sheet(appearance);
    sheet.add("Icon tiles 22 and 28, brand mark 48",
              inRow({new IconTile("bolt.fill", Palette::green(), 22),
                     new IconTile("powerplug.fill", Palette::blue(), 28),
                     new IconTile("thermometer.medium", Palette::orange(), 28), new BrandMark(48)}));
    sheet.add("Chips", inRow({new Chip("Charging", QString("bolt.fill"), Palette::green()),
                              new Chip("Holding at 80%", std::nullopt, Palette::blue()),
                              new Chip("Too warm", QString("thermometer.medium"), Palette::orange())}));
    // Made ahead of its row because it must be put in its pressed state first; setDown does that
    // without a mouse event.
    auto* pressed = new PillButton("Pressed", Palette::blue(), false);
    pressed->setDown(true);
    sheet.add("Pill buttons: prominent, plain, plain pressed; icon button",
              inRow({new PillButton("Charge to full", Palette::green(), true),
                     new PillButton("Stop", Palette::red(), false), pressed,
                     new IconButton("gearshape.2.fill", "Settings")}));
    auto* label = new QLabel("Battery health 91%");
    // A QLabel otherwise guesses from the text whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    sheet.add("Card (padding 10, radius 12) with a divider below", new Surface(10, 12, label));
    sheet.add("Divider", new DividerLine);
    // Two placeholder rows share one caption, so they get a container of their own; its margins
    // are zero to keep the rows flush with the sheet's other widgets.
    auto* skeletons = new QWidget;
    auto* column = new QVBoxLayout(skeletons);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SkeletonRow(120));
    column->addWidget(new SkeletonRow(80));
    sheet.add("Placeholder rows", skeletons);
    return sheet.grab();
}

QImage glyphSheet(Appearance appearance) {
    Sheet sheet(appearance);
    // A state reads charge, limit, charging, warm. The rows reach for the edges: no limit at all
    // (nullopt) beside a limit of 100, a charge and limit of 0, and a charge one point over its
    // limit (100 against 99) in the small 24 by 10 size.
    const struct {
        const char* caption;
        BatteryGlyph::State state;
        double width, height;
    } glyphs[] = {
        {"64% charging, limit 80", {64, 80, true, false}, 96, 44},
        {"80% holding, limit 80", {80, 80, false, false}, 96, 44},
        {"76% warm and charging, limit 80", {76, 80, true, true}, 96, 44},
        {"25% on battery, no limit", {25, std::nullopt, false, false}, 96, 44},
        {"12% low, limit 100 (no mark)", {12, 100, false, false}, 96, 44},
        {"0%, limit 0", {0, 0, false, false}, 96, 44},
        {"100%, limit 99, small (h = 10)", {100, 99, true, false}, 24, 10},
    };
    for (const auto& g : glyphs) {
        auto* glyph = new BatteryGlyph(g.width, g.height);
        glyph->setState(g.state);
        sheet.add(g.caption, glyph);
    }
    return sheet.grab();
}

// Sheet::add returns the widget with its own type, so each control is added first and given its
// state afterwards. A slider state reads limit, battery charge, lowest and highest value, enabled.
QImage limitSheet(Appearance appearance) {
    Sheet sheet(appearance);
    auto* slider = sheet.add("Limit slider: 80%, battery at 55%", new LimitSlider({}));
    slider->setState({80, 55, 50, 100, true});
    // The 22 keeps room above the slider for the bubble, which would otherwise meet the caption.
    auto* dragging = sheet.add("Limit slider while dragging to 65% (bubble above)", new LimitSlider({}), 22);
    dragging->setState({80, 55, 50, 100, true});
    auto* disabled = sheet.add("Limit slider disabled", new LimitSlider({}));
    disabled->setState({80, 55, 50, 100, false});
    // With the limit at the very start of a range from 0, the fill would have no length but for
    // the minimum named in the caption.
    auto* low = sheet.add("Limit slider at 0% (fill keeps 8 pt)", new LimitSlider({}));
    low->setState({0, 30, 0, 100, true});
    auto* range = sheet.add("Drift range 75 to 80, battery at 78%", new SailingRangeBar({}));
    range->setState({75, 80, 78, 50});
    // A band one point wide, with the battery at 40, outside the range.
    auto* tight = sheet.add("Drift range 79 to 80 (band keeps 4 pt)", new SailingRangeBar({}));
    tight->setState({79, 80, 40, 50});
    // The third value is the percentage below which a preset needs the helper: 0 here, so none
    // does, and 80 in the next bar, which affects 50, 60 and 70.
    auto* presets = sheet.add("Presets, 80 selected, helper present", new PresetBar({}));
    presets->setState({{50, 60, 70, 80, 90, 100}, 80, 0, true});
    auto* helperless = sheet.add("Presets without the helper (below 80 need it)", new PresetBar({}));
    helperless->setState({{50, 60, 70, 80, 90, 100}, 100, 80, true});
    // No selection is nullopt rather than a number missing from the list.
    auto* off = sheet.add("Presets not enabled, nothing selected", new PresetBar({}));
    off->setState({{50, 60, 70, 80, 90, 100}, std::nullopt, 0, false});
    // The window is sized, shown and given a turn of the event loop so that the layout has set the
    // slider's real width; read earlier, width() would give a size from before the layout.
    sheet.window().adjustSize();
    sheet.window().show();
    QCoreApplication::processEvents();
    // The position lies 65% along the width less 10 at each end: a slider 320 wide gives 10 + 0.65
    // * 300 = 205. It comes last, straight before the grab, so that the picture catches the drag.
    dragging->pointerMoved(10 + 0.65 * (dragging->width() - 20));
    return sheet.grab();
}

QImage flowSheet(Appearance appearance) {
    Sheet sheet(appearance);
    // The readings give plugged in, adapter watts, battery watts and a fourth figure that, where
    // present, is the second less the third: 25 - 12.4 = 12.6, and 30 + 4.2 = 34.2. Battery watts
    // are positive while it charges and negative while it supplies power; nullopt stands for a
    // missing figure, not for zero.
    const struct {
        const char* caption;
        BatterySnapshot snapshot;
    } readings[] = {
        {"Charging: 25 W in, battery takes 12.4 W", powerReading(true, 25, 12.4, 12.6)},
        {"On battery: battery gives 7.5 W", powerReading(false, std::nullopt, -7.5, std::nullopt)},
        {"Plugged in, idle adapter, battery idle", powerReading(true, std::nullopt, 0.05, std::nullopt)},
        {"Plugged in, adapter short: battery helps", powerReading(true, 30, -4.2, 34.2)},
        {"Holding: 9.99 W in, battery at 0.1 W", powerReading(true, 9.99, 0.1, std::nullopt)},
    };
    for (const auto& r : readings) {
        // A fixed time, so the dashes are drawn where they would be at that moment.
        auto* view = new PowerFlowView(nullptr, [] { return 0.3; });
        view->setSnapshot(r.snapshot, false);
        sheet.add(r.caption, view);
    }
    return sheet.grab();
}

// Lets the inputs below list an app on one line.
EnergyTopApp topApp(Pid pid, const char* name, const char* icon, double watts) {
    EnergyTopApp app;
    app.pid = pid;
    app.name = name;
    app.iconName = icon;
    app.watts = watts;
    return app;
}

QImage rowsSheet(Appearance appearance) {
    Sheet sheet(appearance);
    auto* hovered = new NavRow({"bolt.fill", Palette::green(), "Charge limit", QString("80%"), false}, {});
    // sendEvent delivers the event before it returns and does not take ownership, so an event on
    // the stack will do; postEvent would need one on the heap.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(hovered, &enter);
    sheet.add("Navigation rows: value; hovered; badge without value",
              new NavRow({"powerplug.fill", Palette::blue(), "Power adapter", QString("67 W"), false}, {}));
    sheet.add("(hovered)", hovered);
    sheet.add("(badge)",
              new NavRow({"gearshape.2.fill", Palette::violet(), "Updates", std::nullopt, true}, {}));
    sheet.add("Action row with a pill label; long detail cut to one line",
              new ActionRow("bolt.fill", Palette::green(), "Top up",
                            "Charges to full once, then returns to the limit after the set time has passed",
                            new PillLabel("2h", Palette::green())));
    sheet.add("Pill labels",
              inRow({new PillLabel("Off", Palette::red()), new PillLabel("4h", Palette::blue())}));
    sheet.add("App icons: unknown pid falls back to the gear",
              inRow({new AppIcon("Nothing", 999999), new AppIcon("Self", 1)}));
    // An input reads the listed apps, the number of others, and a flag that is true wherever an
    // input is set.
    auto* apps = sheet.add("Top apps: three apps, four others", new TopAppsWidget({}));
    apps->setInput({{topApp(1, "Browser", "web-browser", 12.6), topApp(2, "Mail", "mail-client", 2.34),
                     topApp(3, "Shell", "utilities-terminal", 0.4)},
                    4,
                    true});
    auto* one = sheet.add("Top apps: one app, no others", new TopAppsWidget({}));
    one->setInput({{topApp(2, "Mail", "mail-client", 9.94)}, 0, true});
    // Gets no input at all, which is how it differs from the next widget, whose input is an empty
    // list.
    sheet.add("Top apps: measuring", new TopAppsWidget({}));
    auto* none = sheet.add("Top apps: no apps open", new TopAppsWidget({}));
    none->setInput({{}, 0, true});
    return sheet.grab();
}

}  // namespace

// The results of save are not looked at here: a picture that cannot be written shows up in
// Pictures::ok(), which main turns into the exit code.
void viewScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(kitSheet(appearance), QStringLiteral("views-kit") + suffix);
        pictures.save(glyphSheet(appearance), QStringLiteral("views-battery-glyph") + suffix);
        pictures.save(limitSheet(appearance), QStringLiteral("views-limit-controls") + suffix);
        pictures.save(flowSheet(appearance), QStringLiteral("views-power-flow") + suffix);
        pictures.save(rowsSheet(appearance), QStringLiteral("views-rows-top-apps") + suffix);
    }
}

}  // namespace halvex
