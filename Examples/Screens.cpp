// Writes PNG pictures of what the interface draws, over scripted readings, to look
// at beside the description of each screen. Runs headless on Qt's offscreen platform.
//
//   example-Screens OUTDIR
//
// Pictures are drawn at two pixels per point. Exit 1 when OUTDIR cannot be made or
// a picture cannot be written.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"
#include "HalvexUI/MenuBar/MenuBarStrip.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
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
#include "Support/App/AppModelFixture.h"
#include "Support/App/ScriptedUpdater.h"

namespace halvex {
namespace {

// Pixels per point for the pictures painted straight onto a canvas. It has to agree with the
// default QT_SCALE_FACTOR in main, or drawn and grabbed pictures would come out at different
// scales.
constexpr double ratio = 2.0;

/// Where pictures go; remembers the first failure.
class Pictures {
public:
    explicit Pictures(QDir dir) : dir_(std::move(dir)) {}
    // A failed picture does not stop the run: the later ones are still attempted. A path goes to
    // standard output only once its file is written, so that output lists the pictures that exist.
    void save(const QImage& image, const QString& name) {
        const QString path = dir_.filePath(name + QStringLiteral(".png"));
        if (!image.save(path)) {
            std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
            ok_ = false;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }
    bool ok() const { return ok_; }

private:
    QDir dir_;
    // Goes from true to false and never back, so one failure anywhere makes main exit 1.
    bool ok_ = true;
};

QString appearanceName(Appearance appearance) {
    return appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

/// One scripted moment of the laptop, as the model would hold it.
struct Moment {
    QString name;
    EngineState engine;
    BatterySnapshot snapshot;
    // Handed to derive beside the snapshot; moment() gives both the same percentage, and a change
    // to one has to be made to the other.
    int percent;

    // Derived anew for a given style, so one moment can be drawn in several styles without being
    // changed.
    MenuBarReading reading(const MenuBarConfig& config) const {
        return MenuBarReading::derive(config, engine, snapshot, percent);
    }
};

// Builds a moment from the values that vary between pictures. The engine and the remaining
// snapshot fields keep their defaults, and callers that need another engine state change it
// afterwards.
Moment moment(QString name, int percent, bool charging, bool plugged, double amps,
              std::optional<double> watts, std::optional<double> celsius) {
    // The initialisers follow the order in which Moment declares its fields.
    Moment m{std::move(name), EngineState{}, BatterySnapshot{}, percent};
    m.snapshot.percentage = percent;
    m.snapshot.isCharging = charging;
    m.snapshot.isPluggedIn = plugged;
    m.snapshot.amperageAmps = amps;
    m.snapshot.systemPowerWatts = watts;
    m.snapshot.temperatureCelsius = celsius;
    return m;
}

// The order counts: the first entry, charging at 64%, is also the live moment of the preset
// pictures and the style picker. The names become part of file names and label the rows of the
// states sheet.
std::vector<Moment> moments() {
    std::vector<Moment> list;
    list.push_back(moment("charging", 64, true, true, 2.1, 23.4, 31.6));
    list.push_back(moment("holding", 80, false, true, 0.0, 8.24, 30.2));
    Moment heat = moment("heat-pause", 76, false, true, 0.0, 17.8, 41.5);
    // The heat pause is recorded twice in the engine state, as a flag and as a mode, and the two
    // are set together.
    heat.engine.heatPaused = true;
    heat.engine.mode = EngineMode::heatPaused();
    list.push_back(heat);
    Moment failed = moment("failed", 55, false, true, 0.0, 9.6, 29.0);
    failed.engine.mode = EngineMode::failed("No charge-control mechanism is available");
    list.push_back(failed);
    list.push_back(moment("low", 12, false, false, -1.2, 6.93, 28.4));
    list.push_back(moment("on-battery", 58, false, false, -0.8, 11.3, 29.5));
    // The temperature is absent here, not zero, while the percentage has to be a number and is 0.
    list.push_back(moment("plugged-no-battery", 0, false, true, 0.0, 18.0, std::nullopt));
    return list;
}

/// The status-item image on a menu-bar strip, as the menu bar would show it.
QImage stripPicture(const MenuBarConfig& config, const MenuBarReading& reading, Appearance appearance) {
    // The item is rendered once just to learn its width, so the black has no effect on the
    // picture. The size is taken in points, not pixels, and 24 points are added for the strip
    // around it.
    const double width =
        MenuBarRenderer::image(config, reading, Qt::black).deviceIndependentSize().width() + 24;
    QImage canvas = makeCanvas(QSizeF(width, MenuBarStrip::height), ratio);
    QPainter painter(&canvas);
    MenuBarStrip::paint(painter, QRectF(0, 0, width, MenuBarStrip::height), config, reading, appearance,
                        ratio);
    return canvas;
}

/// A sheet: one row per moment, one column per preset, with names.
QImage statesSheet(Appearance appearance) {
    const std::vector<Moment> list = moments();
    // The columns follow this list and not the order of MenuBarPreset::all(). The ids are matched
    // by text below, and one that no preset has would leave its column empty under its heading.
    const std::vector<const char*> ids = {"classic", "inside", "power", "dashboard", "numbers", "mono"};
    constexpr double labelWidth = 130, columnWidth = 150, rowHeight = 38, headerHeight = 26;
    // With six styles and seven moments this is 130 + 150 * 6 = 1030 points wide and 26 + 38 * 7 =
    // 292 points high.
    QImage canvas = makeCanvas(
        QSizeF(labelWidth + columnWidth * ids.size(), headerHeight + rowHeight * list.size()), ratio);
    canvas.fill(paletteFor(appearance).color(QPalette::Window));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The font set here also serves the row names; the pen is changed for those inside the loop.
    painter.setFont(SystemFont::font(11, FontWeight::semibold));
    painter.setPen(primaryColor(appearance));
    for (std::size_t c = 0; c < ids.size(); ++c) {
        painter.drawText(QRectF(labelWidth + columnWidth * c, 0, columnWidth, headerHeight), Qt::AlignCenter,
                         ids[c]);
    }
    for (std::size_t r = 0; r < list.size(); ++r) {
        // Rows start below the headings: row 2 begins at 26 + 38 * 2 = 102 points.
        const double top = headerHeight + rowHeight * r;
        painter.setPen(secondaryColor(appearance));
        painter.drawText(QRectF(8, top, labelWidth - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         list[r].name);
        for (std::size_t c = 0; c < ids.size(); ++c) {
            for (const auto& preset : MenuBarPreset::all()) {
                if (preset.id != ids[c]) continue;
                // Four points are kept free at either side of the cell, so a strip is 150 - 8 =
                // 142 points wide and neighbours stay 8 points apart.
                const QRectF frame(labelWidth + columnWidth * c + 4, top + 5, columnWidth - 8,
                                   MenuBarStrip::height);
                // The reading is derived with the same style that is painted, since what it holds
                // depends on the style.
                MenuBarStrip::paint(painter, frame, preset.config, list[r].reading(preset.config), appearance,
                                    ratio);
            }
        }
    }
    return canvas;
}

/// A style picker in `appearance`, the stored style being `stored`.
QImage pickerPicture(const MenuBarConfig& stored, Appearance appearance) {
    // Copied out of the list, which is a temporary and is gone after this statement.
    const Moment live = moments().front();
    MenuBarStyleModel model;
    // Both callbacks capture copies, so they stay valid however long the picker keeps them.
    model.storedConfig = [stored] { return stored; };
    model.reading = [live](const MenuBarConfig& config) { return live.reading(config); };
    MenuBarStylePicker picker(model, 3);
    picker.setPalette(paletteFor(appearance));
    picker.setAutoFillBackground(true);
    // The height is asked for after the palette is set and the picker is built, so it covers the
    // finished contents; the width is fixed so that both appearances give comparable pictures.
    picker.resize(480, picker.sizeHint().height());
    return picker.grab().toImage();
}

/// Every symbol of the catalogue at three sizes, and the palette's colours.
QImage drawingSheet(Appearance appearance) {
    const auto names = SymbolCatalogue::names();
    const double sizes[] = {11, 17, 34};
    constexpr double rowHeight = 56, labelWidth = 160;
    // The one row beyond the names holds the colour swatches.
    QImage canvas = makeCanvas(QSizeF(labelWidth + 3 * 60, rowHeight * (names.size() + 1)), ratio);
    canvas.fill(paletteFor(appearance).color(QPalette::Window));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(SystemFont::font(12));
    for (std::size_t r = 0; r < names.size(); ++r) {
        painter.setPen(secondaryColor(appearance));
        // The length is passed along with the pointer, so the name need not end in a zero byte.
        painter.drawText(QRectF(8, rowHeight * r, labelWidth, rowHeight), Qt::AlignVCenter,
                         QString::fromUtf8(names[r].data(), static_cast<int>(names[r].size())));
        for (int c = 0; c < 3; ++c) {
            // The lookup is dereferenced without a test and relies on the name having come from
            // the catalogue itself.
            const auto symbol = SymbolCatalogue::symbol(names[r], sizes[c], FontWeight::semibold);
            // Columns are 60 points wide, so their centres lie at 190, 250 and 310. Half the
            // symbol's own size is then taken off, which lines up symbols of different shapes and
            // sizes on the same centres.
            const QPointF centre(labelWidth + 60 * c + 30, rowHeight * r + rowHeight / 2);
            symbol->draw(painter, centre - QPointF(symbol->size.width() / 2, symbol->size.height() / 2),
                         primaryColor(appearance));
        }
    }
    const QColor colours[] = {Palette::green(),  Palette::blue(), Palette::violet(),
                              Palette::orange(), Palette::red(),  Palette::yellow()};
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        // Swatches are 44 points wide and start 52 apart: the sixth runs from 268 to 312, inside
        // the 340 of the sheet. Twelve points above and below the 32 of height fill the 56-point
        // row.
        painter.fillRect(QRectF(8 + 52 * i, rowHeight * names.size() + 12, 44, 32), colours[i]);
    }
    return canvas;
}

// Writes the drawing sheets, then for both appearances a strip per style, a strip per moment and
// the combined sheet. The appearance ends the file name, so light and dark pictures do not
// overwrite each other.
void menuBarScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        pictures.save(drawingSheet(appearance), QStringLiteral("drawing-base-") + appearanceName(appearance));
    }
    const Moment live = moments().front();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        for (const auto& preset : MenuBarPreset::all()) {
            pictures.save(stripPicture(preset.config, live.reading(preset.config), appearance),
                          QStringLiteral("menubar-preset-") + QString::fromStdString(preset.id) + suffix);
        }
        for (const auto& m : moments()) {
            // The style is picked by its position in MenuBarPreset::all(), so reordering the
            // presets changes what these pictures show while their file names stay the same.
            const MenuBarConfig power = MenuBarPreset::all()[3].config;
            pictures.save(stripPicture(power, m.reading(power), appearance),
                          QStringLiteral("menubar-state-") + m.name + suffix);
        }
        pictures.save(statesSheet(appearance), QStringLiteral("menubar-states") + suffix);
    }
    // These two pictures also pick the stored style by position, the first and the sixth, so the
    // list has to hold at least six presets.
    pictures.save(pickerPicture(MenuBarPreset::all()[0].config, Appearance::light),
                  QStringLiteral("menubar-style-picker-light"));
    pictures.save(pickerPicture(MenuBarPreset::all()[5].config, Appearance::dark),
                  QStringLiteral("menubar-style-picker-dark"));
}

/// A window-coloured sheet of captioned widgets, one per row, grabbed as a picture.
class Sheet {
public:
    // The width is fixed and the height left open: the captioned rows decide it when grab()
    // adjusts the size. With the default of 340 and margins of 14, a row has 312 points.
    explicit Sheet(Appearance appearance, int width = 340) : window_(new QWidget) {
        window_->setPalette(paletteFor(appearance));
        window_->setAutoFillBackground(true);
        window_->setFixedWidth(width);
        // Created on the window, which then owns it; layout_ is just a way to reach it.
        layout_ = new QVBoxLayout(window_.get());
        layout_->setContentsMargins(14, 12, 14, 12);
        layout_->setSpacing(6);
    }
    /// Adds `widget` under a caption; `above` leaves room for what floats over it.
    template <class W>
    W* add(const QString& caption, W* widget, int above = 0) {
        // Adding the label and the widget to the layout makes them children of the window. The
        // caller hands over ownership and may use the returned pointer to set a state for as long
        // as the sheet lives.
        auto* label = new QLabel(caption);
        // Captions are shown as written, with no character taken for markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(SystemFont::font(9));
        // Taken from the palette by role, so captions follow the light or dark palette of the
        // window.
        label->setForegroundRole(QPalette::PlaceholderText);
        layout_->addSpacing(6);
        layout_->addWidget(label);
        // This gap comes after the caption, so that something drawn above the widget does not
        // cover the text.
        if (above > 0) layout_->addSpacing(above);
        layout_->addWidget(widget);
        return widget;
    }
    QWidget& window() { return *window_; }
    // The order matters: the size is fitted to the contents, showing the window activates the
    // layout, and the pending events are handled before the picture is taken. Calling it on a
    // window that is already shown is fine, as limitSheet does.
    QImage grab() {
        window_->adjustSize();
        window_->show();
        QCoreApplication::processEvents();
        return window_->grab().toImage();
    }

private:
    // Owns the layout and the widgets added to it, and deletes them with the sheet.
    std::unique_ptr<QWidget> window_;
    QVBoxLayout* layout_;
};

/// A row of widgets side by side, for small things.
QWidget* inRow(std::initializer_list<QWidget*> widgets) {
    // The row has no parent yet; Sheet::add gives it one. The widgets passed in become its
    // children through the layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, so the widgets stay together at the left and are not
    // spread across the row.
    layout->addStretch(1);
    return row;
}

// Shows the small building blocks, each kind under one caption, with the variants side by side
// where they fit.
QImage kitSheet(Appearance appearance) {
    Sheet sheet(appearance);
    sheet.add("Icon tiles 22 and 28, brand mark 48",
              inRow({new IconTile("bolt.fill", Palette::green(), 22),
                     new IconTile("powerplug.fill", Palette::blue(), 28),
                     new IconTile("thermometer.medium", Palette::orange(), 28), new BrandMark(48)}));
    sheet.add("Chips", inRow({new Chip("Charging", QString("bolt.fill"), Palette::green()),
                              new Chip("Holding at 80%", std::nullopt, Palette::blue()),
                              new Chip("Too warm", QString("thermometer.medium"), Palette::orange())}));
    // The pressed look is set directly, so no mouse event has to be faked.
    auto* pressed = new PillButton("Pressed", Palette::blue(), false);
    pressed->setDown(true);
    sheet.add("Pill buttons: prominent, plain, plain pressed; icon button",
              inRow({new PillButton("Charge to full", Palette::green(), true),
                     new PillButton("Stop", Palette::red(), false), pressed,
                     new IconButton("gearshape.2.fill", "Settings")}));
    auto* label = new QLabel("Battery health 91%");
    label->setTextFormat(Qt::PlainText);
    sheet.add("Card (padding 10, radius 12) with a divider below", new Surface(10, 12, label));
    sheet.add("Divider", new DividerLine);
    // Two rows share one parent so that they appear under a single caption.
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
    // The captions give the order of the state's values: percentage, limit, charging, warm. An
    // absent limit and a limit of 100 are separate entries, since both reach the glyph differently
    // although neither shows a mark.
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

// Shows the limit controls at ordinary values and at their edges. The states are set after the
// widgets join the sheet, through the pointers that add() returns.
QImage limitSheet(Appearance appearance) {
    Sheet sheet(appearance);
    auto* slider = sheet.add("Limit slider: 80%, battery at 55%", new LimitSlider({}));
    slider->setState({80, 55, 50, 100, true});
    // The 22 points above hold the bubble that appears when the pointer is moved at the end of
    // this function.
    auto* dragging = sheet.add("Limit slider while dragging to 65% (bubble above)", new LimitSlider({}), 22);
    dragging->setState({80, 55, 50, 100, true});
    auto* disabled = sheet.add("Limit slider disabled", new LimitSlider({}));
    disabled->setState({80, 55, 50, 100, false});
    // The third value is 0 here, where the other sliders have 50, to go with a limit of 0.
    auto* low = sheet.add("Limit slider at 0% (fill keeps 8 pt)", new LimitSlider({}));
    low->setState({0, 30, 0, 100, true});
    auto* range = sheet.add("Drift range 75 to 80, battery at 78%", new SailingRangeBar({}));
    range->setState({75, 80, 78, 50});
    auto* tight = sheet.add("Drift range 79 to 80 (band keeps 4 pt)", new SailingRangeBar({}));
    tight->setState({79, 80, 40, 50});
    // The values are the limits offered, the selected one, the limit below which the helper is
    // needed, and whether the bar is enabled. With 0 as the third no preset needs the helper; with
    // 80 the presets 50, 60 and 70 do.
    auto* presets = sheet.add("Presets, 80 selected, helper present", new PresetBar({}));
    presets->setState({{50, 60, 70, 80, 90, 100}, 80, 0, true});
    auto* helperless = sheet.add("Presets without the helper (below 80 need it)", new PresetBar({}));
    helperless->setState({{50, 60, 70, 80, 90, 100}, 100, 80, true});
    auto* off = sheet.add("Presets not enabled, nothing selected", new PresetBar({}));
    off->setState({{50, 60, 70, 80, 90, 100}, std::nullopt, 0, false});
    // The layout has to be settled here already, because the drag below is computed from the
    // slider's real width.
    sheet.window().adjustSize();
    sheet.window().show();
    QCoreApplication::processEvents();
    // The track is inset 10 points at both ends, so 65% lies at 10 + 0.65 times the rest: for a
    // slider 312 points wide, 10 + 0.65 * 292 = 199.8. It comes last so that the picture catches
    // the drag in progress.
    dragging->pointerMoved(10 + 0.65 * (dragging->width() - 20));
    return sheet.grab();
}

// Battery power is positive while the battery takes power and negative while it gives some. An
// absent input or system figure is passed on as absent, not as zero.
BatterySnapshot flow(bool plugged, std::optional<double> input, double battery,
                     std::optional<double> system) {
    BatterySnapshot s;
    s.isPluggedIn = plugged;
    s.systemInputWatts = input;
    s.batteryPowerWatts = battery;
    s.systemPowerWatts = system;
    return s;
}

QImage flowSheet(Appearance appearance) {
    Sheet sheet(appearance);
    // Where three figures are given they add up: 25 W in is 12.4 W for the battery and 12.6 W for
    // the system, and 30 W in with 4.2 W from the battery makes 34.2 W.
    const struct {
        const char* caption;
        BatterySnapshot snapshot;
    } readings[] = {
        {"Charging: 25 W in, battery takes 12.4 W", flow(true, 25, 12.4, 12.6)},
        {"On battery: battery gives 7.5 W", flow(false, std::nullopt, -7.5, std::nullopt)},
        {"Plugged in, idle adapter, battery idle", flow(true, std::nullopt, 0.05, std::nullopt)},
        {"Plugged in, adapter short: battery helps", flow(true, 30, -4.2, 34.2)},
        {"Holding: 9.99 W in, battery at 0.1 W", flow(true, 9.99, 0.1, std::nullopt)},
    };
    for (const auto& r : readings) {
        // A fixed time, so the dashes are drawn where they would be at that moment.
        auto* view = new PowerFlowView(nullptr, [] { return 0.3; });
        view->setSnapshot(r.snapshot, false);
        sheet.add(r.caption, view);
    }
    return sheet.grab();
}

// Sets the fields that the pictures need and leaves the others of EnergyTopApp at their defaults.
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
    // Built before it joins the sheet, so that it can be put into the hovered state first; it is
    // added below in its place.
    auto* hovered = new NavRow({"bolt.fill", Palette::green(), "Charge limit", QString("80%"), false}, {});
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once and does not take ownership, so an event on the stack is right
    // here; a posted event would have to live on the heap.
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
    auto* apps = sheet.add("Top apps: three apps, four others", new TopAppsWidget({}));
    // The values are the apps, the number of others and a flag that is true once there is a
    // measurement.
    apps->setInput({{topApp(1, "Browser", "web-browser", 12.6), topApp(2, "Mail", "mail-client", 2.34),
                     topApp(3, "Shell", "utilities-terminal", 0.4)},
                    4,
                    true});
    auto* one = sheet.add("Top apps: one app, no others", new TopAppsWidget({}));
    one->setInput({{topApp(2, "Mail", "mail-client", 9.94)}, 0, true});
    // Nothing is set on this one, so it stays in its first state. The next widget gets an empty
    // list with the flag true, which is a measurement that found no apps.
    sheet.add("Top apps: measuring", new TopAppsWidget({}));
    auto* none = sheet.add("Top apps: no apps open", new TopAppsWidget({}));
    none->setInput({{}, 0, true});
    return sheet.grab();
}

/// A sub-pane as the dashboard shows it: 320 wide, inset 12, the header over the screen.
QWidget* subPaneFrame(const QString& title, QWidget* screen) {
    // Both the header and the screen become children of the frame, which in turn belongs to the
    // sheet it is added to. With 12 points taken off at either side, the screen has 320 - 24 = 296
    // points.
    auto* frame = new QWidget;
    frame->setFixedWidth(320);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* header = new SubPaneHeader({});
    header->setTitle(title);
    column->addWidget(header);
    column->addWidget(screen);
    return frame;
}

// The pane is returned without a parent; the caller has to place it, as subPaneFrame does, for it
// to be deleted.
LimitPane* limitScreen(const LimitPane::State& state) {
    auto* pane = new LimitPane({});
    pane->setState(state);
    return pane;
}

QImage limitPaneSheet(Appearance appearance) {
    // 348 less the sheet's margins of 14 at either side is 320, exactly the fixed width of a
    // sub-pane frame.
    Sheet sheet(appearance, 348);
    // The base for the other three states, which are copies with a few fields changed. Fields not
    // set here, such as the limit of 80 in the caption, come from the defaults of
    // LimitPane::State, so changing those defaults changes the pictures.
    LimitPane::State on;
    on.presetLimits = {60, 70, 80, 85, 90, 100};
    on.displayPercentage = 64;
    on.sailingDetail = "Charging resumes below the range";
    sheet.add("Limit on at 80, battery at 64%, drift and heat off",
              subPaneFrame("Charge limit", limitScreen(on)));
    LimitPane::State off = on;
    off.limitEnabled = false;
    sheet.add("Limit off: \"Off\", slider disabled, no preset",
              subPaneFrame("Charge limit", limitScreen(off)));
    // Just the upper end moves to 85 here; the lower end named in the caption is not set in this
    // function.
    LimitPane::State drift = on;
    drift.upperLimit = 85;
    drift.sailingEnabled = true;
    drift.heatProtectionEnabled = true;
    drift.heatThresholdCelsius = 45;
    drift.displayPercentage = 82;
    drift.sailingDetail = "Drifting down to 75%";
    sheet.add("Drift on 75–85 holding, heat pause at 45 on",
              subPaneFrame("Charge limit", limitScreen(drift)));
    // Both the lowest limit and the floor of the drift are raised to 80. The limit stays at 80 as
    // well, which leaves the drift no room below it.
    LimitPane::State native = on;
    native.minimumLimit = 80;
    native.driftFloor = 80;
    native.sailingEnabled = true;
    sheet.add("Native limit without the helper: 80–100, drift bar dimmed",
              subPaneFrame("Charge limit", limitScreen(native)));
    return sheet.grab();
}

ActionsPane* actionsScreen(const ActionsPane::State& state) {
    auto* pane = new ActionsPane({});
    pane->setState(state);
    return pane;
}

// A session is described by a running flag and a title, so the discharging and holding pictures
// differ in the title alone. The helper is switched off in a copy, which keeps the idle state
// usable for the later ones.
QImage actionsPaneSheet(Appearance appearance) {
    Sheet sheet(appearance, 348);
    ActionsPane::State idle;
    idle.helperAvailable = true;
    idle.batteryPercentage = 65;
    sheet.add("Idle, helper present, battery at 65%", subPaneFrame("Actions", actionsScreen(idle)));
    ActionsPane::State helperless = idle;
    helperless.helperAvailable = false;
    sheet.add("Without the helper: discharge unavailable",
              subPaneFrame("Actions", actionsScreen(helperless)));
    ActionsPane::State discharging = idle;
    discharging.sessionRunning = true;
    discharging.sessionTitle = "Discharging to 60%";
    sheet.add("Discharging to 60%: triggers disabled, session row",
              subPaneFrame("Actions", actionsScreen(discharging)));
    ActionsPane::State holding = idle;
    holding.sessionRunning = true;
    holding.sessionTitle = "Holding at 100%";
    sheet.add("Calibration holding at 100%", subPaneFrame("Actions", actionsScreen(holding)));
    return sheet.grab();
}

// Separate from viewScreens because these sheets hold whole panes in their frame, not single
// widgets.
void subPaneScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(limitPaneSheet(appearance), QStringLiteral("popover-limit") + suffix);
        pictures.save(actionsPaneSheet(appearance), QStringLiteral("popover-actions") + suffix);
    }
}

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

