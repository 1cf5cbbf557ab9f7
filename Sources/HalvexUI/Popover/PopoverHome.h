#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Halvex/MenuBar/PopoverRoute.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"

namespace halvex {

class AppModel;
class ErrorBanner;
class HomeHero;
class HomeTitleBar;
class ModelBinding;
class NavigationList;
class PowerFlowView;
class SessionBanner;
class StaleUpdatesBanner;
class StatsRow;
class TopAppsWidget;
class UpdateBanner;

/// The dashboard's home screen: title bar, battery hero, the banners that apply,
/// the optional power-flow and top-apps cards, the battery figures and the
/// navigation list. Every piece is built once and updated in place whenever the
/// model or the updater publishes.
class PopoverHome final : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(PopoverRoute)> go;
        std::function<void()> openSettings;
        std::function<void()> quit;
        /// The system's health figures as the dashboard last read them.
        std::function<std::optional<MacOSHealthInfo>()> macOSHealth;
    };

    /// The pieces of the column, top to bottom.
    enum class Piece {
        titleBar,
        hero,
        errorBanner,
        sessionBanner,
        powerFlow,
        stats,
        topApps,
        updateBanner,
        staleUpdatesBanner,
        navigation
    };

    PopoverHome(AppModel& model, Callbacks callbacks, QWidget* parent = nullptr);

    /// Reads the model and updates every piece now.
    void refresh();
    /// The pieces on show, in order.
    std::vector<Piece> visiblePieces() const;

    HomeTitleBar& titleBar() { return *titleBar_; }
    HomeHero& hero() { return *hero_; }
    ErrorBanner& errorBanner() { return *errorBanner_; }
    SessionBanner& sessionBanner() { return *sessionBanner_; }
    StatsRow& stats() { return *stats_; }
    TopAppsWidget& topApps() { return *topApps_; }
    UpdateBanner& updateBanner() { return *updateBanner_; }
    StaleUpdatesBanner& staleUpdatesBanner() { return *staleBanner_; }
    NavigationList& navigation() { return *navigation_; }

private:
    void refreshBanners();
    std::vector<std::pair<Piece, QWidget*>> pieces() const;

    AppModel& model_;
    Callbacks callbacks_;
    HomeTitleBar* titleBar_;
    HomeHero* hero_;
    ErrorBanner* errorBanner_;
    SessionBanner* sessionBanner_;
    QWidget* powerFlowCard_;
    PowerFlowView* powerFlow_;
    StatsRow* stats_;
    TopAppsWidget* topApps_;
    UpdateBanner* updateBanner_;
    StaleUpdatesBanner* staleBanner_;
    NavigationList* navigation_;
    ModelBinding* binding_ = nullptr;
};

}  // namespace halvex
