#pragma once

namespace halvex {

/// Whether the power adapter is connected, as a fresh battery snapshot shows it.
class AdapterSensor {
public:
    virtual ~AdapterSensor() = default;

    /// Takes a new snapshot and reports its plugged-in flag.
    virtual bool isPluggedIn() = 0;
};

}  // namespace halvex
