#pragma once

namespace halvex {

/// What the application model needs of the updater: its automatic-check switch and
/// its start. The updater plans its own checks from there.
class AutomaticUpdates {
public:
    virtual ~AutomaticUpdates() = default;
    virtual bool automatic() const = 0;
    /// After `start()`, a change plans the next automatic check anew (none while off).
    virtual void setAutomatic(bool on) = 0;
    /// Acts only on its first call: begins watching for wake-ups and the network, and
    /// plans the first automatic check.
    virtual void start() = 0;
};

/// Stands in for the updater until it exists: it keeps the switch and checks nothing.
class PlaceholderUpdater final : public AutomaticUpdates {
public:
    bool automatic() const override { return automatic_; }
    void setAutomatic(bool on) override { automatic_ = on; }
    void start() override { started_ = true; }
    bool started() const { return started_; }

private:
    bool automatic_ = true;
    bool started_ = false;
};

}  // namespace halvex
