/*
 * Paints a mock menu bar with an open dashboard, using drawing functions that share the input and
 * a small set of colours taken from the palette. The strip is painted first and returns the chip's
 * rectangle, which places the popover. The popover adds up the height of its content, paints the
 * card, then draws header, hero and rows, each starting below the height the part before it
 * returned. That sum and the painters have to agree, or the content no longer fits the card.
 */
#include "HalvexUI/Onboarding/MenuBarArt.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/TourArtGeometry.h"
#include "HalvexUI/Views/BatteryGlyph.h"
#include "HalvexUI/Views/BatteryGlyphGeometry.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// Worked out once per painting, so the strip and the popover agree on the appearance. The window
// colour fills the caret and the card.
struct Colours {
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor window;
};

// Holds the tint as a function rather than a colour, so the table can be constexpr and the colour
// is fetched when the row is painted.
struct MiniRow {
    const char* symbol;
    const QColor& (*tint)();
    const char* label;
};

// The card's height follows the size of this table: one more row makes it 20 points taller, 14 for
// the tile and 6 for the gap.
constexpr std::array<MiniRow, 4> miniRows = {{
    {"shield.lefthalf.filled", Palette::blue, "Charge limit"},
    {"bolt.fill", Palette::green, "Actions"},
    {"chart.xyaxis.line", Palette::violet, "Analytics"},
    {"flame.fill", Palette::orange, "Energy use"},
}};

constexpr double stripPadding = 16, stripSpacing = 15, stripPoints = 12;

/// The status item's chip: the battery symbol and the level, on a faint rounded tile.
QRectF paintChip(QPainter& painter, double right, const MenuBarArt::Input& input, const Colours& c) {
    const QFont font = SystemFont::font(stripPoints, FontWeight::medium);
    const QString text = QStringLiteral("%1%").arg(input.percentage);
    // The catalogue's battery symbols, full with the bolt and three-quarters full.
    const char* symbol = input.charging ? "battery.100.bolt" : "battery.75";
    const QSizeF symbolBox = symbolSize(symbol, stripPoints, FontWeight::medium);
    // Padding of 7 at both ends and 4 between symbol and text: a symbol 20 wide with text 28 wide
    // makes a chip of 66. The right edge is fixed, so a wider text moves the left edge.
    const double width = 7 + symbolBox.width() + 4 + textWidth(font, text) + 7;
    const double height = lineHeight(font) + 6;
    const QRectF chip(right - width, (MenuBarArt::stripHeight - height) / 2, width, height);
    fillRounded(painter, chip, 5, scaledAlpha(c.primary, 0.16));
    drawSymbol(painter, symbol, stripPoints, FontWeight::medium,
               QRectF(chip.left() + 7, chip.top(), symbolBox.width(), chip.height()), c.primary);
    drawText(painter, QRectF(chip.left() + 7 + symbolBox.width() + 4, chip.top(), width, chip.height()), font,
             c.primary, text, Qt::AlignLeft | Qt::AlignVCenter);
    return chip;
}

