#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"

namespace halvex {

/// Where everything of one status-item image goes: groups of slots laid out
/// left to right from x 0, with a separator bar between groups.
struct MenuBarLayout {
    /// The image's fixed height.
    static constexpr double height = 22;
    /// Between the slots of a group.
    static constexpr double slotGap = 4;
    /// Between groups; the separator's left edge lies 6 into the gap.
    static constexpr double groupGap = 13;
    static constexpr double separatorOffset = 6;

    struct Slot {
        enum class Kind { watts, temperature, stacked, glyph, percentage };
        Kind kind;
        /// Left edge.
        double x = 0;
        double width = 0;
    };
    using Group = std::vector<Slot>;

    /// The glyph drawn, if any.
    std::optional<MenuBarConfig::Battery> glyph;
    std::vector<Group> groups;
    /// Left edges of the separator bars, one per group after the first.
    std::vector<double> separators;
    /// The groups' width, unrounded.
    double contentWidth = 0;

    /// The layout of `config` showing `reading`.
    static MenuBarLayout of(const MenuBarConfig& config, const MenuBarReading& reading);
    /// The image size: the content width rounded up to a whole point (at least 1) by 22.
    QSizeF imageSize() const;
    /// The slot of `kind`, if the layout has one.
    std::optional<Slot> slot(Slot::Kind kind) const;

    /// The widest of `samples` in `font`, each rounded up to a whole point; 0 for none.
    static double slotWidth(const std::vector<QString>& samples, const QFont& font);
    /// The glyph style drawn for `config`: its `battery`, except that an image
    /// that would show nothing at all shows the standard glyph.
    static std::optional<MenuBarConfig::Battery> glyphStyle(const MenuBarConfig& config);
};

/// Rounds a width in points up to a whole point, ignoring the last bits of
/// floating-point noise (24 + 1.6 + 1 must give 27, and 30.0000001 must give 30).
double ceilPoints(double value);

}  // namespace halvex
