#include "HalvexUI/Popover/TextLine.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

/// Starts laying `layout` out in lines wrapped at word boundaries, as the label wraps.
void beginWrapping(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
}

}  // namespace

TextLine::TextLine(const QFont& font, Tone tone, int maxLines, QWidget* parent)
    : QLabel(parent), tone_(tone), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(maxLines_ != 1);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, maxLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Minimum);
    applyColor();
}

void TextLine::setPlain(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    updateGeometry();
    refreshToolTip();
}

bool TextLine::elided() const {
    if (maxLines_ == 0 || text().isEmpty()) return false;
    const QFontMetricsF metrics(font());
    if (maxLines_ == 1) return metrics.horizontalAdvance(text()) > width();
    QTextLayout layout(text(), font());
    beginWrapping(layout);
    int lines = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width());
        ++lines;
    }
    layout.endLayout();
    return lines > maxLines_;
}

void TextLine::refreshToolTip() {
    showWholeTextWhenCut(*this, elided(), text());
}

void TextLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void TextLine::setColor(std::optional<QColor> color) {
    if (color == color_) return;
    color_ = std::move(color);
    applyColor();
}

void TextLine::setElideMode(Qt::TextElideMode mode) {
    if (mode == elideMode_) return;
    elideMode_ = mode;
    update();
}

void TextLine::applyColor() {
    QColor ink = color_.value_or(tone_ == Tone::primary ? primaryColor(appearanceOf(*this))
                                                        : secondaryColor(appearanceOf(*this)));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    // Setting the palette raises a palette change of its own; only set it when it differs.
    if (p != palette()) setPalette(p);
    update();
}

void TextLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

QSize TextLine::sizeHint() const {
    if (maxLines_ == 1) {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    return QLabel::sizeHint();
}

QSize TextLine::minimumSizeHint() const {
    if (maxLines_ == 1) return QSize(0, sizeHint().height());
    return QSize(0, QLabel::minimumSizeHint().height());
}

int TextLine::heightForWidth(int width) const {
    const int natural = QLabel::heightForWidth(width);
    if (maxLines_ <= 1) return maxLines_ == 1 ? sizeHint().height() : natural;
    const int cap = static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * maxLines_));
    return std::min(natural, cap);
}

void TextLine::paintEvent(QPaintEvent* event) {
    if (maxLines_ == 0) {
        QLabel::paintEvent(event);
        return;
    }
    if (maxLines_ > 1) {
        paintLines();
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(text(), elideMode_, width());
    painter.drawText(QRectF(rect()), (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown);
}

void TextLine::paintLines() {
    // Wraps like the label, and cuts the last allowed line with an ellipsis.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    QTextLayout layout(text(), font());
    beginWrapping(layout);
    double y = 0;
    for (int line = 0; line < maxLines_; ++line) {
        QTextLine row = layout.createLine();
        if (!row.isValid()) break;
        row.setLineWidth(width());
        const bool last = line == maxLines_ - 1;
        const QString rest = text().mid(row.textStart());
        if (last && row.textStart() + row.textLength() < text().size()) {
            painter.drawText(QPointF(0, y + metrics.ascent()),
                             metrics.elidedText(rest.simplified(), Qt::ElideRight, width()));
        } else {
            painter.drawText(QPointF(0, y + metrics.ascent()), rest.left(row.textLength()).trimmed());
        }
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

}  // namespace halvex