/// The application model over scripted services, frozen at one moment, for the dashboard's pictures.
class DashboardStage final : public test::AppModelFixture {
public:
    // The fixture's base leaves TestBody abstract, so an empty one is needed before a stage can be
    // created outside a test run.
    void TestBody() override {}
    // Puts the scripted updater into the model's services, so that a state can change what the
    // model sees. This override and the updater member exist only after the base has been
    // constructed, so the services must be built later than that.
    void adjustServices(AppModel::Services& services) override { services.updater = updater; }

    // These members open up what the fixture keeps for its subclasses, for use by the functions
    // below.
    AppModel& appModel() { return model(); }
    void drain() { settle(); }
    // The fixture's clock, so deadlines and past dates are relative to the time the model itself
    // sees.
    Date now() const { return clock->now(); }
    std::shared_ptr<DispatchQueue> queue() const { return mainQueue; }

    std::shared_ptr<test::ScriptedUpdater> updater = std::make_shared<test::ScriptedUpdater>();
};

struct HomeState {
    const char* name;
    // Runs once on a fresh stage, after the helper has been marked available, and before the view
    // exists.
    std::function<void(DashboardStage&)> apply;
};

// Keeps the power figures consistent for a charging or idle battery: plugged in and charging at
// 21.4 W gives 30.5 W in and 9.1 W for the system; plugged in at 0 W gives 9.1 W for both. On
// battery at -7.3 W there is no input and the system uses 7.3 W.
BatterySnapshot homeReading(int percent, bool plugged, bool charging, double batteryWatts) {
    BatterySnapshot s;
    s.percentage = percent;
    s.isPluggedIn = plugged;
    s.isCharging = charging;
    s.batteryPowerWatts = batteryWatts;
    s.systemInputWatts = plugged ? std::optional<double>(batteryWatts > 0 ? 30.5 : 9.1) : std::nullopt;
    s.systemPowerWatts = plugged ? (batteryWatts > 0 ? 30.5 - batteryWatts : 9.1) : -batteryWatts;
    s.cycleCount = 214;
    s.temperatureCelsius = 31.4;
    s.healthPercent = 91.2;
    s.voltageVolts = 12.6;
    s.fullChargeCapacitymAh = 4382;
    // Time remaining is given on battery alone: 263 minutes, or 4 hours 23 minutes.
    s.timeRemainingMinutes = plugged ? std::nullopt : std::optional<int>(263);
    return s;
}

