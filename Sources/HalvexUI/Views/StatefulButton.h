#pragma once

#include <QString>

class QWidget;

namespace halvex {

/// A control drawn as a button that assistive technologies should read with a state of
/// its own beside its name: one of a set of choices (a radio button, checked while it is
/// the chosen one), a day or item that is on or off by itself (a check box), or the opener
/// of what lies under it (a button, expanded while that is open). A kind of button that is
/// an opener only at times reads as a plain button at the others.
class StatefulButton {
public:
    enum class Trait {
        /// One choice among others that are one choice. Screen readers speak a checked state
        /// and its change, where a selected push button is read as a plain button.
        choice,
        /// On or off by itself, beside others that are too.
        toggle,
        /// Opens and closes what lies under it.
        disclosure,
        /// A push button with no state of its own.
        plain,
    };

    virtual ~StatefulButton() = default;
    virtual Trait accessibleTrait() const = 0;
    /// Whether it is the chosen one, or open.
    virtual bool accessibleOn() const = 0;
    /// What a press does, as a click does it.
    virtual void accessiblePress() = 0;
    /// A description read afresh each time it is asked for, in place of the widget's own,
    /// for figures that change too often to announce each change; empty for the widget's own.
    virtual QString liveDescription() const { return {}; }

protected:
    /// Registers, once, the accessibility factory that presents every widget implementing
    /// this as a button with its state and a press action. It runs before the button's own
    /// constructor gives it a text: Qt keeps the first interface it makes for a widget, and
    /// one made as the text is set, before the factory is there, would read the button as a
    /// plain push button for good.
    StatefulButton();
};

/// Tells assistive technologies that the state of `button` changed; it calls it on every change.
void announceStateChange(QWidget& button, StatefulButton::Trait trait);

}  // namespace halvex
