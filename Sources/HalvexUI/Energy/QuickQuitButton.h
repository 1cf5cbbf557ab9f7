#pragma once

#include <QAbstractButton>

namespace halvex {

/// The memory list's quick quit at a row's end: a cross in a circle, red while
/// the pointer is over the row; once armed, the quit label on a red capsule.
class QuickQuitButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit QuickQuitButton(QWidget* parent = nullptr);

    /// Armed: shows `label` and waits for the confirming click. Assistive tools know the
    /// cross by `help`, what a click on it does, and the armed button by its label: the
    /// name changes as it arms, so that the step is heard.
    void setArmed(bool armed, const QString& label, const QString& help);
    bool armed() const { return armed_; }
    /// The pointer is over the row the button sits in.
    void setRowHovered(bool hovered);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool armed_ = false;
    bool rowHovered_ = false;
};

}  // namespace halvex
