/*
 * Paints menu-bar presets, tray readouts, symbols and the style picker for a fixed set of scripted
 * battery moments, and hands the finished images to a `Pictures` object under descriptive names. A
 * moment holds raw engine and battery state. It becomes a reading only when paired with a preset's
 * configuration, and that pair is what the strip and tray renderers receive. The sheet functions
 * build their own list of moments and share no mutable state, so the order of the pictures can
 * change freely. `menuBarScreens` drives it all, going through both appearances and then the three
 * tray panels.
 */
#include <QPainter>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Halvex/MenuBar/MenuBarPreset.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"
#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"
#include "HalvexUI/MenuBar/MenuBarStrip.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/MenuBar/TrayReadout.h"

namespace halvex {
namespace {

/// One scripted moment of the laptop, as the model would hold it.
struct Moment {
    QString name;
    EngineState engine;
    BatterySnapshot snapshot;
    int percent;

    // Derived anew for each configuration, so one moment can feed several presets. The percentage
    // is passed beside the snapshot and must agree with the one inside it, which `moment` ensures.
    MenuBarReading reading(const MenuBarConfig& config) const {
        return MenuBarReading::derive(config, engine, snapshot, percent);
    }
};

// Fills in only the battery side and leaves the engine state at its defaults; a moment that needs
// another engine state changes it afterwards. In the script, amps are positive while charging,
// zero when plugged in without charging, and negative on battery. `std::nullopt` stands for a
// measurement that isn't there.
Moment moment(QString name, int percent, bool charging, bool plugged, double amps,
              std::optional<double> watts, std::optional<double> celsius) {
    Moment m{std::move(name), EngineState{}, BatterySnapshot{}, percent};
    m.snapshot.percentage = percent;
    m.snapshot.isCharging = charging;
    m.snapshot.isPluggedIn = plugged;
    m.snapshot.amperageAmps = amps;
    m.snapshot.systemPowerWatts = watts;
    m.snapshot.temperatureCelsius = celsius;
    return m;
}

// The order matters twice: it is the order of the rows in both sheets, and the first entry is the
// moment that the preset pictures and the style picker show.
std::vector<Moment> moments() {
    std::vector<Moment> list;
    list.push_back(moment("charging", 64, true, true, 2.1, 23.4, 31.6));
    list.push_back(moment("holding", 80, false, true, 0.0, 8.24, 30.2));
    Moment heat = moment("heat-pause", 76, false, true, 0.0, 17.8, 41.5);
    // The engine state has to be set before `push_back`, which stores a copy; a later change to
    // `heat` would not reach the list.
    heat.engine.heatPaused = true;
    heat.engine.mode = EngineMode::heatPaused();
    list.push_back(heat);
    Moment failed = moment("failed", 55, false, true, 0.0, 9.6, 29.0);
    failed.engine.mode = EngineMode::failed("No charge-control mechanism is available");
    list.push_back(failed);
    list.push_back(moment("low", 12, false, false, -1.2, 6.93, 28.4));
    list.push_back(moment("on-battery", 58, false, false, -0.8, 11.3, 29.5));
    // The only moment without a temperature, and with a percentage of 0, so the presets are also
    // drawn with a value missing.
    list.push_back(moment("plugged-no-battery", 0, false, true, 0.0, 18.0, std::nullopt));
    return list;
}

/// The status-item image on a menu-bar strip, as the menu bar would show it.
QImage stripPicture(const MenuBarConfig& config, const MenuBarReading& reading, Appearance appearance) {
    // The strip's width follows its content. The status image is rendered once just to be
    // measured, so its black ink never shows, and 24 is added for room around it. The size is
    // taken in device-independent units because the canvas is laid out in them too.
    const double width =
        MenuBarRenderer::image(config, reading, Qt::black).deviceIndependentSize().width() + 24;
    QImage canvas = makeCanvas(QSizeF(width, MenuBarStrip::height), pictureRatio);
    QPainter painter(&canvas);
    MenuBarStrip::paint(painter, QRectF(0, 0, width, MenuBarStrip::height), config, reading, appearance,
                        pictureRatio);
    return canvas;
}

/// A sheet: one row per moment, one column per preset, with names.
QImage statesSheet(Appearance appearance) {
    const std::vector<Moment> list = moments();
    // These ids fix the order of the columns, whatever order the presets are listed in. An id that
    // matches no preset leaves its column empty under the heading.
    const std::vector<const char*> ids = {"classic", "inside", "power", "dashboard", "numbers", "mono"};
    constexpr double labelWidth = 130, columnWidth = 150, rowHeight = 38, headerHeight = 26;
    // With six ids and seven moments this gives 130 + 150 * 6 = 1030 wide and 26 + 38 * 7 = 292
    // high. New moments or ids enlarge the sheet by themselves.
    QImage canvas = makeCanvas(
        QSizeF(labelWidth + columnWidth * ids.size(), headerHeight + rowHeight * list.size()), pictureRatio);
    canvas.fill(paletteFor(appearance).color(QPalette::Window));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(SystemFont::font(11, FontWeight::semibold));
    painter.setPen(primaryColor(appearance));
    for (std::size_t c = 0; c < ids.size(); ++c) {
        painter.drawText(QRectF(labelWidth + columnWidth * c, 0, columnWidth, headerHeight), Qt::AlignCenter,
                         ids[c]);
    }
    for (std::size_t r = 0; r < list.size(); ++r) {
        const double top = headerHeight + rowHeight * r;
        painter.setPen(secondaryColor(appearance));
        painter.drawText(QRectF(8, top, labelWidth - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         list[r].name);
        for (std::size_t c = 0; c < ids.size(); ++c) {
            for (const auto& preset : MenuBarPreset::all()) {
                if (preset.id != ids[c]) continue;
                // Inset by 4 on both sides and 5 from the top, so neighbouring strips don't touch.
                // The first column's frame starts at x = 134 and is 142 wide.
                const QRectF frame(labelWidth + columnWidth * c + 4, top + 5, columnWidth - 8,
                                   MenuBarStrip::height);
                MenuBarStrip::paint(painter, frame, preset.config, list[r].reading(preset.config), appearance,
                                    pictureRatio);
            }
        }
    }
    return canvas;
}

/// The tray readouts on a panel of colour `panel`: one row per moment, one column
/// per preset, each at the slots of 16, 22 and 32 pixels, enlarged three times with
/// their pixels kept sharp so that they can be judged.
QImage traySheet(const QColor& panel) {
    const std::vector<Moment> list = moments();
    const auto& presets = MenuBarPreset::all();
    constexpr int zoom = 3, gap = 8, labelWidth = 130, headerHeight = 26;
    constexpr int sides[] = {16, 22, 32};
    // A cell holds the three slots side by side with a gap before, between and after them: 70 * 3
    // + 4 * 8 = 242 wide. Its height is that of the largest slot plus two gaps: 32 * 3 + 2 * 8 =
    // 112. A change to `sides` must be repeated in these sums.
    const int cellWidth = (16 + 22 + 32) * zoom + 4 * gap, rowHeight = 32 * zoom + 2 * gap;
    // Sized in plain pixels, without `pictureRatio`, so that one readout pixel covers exactly
    // `zoom` by `zoom` pixels of the sheet.
    QImage canvas(labelWidth + cellWidth * static_cast<int>(presets.size()),
                  headerHeight + rowHeight * static_cast<int>(list.size()),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(panel);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(SystemFont::font(12, FontWeight::semibold));
    const QColor ink = TrayReadout::foregroundOn(panel);
    painter.setPen(ink);
    for (std::size_t c = 0; c < presets.size(); ++c) {
        painter.drawText(QRect(labelWidth + cellWidth * static_cast<int>(c), 0, cellWidth, headerHeight),
                         Qt::AlignCenter, QString::fromStdString(presets[c].name));
    }
    for (std::size_t r = 0; r < list.size(); ++r) {
        const int top = headerHeight + rowHeight * static_cast<int>(r);
        // Set again for each row, because the slot outlines below leave the painter with a nearly
        // transparent pen.
        painter.setPen(ink);
        painter.drawText(QRect(8, top, labelWidth - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         list[r].name);
        for (std::size_t c = 0; c < presets.size(); ++c) {
            int x = labelWidth + cellWidth * static_cast<int>(c) + gap;
            for (const int side : sides) {
                // Rendered at the slot's true size and a ratio of 1.0, and only then enlarged.
                // Asking for a bigger image instead would hide how the readout looks at 16 pixels.
                const QImage readout = TrayReadout::image(
                    presets[c].config, list[r].reading(presets[c].config), QSize(side, side), 1.0, panel);
                // Centres smaller slots vertically against the largest. For 16 the offset is (32 -
                // 16) * 3 / 2 = 24, which leaves 24 above and below a slot 48 high.
                const QRect slot(x, top + gap + (32 - side) * zoom / 2, side * zoom, side * zoom);
                // `Qt::FastTransformation` repeats pixels rather than blending them, which is what
                // keeps the edges sharp.
                painter.drawImage(slot,
                                  readout.scaled(slot.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
                painter.setPen(withAlpha(ink, 0.15));
                // A one-pixel pen draws a rectangle's right and bottom edges just outside its
                // size, so the outline is shrunk by one to stay within the slot.
                painter.drawRect(slot.adjusted(0, 0, -1, -1));
                x += side * zoom + gap;
            }
        }
    }
    return canvas;
}

/// A style picker in `appearance`, the stored style being `stored`.
QImage pickerPicture(const MenuBarConfig& stored, Appearance appearance) {
    const Moment live = moments().front();
    MenuBarStyleModel model;
    // Both callbacks capture by value, so they stay valid for as long as the picker keeps them,
    // independent of this function's arguments.
    model.storedConfig = [stored] { return stored; };
    model.reading = [live](const MenuBarConfig& config) { return live.reading(config); };
    MenuBarStylePicker picker(model, 3);
    picker.setPalette(paletteFor(appearance));
    picker.setAutoFillBackground(true);
    picker.resize(480, picker.sizeHint().height());
    return pictureOf(picker);
}

/// Every symbol of the catalogue at three sizes, and the palette's colours.
QImage drawingSheet(Appearance appearance) {
    const auto names = SymbolCatalogue::names();
    const double sizes[] = {11, 17, 34};
    constexpr double rowHeight = 56, labelWidth = 160;
    // One row more than there are symbols: the last one holds the colour swatches.
    QImage canvas = makeCanvas(QSizeF(labelWidth + 3 * 60, rowHeight * (names.size() + 1)), pictureRatio);
    canvas.fill(paletteFor(appearance).color(QPalette::Window));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(SystemFont::font(12));
    for (std::size_t r = 0; r < names.size(); ++r) {
        painter.setPen(secondaryColor(appearance));
        painter.drawText(QRectF(8, rowHeight * r, labelWidth, rowHeight), Qt::AlignVCenter,
                         QString::fromUtf8(names[r].data(), static_cast<int>(names[r].size())));
        for (int c = 0; c < 3; ++c) {
            const auto symbol = SymbolCatalogue::symbol(names[r], sizes[c], FontWeight::semibold);
            // The middle of a cell 60 wide, from which half the symbol's own size is subtracted
            // below, so the three sizes line up on common centres. The second size is centred at x
            // = 160 + 60 + 30 = 250.
            const QPointF centre(labelWidth + 60 * c + 30, rowHeight * r + rowHeight / 2);
            symbol->draw(painter, centre - QPointF(symbol->size.width() / 2, symbol->size.height() / 2),
                         primaryColor(appearance));
        }
    }
    const QColor colours[] = {Palette::green(),  Palette::blue(), Palette::violet(),
                              Palette::orange(), Palette::red(),  Palette::yellow()};
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        // Swatches 44 wide every 52 leave gaps of 8; the sixth ends at 8 + 260 + 44 = 312, within
        // the sheet's 340. A height of 32 placed 12 down is centred in the row of 56.
        painter.fillRect(QRectF(8 + 52 * i, rowHeight * names.size() + 12, 44, 32), colours[i]);
    }
    return canvas;
}

}  // namespace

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
        // The moment's name becomes part of the picture's name, as in "menubar-state-heat-pause",
        // so names in the script need to be distinct and fit for that use.
        for (const auto& m : moments()) {
            const MenuBarConfig power = MenuBarPreset::all()[3].config;
            pictures.save(stripPicture(power, m.reading(power), appearance),
                          QStringLiteral("menubar-state-") + m.name + suffix);
        }
        pictures.save(statesSheet(appearance), QStringLiteral("menubar-states") + suffix);
    }
    // Panels of the run script's tray (dark grey), of a light desktop and of a coloured one.
    pictures.save(traySheet(QColor(0x30, 0x30, 0x30)), QStringLiteral("tray-readouts-dark-panel"));
    pictures.save(traySheet(QColor(0xee, 0xee, 0xee)), QStringLiteral("tray-readouts-light-panel"));
    pictures.save(traySheet(QColor(0x3c, 0x6e, 0xb4)), QStringLiteral("tray-readouts-blue-panel"));
    pictures.save(pickerPicture(MenuBarPreset::all()[0].config, Appearance::light),
                  QStringLiteral("menubar-style-picker-light"));
    // Index 5 relies on the preset list having at least six entries.
    pictures.save(pickerPicture(MenuBarPreset::all()[5].config, Appearance::dark),
                  QStringLiteral("menubar-style-picker-dark"));
}

}  // namespace halvex
