#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace halvex::test {

/// A text as a widget drew it, and what it stands on.
struct ShownText {
    QString text;
    /// The class of the widget that drew it.
    QString drawnBy;
    /// Its colour as the painter held it, with the painter's opacity folded into its alpha.
    QColor ink;
    /// The colour most of the pixels of its line show, the text among them: what is behind it.
    QColor ground;
    /// Where it shows, in the widget's pixels.
    QRect area;
    /// Its size in pixels as it shows (the font's size through any scaling of the painter).
    double pixels = 0;
    bool bold = false;
    /// Drawn by a disabled control (or one inside a disabled one).
    bool disabled = false;

    /// The ink laid over the ground against the ground.
    double contrast() const;
    /// Whether it is large text, which reads at 3:1: 24 pixels and up, or 18.66 bold.
    bool large() const;
    /// The least contrast it needs: 4.5, or 3 for large text.
    double needed() const;
};

/// Every text `widget` draws, with all its children, as it shows now: the widget is painted
/// once onto a device that notes each run of text the painter is given (its string, pen,
/// font, transform and clip) and draws nothing, and once as usual onto an image, from which
/// what stands behind each text is read. Texts drawn first into an image of their own (and
/// then drawn as an image) are not seen; texts clipped away entirely, and separators alone
/// (a middle dot or a bar between two texts), are left out.
std::vector<ShownText> textsShownBy(QWidget& widget);

}  // namespace halvex::test
