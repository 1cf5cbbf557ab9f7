/*
 * Lays a title and a value over a track that is painted by hand. The track stores no figures: at
 * each paint it reads the fraction and the colour back from the bar, so set() stores them first
 * and then asks for a repaint.
 */
#include "HalvexUI/Analytics/CardBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

/// The bar's track and its fill.
class CardBar::Track final : public QWidget {
public:
    explicit Track(CardBar& bar) : bar_(bar) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = primaryColor(appearanceOf(*this));
        // The track is the appearance's primary colour at 8% opacity, looked up at each paint so
        // that it follows a change of appearance.
        track.setAlphaF(0.08f);
        const QRectF whole(rect());
        fillCapsule(painter, whole, track);
        // On a track 200 wide, a fraction of 0.25 fills the first 50. At zero no fill is drawn at
        // all.
        const double width = whole.width() * bar_.fraction();
        if (width > 0) fillCapsule(painter, QRectF(0, 0, width, whole.height()), bar_.fill());
    }

private:
    CardBar& bar_;
};

CardBar::CardBar(QWidget* parent)
    : QWidget(parent),
      title_(new TextLine(SystemFont::font(11), TextLine::Tone::secondary)),
      value_(new TextLine(SystemFont::font(11, FontWeight::medium))),
      track_(new Track(*this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(title_);
    line->addStretch(1);
    line->addWidget(value_);
    column->addLayout(line);
    column->addWidget(track_);
}

void CardBar::set(const QString& title, const QString& value, double fraction, const QColor& fill) {
    title_->setPlain(title);
    value_->setPlain(value);
    // NaN fails the comparison and becomes 0, as negatives do; 1.3 becomes 1.
    const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    // Compares the clamped value, so going from 1.2 to 1.5 in the same colour repaints nothing.
    if (clamped != fraction_ || fill != fill_) {
        fraction_ = clamped;
        fill_ = fill;
        track_->update();
    }
}

QString CardBar::title() const {
    return title_->text();
}

QString CardBar::value() const {
    return value_->text();
}

}  // namespace halvex
