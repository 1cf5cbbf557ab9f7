/*
 * Builds the charge-limit screen from two cards and a note, and maps one State onto all their
 * controls. Data flows one way: setState writes to the controls, while a user's choice goes out
 * through the matching action, which may be empty, and does not touch state_ here. The caller is
 * expected to apply the choice and pass the resulting State back in. The controls are created once
 * in the constructor and updated in place from then on.
 */
#include "HalvexUI/Popover/LimitPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/CompactToggle.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/TintedLabel.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

// Margins are zeroed because a new Qt layout otherwise takes them from the style, which would add
// to the insets set by the surrounding widgets.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

LimitPane::LimitPane(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* layout = column(this, 8);
    // Both cards have to exist before the setState call below, since they create the controls that
    // it uses without null checks.
    layout->addWidget(limitCard());
    layout->addWidget(switchesCard());
    note_ = plainLabel(QStringLiteral("macOS allows 80–100% without the helper."), SystemFont::font(10),
                       QPalette::PlaceholderText);
    note_->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(note_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every control starts from the state, not from its own defaults.
    state_.policy.upperLimit = -1;
    // state_ starts out equal to State{}, and setState returns early on an equal state. The -1
    // makes the two differ, so this first call reaches every control.
    setState(State{});
}

QWidget* LimitPane::limitCard() {
    auto* content = new QWidget;
    auto* layout = column(content, 12);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    const QString title = QStringLiteral("Limit charging");
    row->addWidget(plainLabel(title, SystemFont::font(12, FontWeight::medium)), 0, Qt::AlignVCenter);
    limitSwitch_ = new ToggleSwitch(ToggleSwitch::Size::small, [this](bool on) {
        if (actions_.setLimitEnabled) actions_.setLimitEnabled(on);
    });
    limitSwitch_->setAccessibleName(title);
    row->addWidget(limitSwitch_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    value_ = plainLabel(QString(), SystemFont::font(20, FontWeight::bold));
    // The limit's own colour, kept in a role of its own so that "Off" can use the secondary one.
    setTextTint(*value_, Palette::limit(), QPalette::Link);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // The layout's own 12 px already separate the header from the slider, so the spacer below adds
    // only the part of bubbleRise beyond them.
    layout->addWidget(header);
    // Room for the drag bubble, so that it floats over nothing.
    layout->addSpacing(static_cast<int>(LimitSlider::bubbleRise) - layout->spacing());

    slider_ = new LimitSlider([this](int value) {
        if (actions_.setUpperLimit) actions_.setUpperLimit(value);
    });
    layout->addWidget(slider_);
    // Choosing a preset also turns the limit on.
    presets_ = new PresetBar([this](int value) {
        // The value goes first, so that when the limit is switched on it is already the chosen one
        // and not the previous limit.
        if (actions_.setUpperLimit) actions_.setUpperLimit(value);
        if (actions_.setLimitEnabled) actions_.setLimitEnabled(true);
    });
    layout->addWidget(presets_);
    return new Surface(12, 14, content);
}

QWidget* LimitPane::switchesCard() {
    auto* content = new QWidget;
    auto* layout = column(content, 8);

    auto* sailing = new QWidget;
    auto* cell = column(sailing, 10);
    drift_ = new CompactToggle(QStringLiteral("arrow.down.right"), Palette::blue(), [this](bool on) {
        if (actions_.setSailing) actions_.setSailing(on);
    });
    cell->addWidget(drift_);
    // The bar sits in a row of its own so that hiding the row also removes its margins and the 10
    // px gap above it; the card then shrinks to the drift switch alone.
    rangeRow_ = new QWidget;
    auto* rangeLayout = new QHBoxLayout(rangeRow_);
    rangeLayout->setContentsMargins(31, 0, 2, 0);
    range_ = new SailingRangeBar([this](int value) {
        if (actions_.setLowerLimit) actions_.setLowerLimit(value);
    });
    rangeLayout->addWidget(range_);
    cell->addWidget(rangeRow_);
    layout->addWidget(sailing);

    layout->addWidget(new DividerLine);
    heat_ = new CompactToggle(QStringLiteral("thermometer.medium"), Palette::orange(), [this](bool on) {
        if (actions_.setHeatProtection) actions_.setHeatProtection(on);
    });
    layout->addWidget(heat_);
    return new Surface(10, 14, content);
}

QString LimitPane::valueText(const State& state) {
    return state.policy.limitEnabled ? QString::number(state.policy.upperLimit) + QLatin1Char('%')
                                     : QStringLiteral("Off");
}

QString LimitPane::heatTitle(double celsius) {
    // Zero decimals round the figure for display only: a threshold of 44.6 reads "Pause above
    // 45°C".
    return QStringLiteral("Pause above %1°C").arg(QString::number(celsius, 'f', 0));
}

double LimitPane::rangeOpacity() const {
    return SailingRangeBar::disabledOpacity(range_->isEnabled());
}

void LimitPane::setState(const State& state) {
    // Model updates that change nothing shown here end at this line, without touching the
    // controls.
    if (state == state_) return;
    state_ = state;

    limitSwitch_->setOn(state.policy.limitEnabled);
    value_->setText(valueText(state));
    value_->setForegroundRole(state.policy.limitEnabled ? QPalette::Link : QPalette::PlaceholderText);

    slider_->setState({state.policy.upperLimit, state.displayPercentage, state.minimumLimit, 100,
                       state.policy.limitEnabled});
    // With the limit off no preset is marked as chosen, even if upperLimit equals one of them.
    presets_->setState(
        {state.presetLimits,
         state.policy.limitEnabled ? std::optional<int>(state.policy.upperLimit) : std::nullopt,
         state.minimumLimit, true});

    drift_->setTexts(QStringLiteral("Drift"), state.policy.sailingEnabled
                                                  ? std::optional<QString>(state.sailingDetail)
                                                  : std::nullopt);
    drift_->setOn(state.policy.sailingEnabled);
    rangeRow_->setVisible(state.policy.sailingEnabled);
    // The stored lower limit may lie below the floor on offer: with 50 stored and a floor of 80,
    // the bar shows 80. Only the picture is clamped; the policy keeps its 50.
    range_->setState({std::max(state.driftFloor, state.policy.lowerLimit), state.policy.upperLimit,
                      state.displayPercentage, state.driftFloor});
    // The bar needs room between the floor and the limit. With a floor of 80, a limit of 90 leaves
    // ten points to choose from, but a limit of 80 leaves none and the bar is disabled.
    const bool rangeUsable = state.policy.limitEnabled && state.driftFloor < state.policy.upperLimit;
    range_->setEnabled(rangeUsable);

    heat_->setTexts(heatTitle(state.policy.heatThresholdCelsius), std::nullopt);
    heat_->setOn(state.policy.heatProtectionEnabled);

    // 20 is the unrestricted minimum, so a higher one, such as 80, means the native limit applies
    // and the note explains it.
    note_->setVisible(state.minimumLimit > 20);
}

}  // namespace halvex