// Reads the model's engine state, changes three fields and sets the whole back, so the rest is
// kept. The heat flag and the deadline are written even when left out: they then become false and
// absent.
void setEngine(AppModel& model, EngineMode mode, bool heatPaused = false, std::optional<Date> deadline = {}) {
    EngineState state = model.engineState.get();
    state.mode = std::move(mode);
    state.heatPaused = heatPaused;
    state.sessionDeadline = deadline;
    model.engineState.set(state);
}

// The states do not build on one another, because each is applied to its own stage. Their order
// still matters: dashboardScreens picks the dark pictures by position.
std::vector<HomeState> homeStates() {
    return {
        {"charging", [](DashboardStage& s) { s.appModel().snapshot.set(homeReading(64, true, true, 21.4)); }},
        {"held-at-limit",
         [](DashboardStage& s) { s.appModel().snapshot.set(homeReading(80, true, false, 0.0)); }},
        {"heat-pause",
         [](DashboardStage& s) {
             BatterySnapshot r = homeReading(71, true, false, 0.0);
             // Replaces the 31.4 degrees of homeReading, so the temperature shown agrees with the
             // heat pause.
             r.temperatureCelsius = 41.6;
             s.appModel().snapshot.set(r);
             setEngine(s.appModel(), EngineMode::heatPaused(), true);
         }},
        {"discharging-session",
         [](DashboardStage& s) {
             BatterySnapshot r = homeReading(72, true, false, -8.7);
             s.appModel().snapshot.set(r);
             // 7199 seconds is one second short of two hours, so the time left is 1:59:59 by the
             // stage's clock.
             setEngine(s.appModel(), EngineMode::discharging(40, s.now()), false, s.now() + 7199);
         }},
        {"calibration",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(100, true, false, 0.0));
             // 3540 seconds leaves 59 minutes of holding.
             setEngine(s.appModel(), EngineMode::calibration(CalibrationPhase::holding), false,
                       s.now() + 3540);
         }},
        {"failed-with-banner",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(55, true, false, 0.0));
             setEngine(s.appModel(), EngineMode::failed("No charge-control mechanism is available"));
             // The banner's text is set apart from the engine's failure; setting the mode alone
             // here would leave the message to the model.
             s.appModel().errorMessage.set(
                 "No charge-control mechanism is available. This Mac offers no way to hold the charge that "
                 "Halvex knows of.");
         }},
        {"daemon-missing",
         [](DashboardStage& s) {
             // Overrides the value that homePicture sets just before it applies a state.
             s.appModel().helperAvailable.set(false);
             s.appModel().snapshot.set(homeReading(58, false, false, -7.3));
             // The settings are changed as a copy and set as a whole, which keeps the other
             // settings.
             AppSettings settings = s.appModel().settings.get();
             settings.policy.limitEnabled = false;
             s.appModel().settings.set(settings);
         }},
        {"update-offered",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(80, true, false, 0.0));
             s.updater->available.set(UpdateInfo{"1.4.0"});
         }},
        {"status-toast",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(80, true, false, 0.0));
             s.appModel().statusMessage.set("Halvex is up to date.");
         }},
        {"stale-updates",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(46, false, false, -11.2));
             // The last check lies 4 * 86400 seconds, four days, before the stage's clock, while
             // the failure carries the present time and one three days back.
             s.updater->lastCheck.set(s.now() - 4 * 86400.0);
             s.updater->lastFailure.set(
                 UpdateCheckFailure{"The update service did not answer.", s.now(), s.now() - 3 * 86400.0});
         }},
    };
}

