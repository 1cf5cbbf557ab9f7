#pragma once

#include <QAbstractButton>

namespace halvex {

/// A button of the first-run window's bottom bars. Prominent: green, at least 104
/// wide, dark text; standard: a faint fill and primary text; plain: only its text, in
/// the secondary colour; accent: the checklist's filled blue with white text. At least 34 high, 18 points of
/// padding at the sides, 75 % opaque while pressed. A concealed button keeps its place but is invisible and
/// cannot be clicked. It takes the keyboard focus by Tab alone, so a click leaves the window's keys where
/// they were; Space presses it then, and it shows the kit's focus ring (round its text when plain).
class TourButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { prominent, standard, plain, accent };

    TourButton(const QString& text, Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    /// Changes the style in place, for a button whose meaning follows the model.
    void setStyle(Style style);
    void setConcealed(bool concealed);
    bool concealed() const { return concealed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Style style_;
    bool concealed_ = false;
};

}  // namespace halvex
