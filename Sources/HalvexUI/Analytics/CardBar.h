#pragma once

#include <QColor>
#include <QWidget>

namespace halvex {

class TextLine;

/// A labelled bar: the title (secondary) and the value (medium) over a 6 pt
/// track whose leading share, the fraction, is filled in the fill colour.
class CardBar final : public QWidget {
    Q_OBJECT

public:
    explicit CardBar(QWidget* parent = nullptr);

    /// `fraction` is clamped to 0…1.
    void set(const QString& title, const QString& value, double fraction, const QColor& fill);
    QString title() const;
    QString value() const;
    double fraction() const { return fraction_; }
    QColor fill() const { return fill_; }

private:
    class Track;

    TextLine* title_;
    TextLine* value_;
    Track* track_;
    double fraction_ = 0;
    QColor fill_;
};

}  // namespace halvex
