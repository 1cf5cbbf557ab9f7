#include "HalvexUI/Popover/TextLine.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

/// `text` with its line breaks as the text layout breaks lines (it takes "\n" for a mere space).
QString withLineBreaks(QString text) {
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

/// The characters read past a cut row to draw its ellipsis: enough to fill any row that is cut.
constexpr int charactersAfterCut = 256;

/// Widths asked for by layouts while the text stays the same; more are forgotten.
constexpr std::size_t widthsKept = 8;

QStaticText preparedRow(const QString& text, const QFont& font) {
    QStaticText row(text);
    row.setTextFormat(Qt::PlainText);
    row.prepare(QTransform(), font);
    return row;
}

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
    const QString shown = displayedText(text);
    if (shown == this->text()) return;
    setText(shown);
    updateGeometry();
    refreshToolTip();
}

const WrappedRows& TextLine::rowsAt(int width) const {
    if (rowsText_ != text() || rowsFont_ != font() || rows_.size() >= widthsKept) {
        rowsText_ = text();
        rowsFont_ = font();
        rows_.clear();
    }
    auto found = rows_.find(width);
    if (found == rows_.end())
        found = rows_.emplace(width, WrappedRows::of(withLineBreaks(text()), font(), width, maxLines_)).first;
    return found->second;
}

bool TextLine::elided() const {
    if (maxLines_ == 0 || text().isEmpty()) return false;
    if (maxLines_ == 1) return QFontMetricsF(font()).horizontalAdvance(text()) > width();
    return rowsAt(width()).cut;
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

void TextLine::setColor(std::optional<AdaptiveColor> color) {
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
    const AdaptiveColor tone = tone_ == Tone::primary ? AdaptiveColor::primary() : AdaptiveColor::secondary();
    // Resolved in the appearance the label is drawn in now; again whenever its palette changes.
    // A tint is taken as deep as it must be to read there, in its own hue.
    const QColor ink = readableTint(color_.value_or(tone).in(*this), 0, appearanceOf(*this));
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
    const int rows = std::clamp(static_cast<int>(rowsAt(width).rows.size()), 1, maxLines_);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * rows));
}

const TextLine::Drawn& TextLine::drawn() {
    if (drawn_.text == text() && drawn_.font == font() && drawn_.width == width() &&
        drawn_.height == height() && drawn_.elideMode == elideMode_)
        return drawn_;
    drawn_ = Drawn{text(), font(), width(), height(), elideMode_, {}, {}};
    const QFontMetricsF metrics(font());
    if (maxLines_ == 1) {
        drawn_.line = metrics.elidedText(text(), elideMode_, width());
        return drawn_;
    }
    // Only whole rows: as many as allowed and as fit in the height the label was given.
    const int fitting = std::clamp(static_cast<int>(height() / metrics.lineSpacing()), 1, maxLines_);
    const WrappedRows& wrapped = rowsAt(width());
    const QString shown = withLineBreaks(text());
    const int count = std::min(fitting, static_cast<int>(wrapped.rows.size()));
    for (int index = 0; index < count; ++index) {
        const WrappedRows::Row& row = wrapped.rows[index];
        const bool last = index == count - 1;
        if (last && row.start + row.length < shown.size()) {
            // The row and a little of what follows, so the ellipsis takes the row's last characters.
            QString cut = shown.mid(row.start, row.length + charactersAfterCut).simplified();
            if (metrics.horizontalAdvance(cut) <= width()) cut += QChar(0x2026);
            drawn_.rows.push_back(preparedRow(metrics.elidedText(cut, Qt::ElideRight, width()), font()));
        } else {
            drawn_.rows.push_back(preparedRow(shown.mid(row.start, row.length).trimmed(), font()));
        }
    }
    return drawn_;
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
    const QString& line = drawn().line;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(rect()), (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
}

void TextLine::paintLines() {
    // Wraps like the label, and cuts the last allowed line with an ellipsis.
    const std::vector<QStaticText>& rows = drawn().rows;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const double spacing = QFontMetricsF(font()).lineSpacing();
    double y = 0;
    for (const QStaticText& row : rows) {
        painter.drawStaticText(QPointF(0, y), row);
        y += spacing;
    }
}

}  // namespace halvex
