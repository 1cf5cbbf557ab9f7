#pragma once

#include <QString>
#include <QWidget>

namespace halvex {

/// One page of the tour: its illustration on a card as wide as the page and
/// `artHeight` high, the title and the explanation centred under it (at most 470
/// wide), and an extra block under those; 28 points of margin at the sides.
class TourPage final : public QWidget {
    Q_OBJECT

public:
    /// Takes ownership of `art` and `extra` (which may be null).
    TourPage(const QString& title, const QString& text, double artHeight, QWidget* art, QWidget* extra,
             QWidget* parent = nullptr);

    QWidget* art() const { return art_; }
    QWidget* extra() const { return extra_; }
    QString title() const { return title_; }
    QString text() const { return text_; }

private:
    QString title_;
    QString text_;
    QWidget* art_;
    QWidget* extra_;
};

/// The card an illustration sits on: faint, rounded (18), with a hairline edge inside.
class ArtCard final : public QWidget {
    Q_OBJECT

public:
    /// Takes ownership of `art`, which fills the card inside its edge.
    ArtCard(QWidget* art, double height, QWidget* parent = nullptr);
    static constexpr double radius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace halvex
