#include "HalvexUI/Drawing/SystemFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "HalvexUI/Drawing/Canvas.h"

namespace halvex {
namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QFont::Normal;
        case FontWeight::medium:
            return QFont::Medium;
        case FontWeight::semibold:
            return QFont::DemiBold;
        case FontWeight::bold:
            return QFont::Bold;
        case FontWeight::black:
            return QFont::Black;
    }
    return QFont::Normal;
}

}  // namespace

QString SystemFont::family() {
    return QStringLiteral("DejaVu Sans Condensed");
}

QFont SystemFont::font(double points, FontWeight weight) {
    QFont font(family());
    // Never fall back to another family silently: widths are derived from these metrics.
    font.setStyleHint(QFont::SansSerif, QFont::PreferMatch);
    // Qt's point is 1/72 inch; the interface's points are 1/96 inch.
    font.setPointSizeF(points * 72.0 / canvasDotsPerInch);
    font.setWeight(qtWeight(weight));
    // Unhinted advances scale linearly, so a text measures the same at 1x and 2x.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool SystemFont::isInstalled() {
    return QFontDatabase::families().contains(family());
}

void SystemFont::useAsApplicationFont() {
    QGuiApplication::setFont(font(13));
}

}  // namespace halvex
