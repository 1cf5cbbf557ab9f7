#include "HalvexUI/Views/DirectionControls.h"

#include <QTextDocument>
#include <algorithm>

namespace halvex {

QString withoutDirectionControls(QString text) {
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
    };
    // Most texts hold none: they are returned without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isControl)) return text;
    text.removeIf(isControl);
    return text;
}

QString plainToolTip(const QString& text) {
    // A tooltip is laid out whole each time it shows: outside text (an update's notes may
    // hold 16 KiB of one word) is cut to what a tooltip can usefully show.
    constexpr qsizetype longest = 1024;
    QString shown = withoutDirectionControls(text);
    if (shown.size() > longest) {
        qsizetype end = longest;
        if (shown.at(end - 1).isHighSurrogate()) --end;
        shown = shown.left(end) + QChar(0x2026);
    }
    return Qt::convertFromPlainText(shown);
}

}  // namespace halvex
