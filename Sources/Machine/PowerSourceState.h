#pragma once

namespace halvex {

/// What a power-source change notification is about: the adapter, charging and the level.
struct PowerSourceState {
    bool externalConnected = false;
    bool charging = false;
    int percentage = 0;

    bool operator==(const PowerSourceState&) const = default;
};

}  // namespace halvex
