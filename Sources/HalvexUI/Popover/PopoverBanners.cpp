/*
 * Builds the tinted cards that tell of errors, a running session and updates, each one row of a
 * symbol or spinner, text and buttons. The constructors make the child widgets once and connect
 * the buttons to callbacks handed in; later calls to the setters only rewrite texts and button
 * states in place. Clicks thus leave through the callbacks, and new state comes back through the
 * setters. Whether a banner is on show is left to its owner, and the getters read their text back
 * from the child widgets.
 */
#include "HalvexUI/Popover/PopoverBanners.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Popover/BannerTexts.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// Shared, like detailFont(), by the banners that set a title over a detail line, so that their
// text matches.
QFont titleFont() {
    return SystemFont::font(11.5, FontWeight::semibold);
}

QFont detailFont() {
    return SystemFont::font(10);
}

/// A title over a detail line, with no space between them.
QVBoxLayout* titleColumn(TextLine* title, TextLine* detail) {
    // Made without a parent: the caller's addLayout() adopts the column, and that also makes the
    // card the parent of both lines.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(detail);
    return column;
}

void setPillText(PillButton& button, const QString& text) {
    // The setters run again with an unchanged label on many refreshes; leaving here saves a
    // relayout and a repaint.
    if (button.text() == text) return;
    button.setText(text);
    // A new label can need another width, as when "Retry" becomes "Checking…", so the row has to
    // ask for the size hint again.
    button.updateGeometry();
    button.update();
}

}  // namespace

// The tint's alpha is scaled once here, so painting only has to fill. The vertical Minimum policy
// takes the size hint as the least height, which keeps a layout from squeezing the row's text.
BannerCard::BannerCard(QColor tint, double opacity, QWidget* parent)
    : QWidget(parent), fill_(scaledAlpha(tint, opacity)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(9, 9, 9, 9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void BannerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(card, fill_);
}

SymbolView::SymbolView(QString name, double points, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), points_(points), color_(std::move(color)) {
    // Rounded up so that the edge of the symbol is not cut off: 13.2 by 12.6 gives a widget of 14
    // by 13. The name, point size and weight must be the same here as in paintEvent(), or the
    // drawing would not fit the measured box.
    const QSizeF size = symbolSize(name_.toStdString(), points_, FontWeight::regular);
    setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, name_.toStdString(), points_, FontWeight::regular, QRectF(rect()), color_);
}

// The timer is set up but not started; showEvent() does that. Twelve steps of 80 ms make one turn
// in 960 ms.
Spinner::Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(16, 16);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Keeps the step within 0 to 11, the range the age in paintEvent() counts on.
        step_ = (step_ + 1) % 12;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = primaryColor(appearanceOf(*this));
    painter.translate(width() / 2.0, height() / 2.0);
    // Twelve spokes, the newest darkest, as the platform's small spinner draws them.
    for (int i = 0; i < 12; ++i) {
        // Steps since this spoke was the newest; the added 12 keeps the remainder from going
        // negative. At step 0, spoke 0 has age 0 and full ink, spoke 11 has age 1 and about 0.93,
        // and spoke 1 has age 11 and about 0.21, so the tail fades behind the turn.
        const int age = (step_ - i + 12) % 12;
        // Each spoke turns from the same centred origin. Without the restore the angles would add
        // up: 0, 30, 90 and so on.
        painter.save();
        painter.rotate(i * 30.0);
        QPen pen(scaledAlpha(ink, 1.0 - age / 14.0), 1.6, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The spoke ends 7 from the centre and the round cap adds half of the 1.6 pen, so it
        // reaches 7.8 and stays inside the 16 by 16 widget.
        painter.drawLine(QPointF(0, -3.6), QPointF(0, -7));
        painter.restore();
    }
}

// Starting here and stopping in hideEvent() means a hidden banner causes no timer wake-ups. The
// step is kept, so the spin goes on from where it stopped.
void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

ErrorBanner::ErrorBanner(std::function<void()> dismiss, QWidget* parent)
    : BannerCard(Palette::orange(), 0.1, parent) {
    row()->setSpacing(8);
    row()->addWidget(new SymbolView("exclamationmark.triangle.fill", 13, Palette::orange()), 0, Qt::AlignTop);
    text_ = new TextLine(SystemFont::font(10.5), TextLine::Tone::primary, 0);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The stretch of 1 gives the text the width that the symbol and the button leave over.
    row()->addWidget(text_, 1, Qt::AlignTop);
    dismiss_ = new IconButton("xmark", QStringLiteral("Dismiss"));
    connect(dismiss_, &QAbstractButton::clicked, this, [dismiss] {
        // Calling an empty std::function throws, so the check lets a banner be built without a
        // callback. The other buttons here do the same.
        if (dismiss) dismiss();
    });
    row()->addWidget(dismiss_, 0, Qt::AlignTop);
}

