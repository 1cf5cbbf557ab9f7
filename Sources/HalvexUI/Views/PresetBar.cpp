/*
 * Shows a row of percentage buttons with one highlight that slides between them. setState is the
 * way in: it rebuilds the buttons if the values changed, then apply sets selection, enabling and
 * tooltips and moves the highlight. The bar paints the highlight itself, beneath its child
 * buttons, which draw just their text and focus ring. highlight_ holds the rectangle as drawn now,
 * so it changes with each step of the slide. A click goes to the action and does not change the
 * selection here; that takes a new setState.
 */
#include "HalvexUI/Views/PresetBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont presetFont(bool selected) {
    return SystemFont::font(11, selected ? FontWeight::bold : FontWeight::medium);
}

}  // namespace

PresetButton::PresetButton(int value, QWidget* parent) : QAbstractButton(parent), value_(value) {
    setText(QString::number(value) + QLatin1Char('%'));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PresetButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // selected_ is already set here, so accessibleOn gives the new state to a tool that asks in
    // response.
    announceStateChange(*this, Trait::choice);
    update();
}

QColor PresetButton::textColor() const {
    // Selection is tested before enabling, so a selected preset stays white on the highlight even
    // when it is disabled.
    if (selected_) return Qt::white;
    const Appearance appearance = appearanceOf(*this);
    return isEnabled() ? primaryColor(appearance) : scaledAlpha(secondaryColor(appearance), 0.6);
}

// Measured in the bold font even when not selected, so selecting a preset does not change the size
// it asks for.
QSize PresetButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(textWidth(presetFont(true), text()))),
                 static_cast<int>(std::ceil(lineHeight(presetFont(true)) + 10)));
}

void PresetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawText(painter, QRectF(rect()), presetFont(selected_), textColor(), text());
    ControlPaint::focusRing(painter, *this, QRectF(rect()), 7);
}

PresetBar::PresetBar(std::function<void(int)> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)), slide_(new QVariantAnimation(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A soft spring: quick, with a slight settle.
    slide_->setDuration(350);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toRectF();
        update();
    });
}

QString PresetBar::tooltipFor(int value, int minimum) {
    // The minimum itself can be chosen: with a minimum of 80, 60 reads "Needs the helper" and 80
    // reads "Limit to 80%".
    if (value < minimum) return QStringLiteral("Needs the helper");
    return QStringLiteral("Limit to %1%").arg(value);
}

void PresetBar::setState(const State& state) {
    if (state == state_) return;
    // Has to be worked out before state_ is overwritten, or the two lists would always be equal.
    const bool valuesChanged = state.values != state_.values;
    state_ = state;
    if (valuesChanged) rebuild();
    apply(!valuesChanged && isVisible());
}

void PresetBar::rebuild() {
    for (auto* button : buttons_) delete button;
    buttons_.clear();
    for (const int value : state_.values) {
        auto* button = new PresetButton(value, this);
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            if (action_) action_(value);
        });
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
    // The old rectangle belonged to deleted buttons, so there is nothing to slide from.
    highlight_.reset();
}

void PresetBar::apply(bool animate) {
    for (auto* button : buttons_) {
        const int n = button->value();
        button->setSelected(state_.selected == n);
        button->setEnabled(state_.enabled && n >= state_.minimum);
        setToolTipText(*button, tooltipFor(n, state_.minimum));
    }
    // Brings the button geometry up to date before targetHighlight reads it; new buttons have no
    // proper place until then.
    layout()->activate();
    const std::optional<QRectF> target = targetHighlight();
    slide_->stop();
    if (animate && target && highlight_) {
        // Starts from where the highlight is drawn now, so a change in the middle of a slide goes
        // on from there without a jump.
        slide_->setStartValue(*highlight_);
        slide_->setEndValue(*target);
        slide_->start();
    } else {
        highlight_ = target;
    }
    update();
}

// Gives nothing when no button is selected, which also happens if the selected value is not among
// the values; the highlight then disappears.
std::optional<QRectF> PresetBar::targetHighlight() const {
    for (const auto* button : buttons_) {
        if (button->selected()) return QRectF(button->geometry());
    }
    return std::nullopt;
}

std::optional<QRectF> PresetBar::highlight() const {
    return highlight_;
}

void PresetBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons have moved: the highlight follows without sliding.
    layout()->activate();
    // A running slide still aims at the old geometry and would overwrite the new rectangle at its
    // next step.
    slide_->stop();
    highlight_ = targetHighlight();
}

void PresetBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, QRectF(rect()), 9, scaledAlpha(primaryColor(appearanceOf(*this)), 0.06));
    // The radius of 7 is the bar's 9 less the layout margin of 2, so the corners run parallel; the
    // buttons' focus ring uses the same 7.
    if (highlight_) fillRounded(painter, *highlight_, 7, fillUnderWhite(Palette::limit()));
}

}  // namespace halvex
