#pragma once

#include <QString>
#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"

namespace halvex {

/// Which colour a part of the power-flow diagram takes; the view resolves the
/// adaptive ones for its appearance.
enum class FlowTint { blue, green, orange, primary, secondary };

/// One node of the diagram: its symbol, title, figure and tint.
struct FlowNode {
    const char* symbol;
    QString title;
    QString value;
    FlowTint tint;
    bool operator==(const FlowNode&) const = default;
};

/// One connecting line: whether power flows along it, which way, in what colour.
struct FlowLink {
    bool active = false;
    bool reversed = false;
    FlowTint color = FlowTint::blue;
    bool operator==(const FlowLink&) const = default;
};

/// What the diagram shows for one battery reading: adapter, system and battery
/// nodes and the two lines between them.
struct PowerFlowFigures {
    FlowNode adapter;
    FlowNode system;
    FlowNode battery;
    FlowLink adapterToSystem;
    FlowLink systemToBattery;

    static PowerFlowFigures from(const BatterySnapshot& snapshot);
    /// "%.0f W" from 10 W, else "%.1f W".
    static QString watts(double value);
    bool operator==(const PowerFlowFigures&) const = default;
};

}  // namespace halvex
