#pragma once

namespace halvex::test {

class AccessibilityClient;

/// The screen reader of this run (set by main()): a client of the accessibility bus of the
/// run's own session bus, which asked for the events the tests listen to before the
/// application connected, so that the application sends them from its start. Null where
/// there is no such bus.
AccessibilityClient*& screenReaderOfRun();

}  // namespace halvex::test
