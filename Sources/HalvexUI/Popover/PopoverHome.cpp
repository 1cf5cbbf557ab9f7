/*
 * Assembles the home column of the popover and keeps it in step with the model. The constructor
 * builds the widgets once, stacks them in the order given by pieces() and binds refresh() to the
 * values that the model and the updater publish. User actions run the other way, as calls on the
 * model, the updater or the owner's callbacks, and a changed value then comes back through
 * refresh(). That method rewrites texts and visibility in place, and since hidden widgets take no
 * room in the layout, the column grows and shrinks with them.
 */
#include "HalvexUI/Popover/PopoverHome.h"

#include <QVBoxLayout>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/UpdateSigningKey.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Popover/BannerTexts.h"
#include "HalvexUI/Popover/HomeHero.h"
#include "HalvexUI/Popover/HomeStatus.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/StatsRow.h"
#include "HalvexUI/Popover/UpdateCheckAction.h"
#include "HalvexUI/Views/PowerFlowView.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/TopAppsWidget.h"

namespace halvex {

// The model is kept by reference and used by the button callbacks, so it must outlive this widget.
PopoverHome::PopoverHome(AppModel& model, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), model_(model), callbacks_(std::move(callbacks)) {
    // Makes a click handler for a fixed route. The handler looks up callbacks_.go when clicked,
    // and does nothing if the owner gave none.
    const auto go = [this](PopoverRoute route) {
        return [this, route] {
            if (callbacks_.go) callbacks_.go(route);
        };
    };
    // The callbacks below capture this reference by reference, which binds them to the updater
    // itself and not to the local name, so they stay valid after the constructor returns.
    auto& updater = model_.updater();
    titleBar_ = new HomeTitleBar({.openSettings = callbacks_.openSettings,
                                  .checkForUpdates = [this] { checkForUpdates(model_); },
                                  .quit = callbacks_.quit,
                                  .isChecking = [&updater] { return updater.isChecking.get(); },
                                  .canCheck = [] { return bundleHasUsableUpdateKey(); }});
    hero_ = new HomeHero;
    // Dismissing does not hide the banner directly: it clears the model's message, and the
    // subscription below leads to the refresh that hides it. The stale-update notice is dismissed
    // the same way, through its flag in the updater.
    errorBanner_ = new ErrorBanner([this] { model_.errorMessage.set(std::nullopt); });
    sessionBanner_ = new SessionBanner([this] { model_.stopActiveSession(); });
    powerFlow_ = new PowerFlowView;
    // The card wraps the power-flow view. Visibility is set on the card, so that its surface goes
    // away together with the content.
    powerFlowCard_ = new Surface(10, 14, powerFlow_);
    stats_ = new StatsRow(go(PopoverRoute::analytics));
    topApps_ = new TopAppsWidget(go(PopoverRoute::energy));
    topApps_->bindTo(model_.energy().monitor());
    updateBanner_ = new UpdateBanner([&updater] { updater.install(); });
    staleBanner_ = new StaleUpdatesBanner([this] { checkForUpdates(model_); },
                                          [&updater] { updater.staleNoticeDismissed.set(true); });
    navigation_ = new NavigationList(
        [this](PopoverRoute route) {
            if (callbacks_.go) callbacks_.go(route);
        },
        [this] { model_.performHelperAction(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Taking the widgets from pieces() keeps the order on screen the same as the order
    // visiblePieces() reports.
    for (const auto& [piece, widget] : pieces()) layout->addWidget(widget);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    const auto& m = model_;
    // A published value that refresh() reads has to be in this list, or a change to it alone would
    // leave the column out of date. The system health figures come through a callback instead, so
    // whoever updates them must call refresh().
    binding_ = ModelBinding::bind(
        this,
        {subscribeTo(m.snapshot), subscribeTo(m.engineState), subscribeTo(m.settings), subscribeTo(m.backend),
         subscribeTo(m.helperAvailable), subscribeTo(m.helperStatus), subscribeTo(m.errorMessage),
         subscribeTo(m.installingHelper), subscribeTo(m.helperNeedsApproval), subscribeTo(m.helperProbe),
         subscribeTo(m.helperFilesInstalled), subscribeTo(updater.available), subscribeTo(updater.phase),
         subscribeTo(updater.isChecking), subscribeTo(updater.lastCheck), subscribeTo(updater.lastFailure),
         subscribeTo(updater.staleNoticeDismissed)},
        [this] { refresh(); });
}

// The one place that sets the order of the column. A new piece has to be added here to enter the
// layout and to be reported by visiblePieces().
std::vector<std::pair<PopoverHome::Piece, QWidget*>> PopoverHome::pieces() const {
    return {{Piece::titleBar, titleBar_},
            {Piece::hero, hero_},
            {Piece::errorBanner, errorBanner_},
            {Piece::sessionBanner, sessionBanner_},
            {Piece::powerFlow, powerFlowCard_},
            {Piece::stats, stats_},
            {Piece::topApps, topApps_},
            {Piece::updateBanner, updateBanner_},
            {Piece::staleUpdatesBanner, staleBanner_},
            {Piece::navigation, navigation_}};
}

std::vector<PopoverHome::Piece> PopoverHome::visiblePieces() const {
    std::vector<Piece> shown;
    for (const auto& [piece, widget] : pieces()) {
        // Visibility is judged relative to this column, so the result is the same while the
        // popover is closed or a sub-pane covers home.
        if (widget->isVisibleTo(this)) shown.push_back(piece);
    }
    return shown;
}

void PopoverHome::refresh() {
    const BatterySnapshot& snapshot = model_.snapshot.get();
    const EngineState& engine = model_.engineState.get();
    const AppSettings& settings = model_.settings.get();
    const ChargePolicy& policy = settings.policy;

    // Worked out once and handed to the chip, the headline and the navigation list, so that they
    // cannot disagree within one refresh.
    const bool notInForce = model_.limitNotInForce();
    titleBar_->setChip(HomeStatus::chip(engine.mode, policy, notInForce));
    // The hero's number and the battery glyph share this percentage, which keeps the figure and
    // the fill level together. The glyph gets an upper limit only while the limit is enabled;
    // otherwise it receives no value.
    const int percent = model_.displayPercentage();
    hero_->setContent(
        {percent, HomeStatus::headline(engine, snapshot, policy, notInForce),
         HomeStatus::subline(snapshot, model_.minutesToTarget(), model_.chargeTarget()),
         BatteryGlyph::State{percent,
                             policy.limitEnabled ? std::optional<int>(policy.upperLimit) : std::nullopt,
                             snapshot.isCharging, engine.heatPaused}});
    powerFlowCard_->setVisible(settings.showPowerFlow);
    // A hidden card gets no snapshots. Turning it on publishes new settings, which runs this
    // method again and fills it with the current one. Without a helper status the adapter counts
    // as not cut.
    if (settings.showPowerFlow) {
        const auto& status = model_.helperStatus.get();
        powerFlow_->setSnapshot(snapshot, status ? status->adapterCut : false);
    }
    // Without a callback, or before it has figures, healthValue() gets no system value and has
    // only the snapshot to go by. The result feeds both arguments of setStats(), so they rest on
    // the same figure.
    const auto health =
        HomeStatus::healthValue(callbacks_.macOSHealth ? callbacks_.macOSHealth() : std::nullopt, snapshot);
    stats_->setStats(HomeStatus::stats(health, snapshot, policy), health);
    topApps_->setVisible(settings.showTopApps);
    navigation_->setState(policy, engine.mode, model_.helperState(), notInForce);
    refreshBanners();
}

// Each banner is filled before it is shown, so it does not appear with old text. One that is to be
// hidden is not filled, as its source value may be absent.
void PopoverHome::refreshBanners() {
    const auto& error = model_.errorMessage.get();
    if (error) errorBanner_->setMessage(QString::fromStdString(*error));
    errorBanner_->setVisible(error.has_value());

    const EngineState& engine = model_.engineState.get();
    const bool session = HomeStatus::sessionRuns(engine.mode);
    if (session) {
        // The end text is worked out against the clock's present time, so it is as fresh as the
        // last refresh.
        sessionBanner_->setState(
            QString::fromStdString(engine.mode.title()),
            BannerTexts::sessionEnds(engine.sessionDeadline, model_.services().clock->now()));
    }
    sessionBanner_->setVisible(session);

    auto& updater = model_.updater();
    // One value decides between the two lower banners, so at most one of them is on show. The
    // branches below dereference the available update and the last failure, so lowerBanner() may
    // pick a banner only when the value it needs is there.
    const auto lower =
        BannerTexts::lowerBanner(updater.available.get(), updater.automatic(), updater.lastFailure.get(),
                                 updater.staleNoticeDismissed.get());
    if (lower == BannerTexts::LowerBanner::update)
        updateBanner_->setState(*updater.available.get(), updater.phase.get());
    if (lower == BannerTexts::LowerBanner::staleUpdates) {
        staleBanner_->setState(BannerTexts::staleDetail(updater.lastCheck.get(), *updater.lastFailure.get(),
                                                        model_.services().clock->now()),
                               updater.isChecking.get());
    }
    updateBanner_->setVisible(lower == BannerTexts::LowerBanner::update);
    staleBanner_->setVisible(lower == BannerTexts::LowerBanner::staleUpdates);
}

}  // namespace halvex
