#pragma once

#include <QAbstractButton>
#include <functional>

namespace halvex {

/// An on/off switch: a capsule track, blue while on, with a white knob at the
/// end of its state. It shows the state it is given and never changes it by
/// itself: a click reports the opposite state, and the caller applies it and
/// passes the applied state back. It takes the focus by Tab (Space then toggles it) and
/// shows the kit's focus ring while the keyboard has put the focus there. It is a
/// checkable button, so that assistive tools read its state as checked or not and
/// hear when it changes.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    /// The two control sizes the interface uses.
    enum class Size { small, mini };

    ToggleSwitch(Size size, std::function<void(bool)> onToggle, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    /// The track's size in points for a control size.
    static QSize trackSize(Size size);

    QSize sizeHint() const override { return trackSize(size_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the caller's answer changes the state.
    void nextCheckState() override {}

private:
    Size size_;
    std::function<void(bool)> onToggle_;
};

}  // namespace halvex
