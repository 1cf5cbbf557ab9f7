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
    return Qt::convertFromPlainText(withoutDirectionControls(text));
}

}  // namespace halvex
