/*
 * Builds the home screen's five navigation rows with hairlines between them on one painted card.
 * Rows and dividers are created once, and setState then rewrites the contents that vary and shows
 * or hides the last row. Row positions are fixed: the first four match the routes in rowFor, and
 * the fifth belongs to the helper. Clicks leave through the two callbacks given to the
 * constructor, either of which may be empty.
 */
#include "HalvexUI/Popover/NavigationList.h"

#include <QPainter>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Popover/HomeStatus.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {
namespace {

/// The hairline between two rows, leaving the icon column free.
class RowDivider final : public QWidget {
public:
    // The widget is one pixel high and lets mouse events through to the list beneath it.
    RowDivider() {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(42, 0.25, width() - 42, 0.5),
                         scaledAlpha(primaryColor(appearanceOf(*this)), 0.07));
    }
};

}  // namespace

NavigationList::NavigationList(std::function<void(PopoverRoute)> go, std::function<void()> helperAction,
                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Makes a click handler for one route. The callback is captured by value at both levels,
    // because the handlers outlive this constructor and its parameters.
    const auto to = [go](PopoverRoute route) {
        return [go, route] {
            if (go) go(route);
        };
    };
    rows_[0] = new NavRow({"shield.lefthalf.filled", Palette::blue(), "Charge limit", std::nullopt, false},
                          to(PopoverRoute::limit));
    rows_[1] = new NavRow({"bolt.fill", Palette::green(), "Actions", std::nullopt, false},
                          to(PopoverRoute::actions));
    rows_[2] = new NavRow({"chart.xyaxis.line", Palette::violet(), "Analytics", std::nullopt, false},
                          to(PopoverRoute::analytics));
    rows_[3] = new NavRow({"flame.fill", Palette::orange(), "Energy use", std::nullopt, false},
                          to(PopoverRoute::energy));
    // This title and badge stand only until the first setState, which replaces them or hides the
    // row. The click handler stays the same for every helper state, so helperAction itself has to
    // tell a repair from an install or an update.
    rows_[4] = new NavRow({"lock.shield.fill", Palette::blue(), "Install helper", std::nullopt, true},
                          [helperAction] {
                              if (helperAction) helperAction();
                          });
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            // Divider i - 1 lies directly above row i, so the last divider, index 3, belongs to
            // the helper row at index 4.
            dividers_[i - 1] = new RowDivider;
            layout->addWidget(dividers_[i - 1]);
        }
        layout->addWidget(rows_[i]);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

NavRow& NavigationList::rowFor(PopoverRoute route) {
    switch (route) {
        case PopoverRoute::home:
        case PopoverRoute::limit:
            return *rows_[0];
        case PopoverRoute::actions:
            return *rows_[1];
        case PopoverRoute::analytics:
            return *rows_[2];
        case PopoverRoute::energy:
            return *rows_[3];
    }
    // Reached only by a value outside the listed routes. Keeping it out of the switch, with no
    // default case, lets the compiler warn when a new route is not handled.
    return *rows_[0];
}

std::optional<NavRow::Content> NavigationList::helperRow(const HelperState& state) {
    const auto row = [](const char* title, bool badge) {
        // The badge marks states that wait for the user; starting and installing are passing
        // states and go without it.
        return NavRow::Content{"lock.shield.fill", Palette::blue(), title, std::nullopt, badge};
    };
    switch (state.kind()) {
        case HelperState::Kind::notResponding:
            return row("Repair helper", true);
        case HelperState::Kind::starting:
            return row("Connecting to helper…", false);
        case HelperState::Kind::installing:
            return row("Installing helper…", false);
        case HelperState::Kind::notInstalled:
            return row("Install helper", true);
        case HelperState::Kind::needsApproval:
            return row("Allow helper in background", true);
        case HelperState::Kind::outdated:
            return row("Update helper", true);
        case HelperState::Kind::connected:
            break;
    }
    return std::nullopt;
}

void NavigationList::setState(const ChargePolicy& policy, const EngineMode& mode, const HelperState& helper,
                              bool limitNotInForce) {
    // The current content is copied, changed and set again, so the symbol and title given in the
    // constructor are kept.
    NavRow::Content limit = rows_[0]->content();
    limit.value =
        policy.limitEnabled ? QString::number(policy.upperLimit) + QLatin1Char('%') : QStringLiteral("Off");
    // The value was assigned just above in either case, so it can be appended to. A limit of 80
    // that nothing holds reads "80% · not in force".
    if (limitNotInForce) *limit.value += QStringLiteral(" · not in force");
    limit.tint = limitNotInForce ? Palette::red() : Palette::blue();
    rows_[0]->setContent(limit);
    NavRow::Content actions = rows_[1]->content();
    actions.value =
        HomeStatus::sessionRuns(mode) ? std::optional<QString>(QStringLiteral("Running")) : std::nullopt;
    rows_[1]->setContent(actions);
    const auto daemon = helperRow(helper);
    if (daemon) rows_[4]->setContent(*daemon);
    rows_[4]->setVisible(daemon.has_value());
    // The divider goes with its row; left visible, it would draw a line under the last remaining
    // row.
    dividers_[3]->setVisible(daemon.has_value());
}

std::vector<const NavRow*> NavigationList::visibleRows() const {
    std::vector<const NavRow*> shown;
    for (const NavRow* row : rows_) {
        // isVisibleTo asks whether the row would show if the list did, so the answer is right even
        // before the list is on screen.
        if (row->isVisibleTo(this)) shown.push_back(row);
    }
    return shown;
}

int NavigationList::visibleDividers() const {
    int count = 0;
    // Gives 4 with the helper row on show and 3 without it.
    for (const QWidget* divider : dividers_) count += divider->isVisibleTo(this) ? 1 : 0;
    return count;
}

void NavigationList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Child widgets paint after their parent, so the card lies behind the rows and dividers.
    Surface::paintCard(painter, QRectF(rect()), 14, primaryColor(appearanceOf(*this)));
}

}  // namespace halvex