QImage homePicture(const HomeState& state, Appearance appearance) {
    // A new stage for each picture keeps one state from leaking into the next. It is declared
    // first and the view last, so the view is destroyed before the notifications and the model it
    // was given.
    DashboardStage stage;
    AppModel& model = stage.appModel();
    // Set before the state is applied, so that a state can take it back.
    model.helperAvailable.set(true);
    state.apply(stage);
    NotificationCenter notifications(stage.queue());
    // The health figures are answered here, so the picture does not depend on the machine it is
    // made on, and animation is off so that the grab does not fall in the middle of one.
    PopoverView view(model, notifications, {}, {},
                     PopoverView::Options{.readHealth =
                                              [] {
                                                  // 214 cycles agrees with homeReading; the condition
                                                  // is left absent.
                                                  return MacOSHealthInfo{88, std::nullopt, 214};
                                              },
                                          .animated = false});
    view.setPalette(paletteFor(appearance));
    view.setAutoFillBackground(true);
    view.show();
    // Work on the stage's queue and Qt's events can each give rise to the other, so the two are
    // handled in turn. The number of rounds is fixed: nothing here checks that both have come to
    // rest, so a longer chain of updates would need more.
    for (int round = 0; round < 20; ++round) {
        stage.drain();
        QCoreApplication::processEvents();
    }
    // The whole column: the offscreen screen is shorter than a laptop's.
    view.resize(PopoverView::popoverWidth, static_cast<int>(std::ceil(view.contentHeight())));
    // Lets the view handle its new size before it is grabbed.
    QCoreApplication::processEvents();
    QImage picture = view.grab().toImage();
    view.hide();
    return picture;
}

