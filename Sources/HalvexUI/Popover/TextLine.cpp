#include "HalvexUI/Popover/TextLine.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/DirectionControls.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

/// Starts laying `layout` out in lines wrapped at word boundaries, and inside a word
/// too long for a line, so that no line is wider than the label.
void beginWrapping(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
}

/// `text` with its line breaks as the text layout breaks lines (it takes "\n" for a mere space).
QString withLineBreaks(QString text) {
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

/// The lines `text` wraps onto at `width`, counted up to `limit`. Only the rows that can
/// be shown are laid out: each row costs up to the length of the text after it (a word too
/// long for a row is measured to its end before it is broken), so a few rows cost a few
/// times the text's length, where every row of a long word would cost its square.
int wrappedLines(const QString& text, const QFont& font, int width, int limit) {
    QTextLayout layout(withLineBreaks(text), font);
    beginWrapping(layout);
    int lines = 0;
    for (QTextLine row = layout.createLine(); row.isValid() && lines < limit; row = layout.createLine()) {
        row.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

/// The characters read past a cut row to draw its ellipsis: enough to fill any row that is cut.
constexpr int charactersAfterCut = 256;

}  // namespace

TextLine::TextLine(const QFont& font, Tone tone, int maxLines, QWidget* parent)
    : QLabel(parent), tone_(tone), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(maxLines_ != 1);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, maxLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Minimum);
    // A few lines at most: their height follows the width they wrap at.
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    applyColor();
}

void TextLine::setPlain(const QString& text) {
    const QString shown = withoutDirectionControls(text);
    if (shown == this->text()) return;
    setText(shown);
    updateGeometry();
    refreshToolTip();
}

bool TextLine::elided() const {
    if (maxLines_ == 0 || text().isEmpty()) return false;
    const QFontMetricsF metrics(font());
    if (maxLines_ == 1) return metrics.horizontalAdvance(text()) > width();
    return wrappedLines(text(), font(), width(), maxLines_ + 1) > maxLines_;
}

void TextLine::refreshToolTip() {
    showWholeTextWhenCut(*this, elided(), text());
}

void TextLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refreshToolTip();
    // A layout that does not ask for height by width learns the rows this width needs.
    if (maxLines_ > 1 && heightForWidth(width()) != height()) updateGeometry();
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
    if (maxLines_ == 0) return QLabel::sizeHint();
    // As wide as the text on one line, up to about 80 characters, as a wrapped label would ask;
    // measured here so that the text is never wrapped whole.
    const QFontMetricsF metrics(font());
    const int natural = static_cast<int>(std::ceil(std::min(
        metrics.horizontalAdvance(text().left(charactersAfterCut)), metrics.averageCharWidth() * 80)));
    return QSize(natural, heightForWidth(width() > 0 ? width() : natural));
}

QSize TextLine::minimumSizeHint() const {
    if (maxLines_ == 1) return QSize(0, sizeHint().height());
    if (maxLines_ == 0) return QSize(0, QLabel::minimumSizeHint().height());
    return QSize(0, sizeHint().height());
}

int TextLine::heightForWidth(int width) const {
    if (maxLines_ <= 1) return maxLines_ == 1 ? sizeHint().height() : QLabel::heightForWidth(width);
    // Whole rows, as many as are drawn.
    const int rows = std::clamp(wrappedLines(text(), font(), width, maxLines_), 1, maxLines_);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * rows));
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
    const QString shown = withLineBreaks(text());
    QTextLayout layout(shown, font());
    beginWrapping(layout);
    // Only whole rows: as many as allowed and as fit in the height the label was given.
    const int rows = std::clamp(static_cast<int>(height() / metrics.lineSpacing()), 1, maxLines_);
    double y = 0;
    for (int line = 0; line < rows; ++line) {
        QTextLine row = layout.createLine();
        if (!row.isValid()) break;
        row.setLineWidth(width());
        const bool last = line == rows - 1;
        if (last && row.textStart() + row.textLength() < shown.size()) {
            // The row and a little of what follows, so the ellipsis takes the row's last characters.
            QString cut = shown.mid(row.textStart(), row.textLength() + charactersAfterCut).simplified();
            if (metrics.horizontalAdvance(cut) <= width()) cut += QChar(0x2026);
            painter.drawText(QPointF(0, y + metrics.ascent()),
                             metrics.elidedText(cut, Qt::ElideRight, width()));
        } else {
            painter.drawText(QPointF(0, y + metrics.ascent()),
                             shown.mid(row.textStart(), row.textLength()).trimmed());
        }
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

}  // namespace halvex
