#pragma once

#include <QWidget>
#include <functional>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Views/PowerFlowFigures.h"

namespace halvex {

class FlowLine;
class PowerFlowNode;

/// Where power goes now: adapter, system and battery in a row, joined by two
/// lines that move while power flows along them. Built once; each new reading
/// updates it in place.
class PowerFlowView final : public QWidget {
    Q_OBJECT

public:
    explicit PowerFlowView(QWidget* parent = nullptr, std::function<double()> now = {});

    /// `adapterCut` is carried for the dashboard; the diagram is the same either way.
    void setSnapshot(const BatterySnapshot& snapshot, bool adapterCut);
    const PowerFlowFigures& figures() const { return figures_; }
    const FlowLine& adapterLine() const { return *lines_[0]; }
    const FlowLine& batteryLine() const { return *lines_[1]; }

    /// The colour of `tint`, resolved where it is drawn.
    static AdaptiveColor colorOf(FlowTint tint);

private:
    void apply();

    PowerFlowFigures figures_;
    bool adapterCut_ = false;
    PowerFlowNode* nodes_[3];
    FlowLine* lines_[2];
};

/// One node: a tinted round badge with its symbol, the figure, the title.
class PowerFlowNode final : public QWidget {
    Q_OBJECT

public:
    explicit PowerFlowNode(QWidget* parent = nullptr);
    void setNode(const FlowNode& node);
    const FlowNode& node() const { return node_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlowNode node_{"", {}, {}, FlowTint::primary};
};

}  // namespace halvex