void dashboardScreens(Pictures& pictures) {
    for (const auto& state : homeStates()) {
        pictures.save(
            homePicture(state, Appearance::light),
            QStringLiteral("popover-home-") + QString::fromLatin1(state.name) + QStringLiteral("-light"));
    }
    // The list holds copies of the two states, so they outlive the temporary vectors they are
    // taken from. The positions stand for the charging and the discharging state.
    for (const auto& state : {homeStates()[0], homeStates()[3]}) {
        pictures.save(
            homePicture(state, Appearance::dark),
            QStringLiteral("popover-home-") + QString::fromLatin1(state.name) + QStringLiteral("-dark"));
    }
}

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    // Wrong usage exits 2, which keeps it apart from the 1 of a folder or picture that could not
    // be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-Screens OUTDIR\n");
        return 2;
    }
    // Qt reads this while the application object is constructed, so it has to be set before that.
    // A value already in the environment is kept, which lets a caller choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets are grabbed at two pixels per point, like the drawn images.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    // Comes after the application object and before the first widget, so that widgets are measured
    // and drawn with this font.
    halvex::SystemFont::useAsApplicationFont();
    QDir dir;
    // Makes missing parent folders too and succeeds when the folder already exists, so a second
    // run writes into the same place.
    if (!dir.mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "Could not make the folder %s\n", argv[1]);
        return 1;
    }
    halvex::Pictures pictures{QDir(QString::fromLocal8Bit(argv[1]))};
    // The four groups share nothing but the pictures object, so their order affects just the order
    // of the printed paths.
    halvex::menuBarScreens(pictures);
    halvex::viewScreens(pictures);
    halvex::subPaneScreens(pictures);
    halvex::dashboardScreens(pictures);
    return pictures.ok() ? 0 : 1;
}
