/*
 * Keeps the level drawn in the glyph apart from the level of the reading, so the picture can start
 * elsewhere and catch up once shown. The caption takes the reading directly, and apply pushes both
 * to the child widgets.
 */
#include "HalvexUI/Onboarding/LimitArt.h"

#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

namespace {

constexpr double limitCaptionPoints = 12.5;

}  // namespace

LimitArt::LimitArt(Input input, int startLevel, QWidget* parent)
    : BatteryArt(parent), input_(input), shown_(startLevel) {
    apply();
}

void LimitArt::setInput(const Input& input) {
    if (input == input_) return;
    const bool levelChanged = input.percentage != input_.percentage;
    input_ = input;
    // While hidden, the drawn level stays as it was and showEvent brings it up to date: started at
    // 0 with a reading of 80, the glyph holds 0 until shown, though the caption says 80% at once.
    if (levelChanged && isVisible()) shown_ = input_.percentage;
    apply();
}

void LimitArt::showEvent(QShowEvent* event) {
    BatteryArt::showEvent(event);
    if (shown_ == input_.percentage) return;
    shown_ = input_.percentage;
    apply();
}

std::vector<ArtCaption::Run> LimitArt::captionRuns(const Input& input) {
    const QFont regular = SystemFont::font(limitCaptionPoints);
    return {
        {QStringLiteral("%1% now").arg(input.percentage),
         SystemFont::font(limitCaptionPoints, FontWeight::semibold), ArtCaption::Tone::primary},
        {QStringLiteral("·"), regular, ArtCaption::Tone::tertiary},
        {input.limit ? QStringLiteral("charging stops at %1%").arg(*input.limit)
                     : QStringLiteral("no limit set"),
         regular, ArtCaption::Tone::secondary},
    };
}

void LimitArt::apply() {
    glyph().setState({shown_, input_.limit, input_.charging, false});
    caption().setRuns(captionRuns(input_));
}

}  // namespace halvex
