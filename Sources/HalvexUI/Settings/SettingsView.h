#pragma once

#include <QWidget>
#include <optional>

#include "Halvex/Settings/SettingsPane.h"
#include "Platform/Notifications/NotificationCenter.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QScrollArea;

namespace halvex {

class AppModel;

/// The settings window's content: a sidebar of the panes in three sections with
/// the brand and version at its foot, and a detail column that shows the selected
/// pane (Charge Limit while nothing is selected) under its header. Every change of
/// selection builds the pane anew, so a pane keeps no view state across a switch.
/// The selection follows sidebar clicks and the select-pane notification.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 560;
    static constexpr int sidebarMinimum = 190;
    static constexpr int sidebarIdeal = 205;
    static constexpr int sidebarMaximum = 240;

    SettingsView(AppModel& model, NotificationCenter& notifications, std::optional<SettingsPane> initial,
                 QWidget* parent = nullptr);

    /// The selection; none while the sidebar has nothing selected.
    std::optional<SettingsPane> pane() const { return pane_; }
    /// The pane the detail shows.
    SettingsPane shownPane() const { return pane_.value_or(SettingsPane::charging); }
    void select(std::optional<SettingsPane> pane);

    QListWidget& sidebar() const { return *sidebar_; }
    QWidget& sidebarColumn() const { return *sidebarColumn_; }
    /// The detail's title: the shown pane's title.
    QLabel& detailTitle() const { return *detailTitle_; }
    /// The shown pane's own view (below its header); null for a pane without one.
    QWidget* paneView() const { return paneView_; }
    QScrollArea& detailScroll() const { return *scroll_; }
    QLabel& versionLine() const { return *version_; }

    /// "Version 2.1 (57)": the bundle's short version ("0" when missing) and its
    /// build as a whole decimal number (0 when missing or not one).
    static QString versionText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSidebar();
    QWidget* makeDetail();
    void rebuildDetail();
    void syncSidebar();

    AppModel& model_;
    NotificationCenter& notifications_;
    std::optional<SettingsPane> pane_;
    std::optional<SettingsPane> built_;
    QWidget* sidebarColumn_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* detailTitle_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* paneView_ = nullptr;
    NotificationCenter::Observation selectObservation_;
};

/// The view of `pane` for the detail column; null for a pane that has none yet.
/// `notifications` carries what a pane posts to the application (the tour).
QWidget* makePaneView(SettingsPane pane, AppModel& model, NotificationCenter& notifications);

}  // namespace halvex
