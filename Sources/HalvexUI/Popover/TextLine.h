#pragma once

#include <QColor>
#include <QLabel>
#include <QStaticText>
#include <map>
#include <optional>
#include <vector>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/WrappedRows.h"

namespace halvex {

/// A plain-text label in the system font: one line cut with an ellipsis, or
/// wrapped onto as many whole lines as allowed (a word too long for a line is broken). A text cut to fit
/// carries the whole text in its tooltip. Drawn in the primary or secondary colour of its appearance, or in a
/// colour of its own. The rows it shows are laid out once for a text, font and width, and kept
/// from one paint to the next.
class TextLine final : public QLabel {
    Q_OBJECT

public:
    enum class Tone { primary, secondary };

    /// `maxLines` 1 cuts the text to one line; 0 wraps it onto as many as it needs.
    TextLine(const QFont& font, Tone tone = Tone::primary, int maxLines = 1, QWidget* parent = nullptr);

    /// Sets the text as `displayedText` gives it (never rich text); does nothing when it is unchanged.
    void setPlain(const QString& text);
    /// A colour of its own, resolved in the appearance the label is drawn in; none goes back to the tone's.
    void setColor(std::optional<AdaptiveColor> color);
    /// Where a line too long for the label is cut (one-line labels); at the end unless set.
    void setElideMode(Qt::TextElideMode mode);

    /// Whether the text is cut with an ellipsis at the label's width.
    bool elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// What is drawn for the text, font and width it was made for.
    struct Drawn {
        QString text;
        QFont font;
        int width = -1;
        int height = -1;
        Qt::TextElideMode elideMode = Qt::ElideRight;
        /// One-line labels: the line as cut.
        QString line;
        /// Wrapped labels: each row shown, prepared for drawing.
        std::vector<QStaticText> rows;
    };

    void applyColor();
    void paintLines();
    /// The rows of the text at `width`, laid out once for each width asked while the text
    /// and font stay the same.
    const WrappedRows& rowsAt(int width) const;
    /// What to draw at the label's size now, made anew only when the text, font or size changed.
    const Drawn& drawn();
    /// The whole text as the tooltip while the text is cut, none otherwise.
    void refreshToolTip();

    Tone tone_;
    int maxLines_;
    std::optional<AdaptiveColor> color_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    /// The text and font that `rows_` were laid out for, and the rows by width.
    mutable QString rowsText_;
    mutable QFont rowsFont_;
    mutable std::map<int, WrappedRows> rows_;
    Drawn drawn_;
};

}  // namespace halvex
