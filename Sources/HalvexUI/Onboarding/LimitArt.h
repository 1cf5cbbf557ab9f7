#pragma once

#include <optional>

#include "HalvexUI/Onboarding/ArtBattery.h"
#include "HalvexUI/Onboarding/BatteryArt.h"

namespace halvex {

/// The limit page's illustration: the battery with the limit line and a caption of
/// the level now and where charging stops. It starts at `startLevel` and, once on
/// screen, shows the battery's level (filling up from empty when it starts at 0).
class LimitArt final : public BatteryArt {
    Q_OBJECT

public:
    using Input = ArtBattery;

    LimitArt(Input input, int startLevel, QWidget* parent = nullptr);

    /// Follows a new reading; the drawn level follows at once when on screen.
    void setInput(const Input& input);
    const Input& input() const { return input_; }
    /// The level the battery is told to show.
    int shown() const { return shown_; }

    static std::vector<ArtCaption::Run> captionRuns(const Input& input);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    Input input_;
    int shown_;
};

}  // namespace halvex