void ErrorBanner::setMessage(const QString& message) {
    text_->setPlain(message);
}

QString ErrorBanner::message() const {
    return text_->text();
}

SessionBanner::SessionBanner(std::function<void()> stop, QWidget* parent)
    : BannerCard(Palette::violet(), 0.09, parent) {
    row()->setSpacing(9);
    row()->addWidget(new Spinner, 0, Qt::AlignVCenter);
    title_ = new TextLine(titleFont());
    ends_ = new TextLine(detailFont(), TextLine::Tone::secondary);
    row()->addLayout(titleColumn(title_, ends_), 1);
    stop_ = new PillButton(QStringLiteral("Stop"), Palette::red(), false);
    connect(stop_, &QAbstractButton::clicked, this, [stop] {
        if (stop) stop();
    });
    row()->addWidget(stop_, 0, Qt::AlignVCenter);
}

// With no end time the second line is hidden but keeps its former text, so ends() has to go by
// visibility and not by the text.
void SessionBanner::setState(const QString& title, const std::optional<QString>& ends) {
    title_->setPlain(title);
    // A bare "Stop" says nothing of what it ends: the session is its description.
    updateAccessibleDescription(*stop_, title);
    if (ends) ends_->setPlain(*ends);
    ends_->setVisible(ends.has_value());
}

QString SessionBanner::title() const {
    return title_->text();
}

std::optional<QString> SessionBanner::ends() const {
    // Asks whether the line would show if the banner did, so the answer holds even while the
    // banner or the whole popover is hidden.
    if (!ends_->isVisibleTo(this)) return std::nullopt;
    return ends_->text();
}

UpdateBanner::UpdateBanner(std::function<void()> install, QWidget* parent)
    : BannerCard(Palette::blue(), 0.09, parent) {
    row()->setSpacing(9);
    row()->addWidget(new SymbolView("arrow.down.circle.fill", 16, Palette::blue()), 0, Qt::AlignVCenter);
    title_ = new TextLine(titleFont(), TextLine::Tone::primary, 0);
    detail_ = new TextLine(detailFont(), TextLine::Tone::secondary);
    row()->addLayout(titleColumn(title_, detail_), 1);
    install_ = new PillButton(QStringLiteral("Install"), Palette::blue(), true);
    connect(install_, &QAbstractButton::clicked, this, [install] {
        if (install) install();
    });
    row()->addWidget(install_, 0, Qt::AlignVCenter);
}

// The title comes from the offered update alone, the detail and button label from the phase. The
// button is disabled while the phase is busy, so a second click cannot call the install callback
// again.
void UpdateBanner::setState(const UpdateInfo& info, const UpdatePhase& phase) {
    title_->setPlain(BannerTexts::updateTitle(info));
    detail_->setPlain(BannerTexts::updateDetail(phase));
    setPillText(*install_, BannerTexts::installTitle(phase));
    install_->setEnabled(!phase.isBusy());
}

QString UpdateBanner::title() const {
    return title_->text();
}

QString UpdateBanner::detail() const {
    return detail_->text();
}

StaleUpdatesBanner::StaleUpdatesBanner(std::function<void()> retry, std::function<void()> dismiss,
                                       QWidget* parent)
    : BannerCard(Palette::orange(), 0.1, parent) {
    row()->setSpacing(9);
    row()->addWidget(new SymbolView("exclamationmark.arrow.triangle.2.circlepath", 15, Palette::orange()), 0,
                     Qt::AlignVCenter);
    // The title does not change after this, so no member keeps it; setState() only touches the
    // detail line and the retry button.
    auto* title = new TextLine(titleFont(), TextLine::Tone::primary, 0);
    title->setPlain(QStringLiteral("Can't check for updates"));
    detail_ = new TextLine(detailFont(), TextLine::Tone::secondary, 2);
    detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row()->addLayout(titleColumn(title, detail_), 1);
    retry_ = new PillButton(QStringLiteral("Retry"), Palette::orange(), false);
    connect(retry_, &QAbstractButton::clicked, this, [retry] {
        if (retry) retry();
    });
    row()->addWidget(retry_, 0, Qt::AlignVCenter);
    dismiss_ = new IconButton("xmark", QStringLiteral("Dismiss"));
    connect(dismiss_, &QAbstractButton::clicked, this, [dismiss] {
        if (dismiss) dismiss();
    });
    row()->addWidget(dismiss_, 0, Qt::AlignVCenter);
}

// While a check runs the button doubles as its progress text and is disabled, so a click cannot
// ask for another check. Passing false brings back "Retry" and enables it.
void StaleUpdatesBanner::setState(const QString& detail, bool checking) {
    detail_->setPlain(detail);
    setPillText(*retry_, checking ? QStringLiteral("Checking…") : QStringLiteral("Retry"));
    retry_->setEnabled(!checking);
}

QString StaleUpdatesBanner::detail() const {
    return detail_->text();
}

}  // namespace halvex
