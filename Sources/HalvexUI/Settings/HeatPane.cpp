/*
 * Builds the heat page: a switch and threshold slider for pausing the charge, above live rows for
 * the battery temperature and pause state. Slider moves are written to the model as whole degrees,
 * and model changes return through `refresh()`, which repaints the texts and repositions the
 * slider. Blocking the slider's signals during that step keeps the two directions from feeding
 * each other, so a refresh does not write a setting.
 */
#include "HalvexUI/Settings/HeatPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/TintedLabel.h"

namespace halvex {

HeatPane::HeatPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* protection = new FormSection;
    protection_ = protection->add(new ToggleRow(
        QStringLiteral("Pause charging when hot"),
        policyField(model, &ChargePolicy::heatProtectionEnabled, &AppModel::setHeatProtection)));
    // Heading and slider share one widget, so a single `setEnabled` in `refresh()` greys both, and
    // the section treats them as one row without a line between them.
    block_ = new QWidget;
    auto* stack = new QVBoxLayout(block_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(QStringLiteral("Pause above"), SystemFont::font(13)), 0, Qt::AlignVCenter);
    heading->addStretch(1);
    threshold_ = plainLabel(QString(), SystemFont::font(15, FontWeight::semibold));
    setTextTint(*threshold_, Palette::orange());
    heading->addWidget(threshold_, 0, Qt::AlignVCenter);
    stack->addLayout(heading);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    sliderRow->addWidget(plainLabel(QStringLiteral("30°"), SystemFont::font(11), QPalette::PlaceholderText));
    slider_ = new QSlider(Qt::Horizontal);
    // A new slider stands at 0, so setting the range moves it to 30 and emits `valueChanged`. The
    // signal is connected further down, after this; connected earlier, building the page would
    // overwrite the stored threshold with 30.
    slider_->setRange(sliderLowest, sliderHighest);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    // The palette is changed as a copy and set back, so only the highlight colour differs from the
    // slider's inherited look.
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, Palette::orange());
    slider_->setPalette(tint);
    slider_->setAccessibleName(QStringLiteral("Pause above"));
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(plainLabel(QStringLiteral("55°"), SystemFont::font(11), QPalette::PlaceholderText));
    stack->addLayout(sliderRow);
    protection->add(block_);
    protection->setFooter(new Footnote(
        QStringLiteral("Lithium-ion cells age fastest when they are hot and full at the same time. Charging "
                       "resumes once the battery cools 2°C below the threshold.")));
    column->addWidget(protection);
    // Each step the user moves is written at once; a refresh moves the slider with its signals blocked.
    AppModel* m = &model;
    connect(slider_, &QSlider::valueChanged, this, [m](int value) { m->setHeatThreshold(value); });

    auto* now = new FormSection(QStringLiteral("Now"));
    temperature_ = now->add(new ValueRow(QStringLiteral("Battery temperature")));
    state_ = now->add(new ValueRow(QStringLiteral("State")));
    column->addWidget(now);

    // Settings feed the switch and threshold, the snapshot feeds the temperature, and the engine
    // state feeds the pause row.
    ModelBinding::bind(
        this, {subscribeTo(model.settings), subscribeTo(model.snapshot), subscribeTo(model.engineState)},
        [this] { refresh(); });
}

void HeatPane::refresh() {
    const ChargePolicy& policy = model_.settings.get().policy;
    protection_->refresh();
    // Turning protection off only disables the block; the stored threshold stays and is still
    // displayed.
    block_->setEnabled(policy.heatProtectionEnabled);
    const QString threshold = QString::number(policy.heatThresholdCelsius, 'f', 0) + QStringLiteral("°C");
    threshold_->setText(threshold);
    // The slider's number is read bare on this platform; its description gives the unit.
    updateAccessibleDescription(*slider_, threshold);
    // Never under the user's hand; and a stored value outside the slider's range only shows at its end.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(static_cast<int>(std::lround(policy.heatThresholdCelsius)));
    }
    temperature_->setValue(temperatureText(model_.snapshot.get().temperatureCelsius));
    state_->setValue(model_.engineState.get().heatPaused ? QStringLiteral("Paused, waiting to cool")
                                                         : QStringLiteral("Normal"));
}

// The optional separates a missing reading from a real 0, which is shown as "0.0°C".
QString HeatPane::temperatureText(std::optional<double> celsius) {
    if (!celsius) return QStringLiteral("Unavailable");
    return QString::number(*celsius, 'f', 1) + QStringLiteral("°C");
}

}  // namespace halvex
