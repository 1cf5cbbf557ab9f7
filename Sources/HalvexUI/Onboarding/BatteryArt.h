#pragma once

#include <QWidget>
#include <optional>

#include "HalvexUI/Onboarding/ArtCaption.h"
#include "HalvexUI/Views/AccessibleElement.h"
#include "HalvexUI/Views/BatteryGlyph.h"

namespace halvex {

/// The large battery of the limit and top-up illustrations (190 × 84) over its
/// caption, 16 points apart, centred in the card.
class BatteryArt : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    static constexpr double glyphWidth = 190;
    static constexpr double glyphHeight = 84;

    explicit BatteryArt(QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

    BatteryGlyph& glyph() const { return *glyph_; }
    ArtCaption& caption() const { return *caption_; }

private:
    BatteryGlyph* glyph_;
    ArtCaption* caption_;
};

}  // namespace halvex
