#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "Halvex/HelperSetup/HelperState.h"
#include "Halvex/MenuBar/PopoverRoute.h"
#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "HalvexUI/Views/NavRow.h"

namespace halvex {

/// The home screen's navigation list: charge limit, actions, analytics and
/// energy, and, while the daemon is not connected, a row that says what is
/// wrong with it and fixes it. Rows are updated in place.
class NavigationList final : public QWidget {
    Q_OBJECT

public:
    NavigationList(std::function<void(PopoverRoute)> go, std::function<void()> helperAction,
                   QWidget* parent = nullptr);

    /// `limitNotInForce`: the limit is on but nothing holds it; its row then says so in red.
    void setState(const ChargePolicy& policy, const EngineMode& mode, const HelperState& helper,
                  bool limitNotInForce = false);

    /// The rows on show, top to bottom.
    std::vector<const NavRow*> visibleRows() const;
    int visibleDividers() const;
    NavRow& row(int index) { return *rows_.at(index); }
    /// The row that opens `route` (for home, the first row).
    NavRow& rowFor(PopoverRoute route);

    /// The daemon row's title and badge for `state`; none while connected.
    static std::optional<NavRow::Content> helperRow(const HelperState& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<NavRow*, 5> rows_{};
    std::array<QWidget*, 4> dividers_{};
};

}  // namespace halvex
