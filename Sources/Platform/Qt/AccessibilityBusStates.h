#pragma once

class QObject;
class QString;

namespace halvex {

/// Sends screen readers on the accessibility bus the change of `state` ("visible",
/// "expanded") for the accessible element of `object`, entered when `on`. Qt 6.4's bridge
/// passes on changes of `checked`, `focused`, `active`, `enabled` and `showing` only: a
/// reader that first met an object hidden would keep it as not visible, and would never
/// hear a disclosure open. The event leaves from Qt's own connection to the bus and names
/// the object as Qt publishes it, so that a reader takes it as the application's own. Does
/// nothing while Qt publishes no tree (accessibility off, or no bus). Where Qt's connection
/// or its objects are not found where Qt 6.4 keeps them, nothing can be sent: the first such
/// failure is logged.
void announceBusState(QObject& object, const QString& state, bool on);

}  // namespace halvex
