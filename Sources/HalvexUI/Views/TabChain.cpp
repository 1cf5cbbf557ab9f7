#include "HalvexUI/Views/TabChain.h"

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <utility>

namespace halvex::TabChain {
namespace {

constexpr const char* property = "halvexTabChainFollowsLayout";
constexpr const char* openerProperty = "halvexTabChainOpener";

struct Placed {
    QWidget* widget;
    QRect box;  // in the view's coordinates, as laid out
};

/// Two controls stand on one row when each reaches past the other's middle: a preset
/// beside a preset does, a sidebar beside the pane's first row does not.
bool sameRow(const QRect& a, const QRect& b) {
    return b.top() < a.center().y() && a.top() < b.center().y() && b.bottom() > a.center().y() &&
           a.bottom() > b.center().y();
}

/// Where `widget` stands in `view` as laid out: a scroll area's content counts from its
/// viewport's top, however far it is scrolled, so that a control scrolled out of sight keeps
/// its place in the order (above the pane it is in, not above the sidebar beside it).
QPoint placeIn(const QWidget& view, const QWidget& widget) {
    QPoint at;
    for (const QWidget* w = &widget; w != nullptr && w != &view; w = w->parentWidget()) {
        const QWidget* viewport = w->parentWidget();
        const auto* scroll =
            viewport != nullptr ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (scroll != nullptr && scroll->widget() == w) continue;
        at += w->pos();
    }
    return at;
}

/// The opener of the disclosed panel that holds `widget` below `view`, or null. Only compared,
/// never followed: the panel and its opener go together.
const QObject* openerOf(const QWidget& view, const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr && at != &view; at = at->parentWidget()) {
        if (const auto* opener = at->property(openerProperty).value<QObject*>()) return opener;
    }
    return nullptr;
}

/// `ordered` with each disclosed panel's stops moved to right after their opener's.
std::vector<QWidget*> disclosedAfterOpeners(QWidget& view, const std::vector<QWidget*>& ordered) {
    std::vector<std::pair<const QObject*, QWidget*>> disclosed;
    std::vector<QWidget*> rest;
    for (QWidget* stop : ordered) {
        const QObject* opener = openerOf(view, stop);
        const bool openerIsStop =
            opener != nullptr && std::find(ordered.begin(), ordered.end(), opener) != ordered.end();
        if (openerIsStop) {
            disclosed.emplace_back(opener, stop);
        } else {
            rest.push_back(stop);
        }
    }
    if (disclosed.empty()) return ordered;
    std::vector<QWidget*> result;
    result.reserve(ordered.size());
    for (QWidget* stop : rest) {
        result.push_back(stop);
        for (const auto& [opener, inside] : disclosed)
            if (opener == stop) result.push_back(inside);
    }
    return result;
}

}  // namespace

void followOpener(QWidget& disclosed, QWidget& opener) {
    disclosed.setProperty(openerProperty, QVariant::fromValue(static_cast<QObject*>(&opener)));
}

void followLayout(QWidget& view) {
    view.setProperty(property, true);
}

QWidget* scopeOf(QWidget* widget) {
    for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (at->property(property).toBool()) return at;
        if (at->isWindow()) break;
    }
    // A window with no focus yet: the first Tab enters its view.
    if (widget != nullptr && widget->isWindow()) {
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (child->property(property).toBool() && child->window() == widget) return child;
    }
    return nullptr;
}

std::vector<QWidget*> stops(QWidget& view) {
    std::vector<Placed> placed;
    for (QWidget* child : view.findChildren<QWidget*>()) {
        if (child->window() != view.window() || !child->isVisible() || !child->isEnabled()) continue;
        if ((child->focusPolicy() & Qt::TabFocus) == 0 || child->focusProxy() != nullptr) continue;
        placed.push_back({child, QRect(placeIn(view, *child), child->size())});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.box.top() < b.box.top(); });
    // Rows from the top; each row is read from the leading edge.
    const bool rightToLeft = view.isRightToLeft();
    std::vector<QWidget*> ordered;
    ordered.reserve(placed.size());
    for (std::size_t first = 0; first < placed.size();) {
        std::size_t end = first + 1;
        while (end < placed.size() && sameRow(placed[first].box, placed[end].box)) ++end;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(first),
                         placed.begin() + static_cast<std::ptrdiff_t>(end),
                         [rightToLeft](const Placed& a, const Placed& b) {
                             return rightToLeft ? a.box.right() > b.box.right() : a.box.left() < b.box.left();
                         });
        for (std::size_t i = first; i < end; ++i) ordered.push_back(placed[i].widget);
        first = end;
    }
    return disclosedAfterOpeners(view, ordered);
}

bool move(QWidget& view, QWidget* from, bool forward) {
    const auto chain = stops(view);
    if (chain.empty()) return false;
    const auto at = std::find(chain.begin(), chain.end(), from);
    QWidget* target = nullptr;
    if (at == chain.end()) {
        target = forward ? chain.front() : chain.back();
    } else if (forward) {
        target = std::next(at) == chain.end() ? chain.front() : *std::next(at);
    } else {
        target = at == chain.begin() ? chain.back() : *std::prev(at);
    }
    // A control scrolled out of sight is brought into it, as Qt's own Tab does.
    for (QWidget* above = target->parentWidget(); above != nullptr && above != &view;
         above = above->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(above)) scroll->ensureWidgetVisible(target);
    }
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace halvex::TabChain
