#include "HalvexUI/Settings/Footnote.h"

#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

Footnote::Footnote(const QString& text, std::optional<QColor> color, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(SystemFont::font(11));
    if (color) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Link, *color);
        setPalette(palette);
        setForegroundRole(QPalette::Link);
    } else {
        setForegroundRole(QPalette::PlaceholderText);
    }
    // Height for width: a long footer takes the lines it needs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

}  // namespace halvex
