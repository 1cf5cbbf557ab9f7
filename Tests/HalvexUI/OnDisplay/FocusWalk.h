#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace halvex::test {

/// One stop of a Tab chain, as the keyboard met it.
struct FocusStop {
    QPointer<QWidget> widget;
    /// What an assistive tool reads as its name (see accessibleName).
    std::string name;
    /// Whether the application said it shows the focus (KeyboardFocus::shown) while it had it.
    bool shown = false;
    /// Whether it drew a ring: its picture with the focus differs from the one without by
    /// an outline round it (see ringBetween).
    bool ring = false;
};

/// Walks a window's Tab chain with a real key: from wherever the focus is, presses Tab
/// until the focus comes back to the first stop it met, recording each stop once, in
/// order, with its name and whether it drew the ring.
class FocusWalk {
public:
    /// `pressTab` presses Tab as a user does; `waitFor` runs the application until its
    /// condition holds or `milliseconds` pass, and says whether it held; `rest` runs it
    /// for that long whatever happens.
    FocusWalk(std::function<void()> pressTab,
              std::function<bool(const std::function<bool()>&, int milliseconds)> waitFor,
              std::function<void(int milliseconds)> rest);

    /// The stops of one round, from the one the first press reaches, or of the first
    /// `most` presses.
    std::vector<FocusStop> round(int most = 80);
    /// Walks one round and checks that its stops, read round from `labels.front()`, are
    /// `labels`, and that each is named, shows the focus and draws the ring.
    void expectRound(const std::vector<std::string>& labels, int most = 80);
    /// Presses Tab until `control` (or a control inside it) has the focus; whether it did
    /// within `most` presses.
    bool tabTo(const QWidget& control, int most = 80);

private:
    /// Presses Tab once; whether the focus moved.
    bool press();

    std::function<void()> pressTab_;
    std::function<bool(const std::function<bool()>&, int)> waitFor_;
    std::function<void(int)> rest_;
};

/// The name an assistive tool reads for `widget`: the label that names it, else its own
/// name, or for a list the name of the item it stands on.
std::string accessibleName(const QWidget& widget);

/// Whether `focused` shows a ring that `unfocused` (the same control, the same size,
/// without the focus) does not: the pixels that differ go round something (the control,
/// or a part of it such as a slider's knob), reaching both ends of the middle row and of
/// the middle column of where they lie, and leave its middle as it was. True for an
/// outline in any colour; false for no change, a change on one side only or a fill.
bool ringBetween(const QImage& focused, const QImage& unfocused);

}  // namespace halvex::test
