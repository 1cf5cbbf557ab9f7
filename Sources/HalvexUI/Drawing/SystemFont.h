#pragma once

#include <QFont>
#include <QString>

namespace halvex {

/// The weights the interface asks for, lightest first.
enum class FontWeight { regular, medium, semibold, bold, black };

/// The interface's one typeface, pinned to DejaVu Sans Condensed: its widths come
/// close to those the interface was laid out for, and its digits all have one
/// width, so figures that change do not make text jump.
class SystemFont {
public:
    /// The family every text is set in.
    static QString family();
    /// The system font at `points` (1/96 inch, the unit of every size in the
    /// interface) and `weight`, with digits of one width.
    static QFont font(double points, FontWeight weight = FontWeight::regular);
    /// True when the family is installed (the fonts-dejavu-extra package).
    static bool isInstalled();
    /// Makes the system font at 13 points the application's default.
    static void useAsApplicationFont();
};

}  // namespace halvex
