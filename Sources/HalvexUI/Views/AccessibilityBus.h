#pragma once

class QObject;
class QString;

namespace halvex {

/// The accessibility bus as Qt's own bridge to it sees it, for the events the bridge does
/// not pass on. Qt 6.4's bridge forwards a state change of `checked`, `focused`, `active`
/// and `enabled` only: a disclosure's `expanded` would never reach a screen reader.
class AccessibilityBus {
public:
    /// Sends the state-changed event of `state` ("expanded") for the accessible object of
    /// `object`, entered when `on`, on Qt's connection and as Qt sends those it forwards, so
    /// that a screen reader takes it as the application's own. Does nothing while Qt
    /// publishes no tree (accessibility off, or no bus).
    static void announceState(QObject& object, const QString& state, bool on);
};

}  // namespace halvex