/// The strip: application menus on the left, status items on the right; returns the chip.
QRectF paintStrip(QPainter& painter, double width, const MenuBarArt::Input& input, const Colours& c) {
    const double h = MenuBarArt::stripHeight;
    painter.fillRect(QRectF(0, 0, width, h), scaledAlpha(c.primary, 0.06));
    const QFont font = SystemFont::font(stripPoints, FontWeight::medium);
    double x = stripPadding;
    for (const QString& menu :
         {QStringLiteral("Finder"), QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View")}) {
        const QFont face =
            menu == QStringLiteral("Finder") ? SystemFont::font(stripPoints, FontWeight::bold) : font;
        const double w = textWidth(face, menu);
        drawText(painter, QRectF(x, 0, w + 1, h), face, c.primary, menu, Qt::AlignLeft | Qt::AlignVCenter);
        x += w + stripSpacing;
    }
    // From here the items are placed from right to left: each ends at this edge, which then moves
    // left past the item and a gap of 15. The Wi-Fi symbol comes after the chip, so its place
    // depends on the chip's width.
    double right = width - stripPadding;
    const QString clock = QStringLiteral("9:41");
    const double clockWidth = textWidth(font, clock);
    drawText(painter, QRectF(right - clockWidth, 0, clockWidth + 1, h), font, c.primary, clock,
             Qt::AlignLeft | Qt::AlignVCenter);
    right -= clockWidth + stripSpacing;
    const QSizeF switches = symbolSize("switch.2", stripPoints, FontWeight::medium);
    drawSymbol(painter, "switch.2", stripPoints, FontWeight::medium,
               QRectF(right - switches.width(), 0, switches.width(), h), c.primary);
    right -= switches.width() + stripSpacing;
    const QRectF chip = paintChip(painter, right, input, c);
    right = chip.left() - stripSpacing;
    const QSizeF wifi = symbolSize("wifi", stripPoints, FontWeight::medium);
    drawSymbol(painter, "wifi", stripPoints, FontWeight::medium,
               QRectF(right - wifi.width(), 0, wifi.width(), h), c.primary);
    return chip;
}

double paintHeader(QPainter& painter, QPointF origin, double width, const MenuBarArt::Input& input,
                   const Colours& c, const QPalette& palette) {
    // The popover measures the header with a 14 of its own, so the two values have to change
    // together.
    constexpr double height = 14;
    const BrandMark::Metrics mark = BrandMark::metrics(height);
    BrandMark::paint(painter, origin, height, c.primary, palette.color(QPalette::Text));
    const QFont title = SystemFont::font(10, FontWeight::semibold);
    const double titleX = origin.x() + mark.size.width() + 5;
    drawText(painter, QRectF(titleX, origin.y(), width, mark.size.height()), title, c.primary,
             QStringLiteral("Halvex"), Qt::AlignLeft | Qt::AlignVCenter);
    const QSizeF more = symbolSize("ellipsis.circle", 10, FontWeight::medium);
    double right = origin.x() + width;
    drawSymbol(painter, "ellipsis.circle", 10, FontWeight::medium,
               QRectF(right - more.width(), origin.y(), more.width(), mark.size.height()), c.secondary);
    right -= more.width() + 5;
    // The badge goes to the left of the ellipsis symbol, whose place is the same with or without
    // it.
    if (!input.limit) {
        const QFont badgeFont = SystemFont::font(8, FontWeight::semibold);
        const QString badge = QStringLiteral("Limit off");
        const double w = textWidth(badgeFont, badge) + 10;
        const double h = lineHeight(badgeFont) + 4;
        const QRectF pill(right - w, origin.y() + (mark.size.height() - h) / 2, w, h);
        fillCapsule(painter, pill, scaledAlpha(c.secondary, 0.14));
        drawText(painter, pill, badgeFont, c.secondary, badge);
    }
    return mark.size.height();
}

// The glyph's height, the tile and the row spacing feed the popover's height sum as well as the
// painters, so a change here reaches both.
constexpr double heroGlyphWidth = 50, heroGlyphHeight = 23, rowTile = 14, rowSpacing = 6;

double heroHeight() {
    return std::max(lineHeight(SystemFont::font(22, FontWeight::bold)), heroGlyphHeight) + 14;
}

double paintHero(QPainter& painter, QPointF origin, double width, const MenuBarArt::Input& input,
                 const Colours& c) {
    const QFont number = SystemFont::font(22, FontWeight::bold);
    const QFont percent = SystemFont::font(11, FontWeight::semibold);
    const double glyphWidth = heroGlyphWidth, glyphHeight = heroGlyphHeight;
    const double height = heroHeight();
    const QRectF hero(origin, QSizeF(width, height));
    fillRounded(painter, hero, 9, scaledAlpha(c.primary, 0.055));
    const QString value = QString::number(input.percentage);
    const QFontMetricsF numberMetrics(number);
    const QFontMetricsF percentMetrics(percent);
    // Text drawn at a point sits on its baseline, so this centres the number's ascent and descent
    // on the hero: with the centre at 50, ascent 21 and descent 5, the baseline is 58 and the text
    // spans 37 to 63. The smaller percent sign shares the baseline.
    const double baseline = hero.center().y() + (numberMetrics.ascent() - numberMetrics.descent()) / 2;
    painter.save();
    painter.setPen(c.primary);
    painter.setFont(number);
    painter.drawText(QPointF(hero.left() + 9, baseline), value);
    painter.setPen(c.secondary);
    painter.setFont(percent);
    painter.drawText(QPointF(hero.left() + 9 + numberMetrics.horizontalAdvance(value) + 1, baseline),
                     QStringLiteral("%"));
    painter.restore();
    const BatteryGlyph::State glyph{input.percentage, input.limit, input.charging, false};
    // Asked for its size alone, to put the glyph's right edge 9 points inside the hero's; the
    // level and limit painted come from the state above.
    const QSizeF glyphSize = BatteryGlyphGeometry::make(0, std::nullopt, glyphWidth, glyphHeight).size;
    BatteryGlyph::paint(painter,
                        QPointF(hero.right() - 9 - glyphSize.width(), hero.center().y() - glyphHeight / 2),
                        glyph, input.percentage, glyphWidth, glyphHeight, c.primary);
    return height;
}

double paintRows(QPainter& painter, QPointF origin, double width, const Colours& c) {
    const QFont font = SystemFont::font(9.5, FontWeight::medium);
    const double tile = rowTile, spacing = rowSpacing;
    double y = origin.y();
    for (const MiniRow& row : miniRows) {
        const double x = origin.x() + 3;
        IconTile::paint(painter, QRectF(x, y, tile, tile), QString::fromLatin1(row.symbol), row.tint());
        drawText(painter, QRectF(x + tile + 6, y, width, tile), font, c.primary, QString::fromUtf8(row.label),
                 Qt::AlignLeft | Qt::AlignVCenter);
        const QSizeF chevron = symbolSize("chevron.right", 6.5, FontWeight::bold);
        drawSymbol(painter, "chevron.right", 6.5, FontWeight::bold,
                   QRectF(origin.x() + width - 3 - chevron.width(), y, chevron.width(), tile), c.tertiary);
        y += tile + spacing;
    }
    return y - spacing - origin.y();
}

/// The caret and the card hanging `top` points down, centred on `centreX`.
void paintPopover(QPainter& painter, double centreX, double top, const MenuBarArt::Input& input,
                  const Colours& c, const QPalette& palette) {
    constexpr double caretWidth = 16, caretHeight = 7, padding = 11, spacing = 7;
    const double width = MenuBarArt::cardWidth;
    const double inner = width - 2 * padding;
    // Measured first, so the card's background goes down before its content.
    const double headerHeight = BrandMark::metrics(14).size.height();
    // Each row counts with a gap, and the one after the last row is taken off: 4 × 20 − 6 = 74.
    // With a header of 14 and a hero of 41, the card is 22 + 14 + 41 + 74 + 14 = 165 high.
    const double rowsHeight = miniRows.size() * (rowTile + rowSpacing) - rowSpacing;
    const double height = padding * 2 + headerHeight + heroHeight() + rowsHeight + 2 * spacing;
    // The card starts half a point above the lower edge of the caret's box, so the two shapes
    // overlap and antialiasing leaves no hairline between them.
    const QRectF card(centreX - width / 2, top + caretHeight - 0.5, width, height);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(caretPath(QRectF(centreX - caretWidth / 2, top, caretWidth, caretHeight)), c.window);
    QPainterPath shape;
    shape.addRoundedRect(card, 13, 13);
    painter.fillPath(shape, c.window);
    QPainterPath edge;
    // A stroke lies half on each side of its path, so the line of 0.5 is drawn 0.25 inside the
    // card to stay within it. The radius shrinks by the same amount, from 13 to 12.75, to keep the
    // corners concentric.
    edge.addRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 12.75, 12.75);
    painter.strokePath(edge, QPen(scaledAlpha(c.primary, 0.1), 0.5));
    painter.restore();

    double y = card.top() + padding;
    const double x = card.left() + padding;
    y += paintHeader(painter, QPointF(x, y), inner, input, c, palette) + spacing;
    y += paintHero(painter, QPointF(x, y), inner, input, c) + spacing;
    paintRows(painter, QPointF(x, y), inner, c);
}

}  // namespace

MenuBarArt::MenuBarArt(Input input, QWidget* parent) : QWidget(parent), input_(input) {
    setAccessibleName(QString::fromUtf8(accessibleText));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MenuBarArt::setInput(const Input& input) {
    if (input == input_) return;
    input_ = input;
    update();
}

void MenuBarArt::paint(QPainter& painter, const QRectF& rect, const Input& input, const QPalette& palette) {
    const Appearance appearance = appearanceOf(palette);
    const QColor primary = primaryColor(appearance);
    const Colours c{primary, secondaryColor(appearance), scaledAlpha(primary, 0.26),
                    palette.color(QPalette::Window)};
    // The painter belongs to the caller, so the shift and the render hint are undone at the end.
    // After the shift, the helpers can count from 0, 0 wherever the rectangle lies.
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = paintStrip(painter, rect.width(), input, c);
    // Counted from the chip's top: a chip 21 high starts at 3.5 in the 28 point strip, so the
    // caret starts at 32.5, clear of the strip.
    paintPopover(painter, chip.center().x(), chip.top() + 29, input, c, palette);
    painter.restore();
}

void MenuBarArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip runs to the card's rounded corners.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(card);
    paint(painter, QRectF(rect()), input_, palette());
}

}  // namespace halvex
