#pragma once

#include <QWidget>

#include "Halvex/Settings/SettingsPane.h"
#include "Platform/Notifications/NotificationCenter.h"

class QListWidget;
class QStackedWidget;

namespace halvex {

class AppModel;

/// The settings window: a sidebar of the panes and the selected pane's page. It
/// follows the select-pane notification. Closing it only hides it.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 880;
    static constexpr int height = 640;
    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 560;

    SettingsWindow(AppModel& model, NotificationCenter& notifications, SettingsPane initial,
                   QWidget* parent = nullptr);

    SettingsPane selectedPane() const { return selected_; }
    void select(SettingsPane pane);
    /// The page of `pane`, where its controls go.
    QWidget* page(SettingsPane pane) const;

private:
    [[maybe_unused]] AppModel& model_;
    QListWidget* sidebar_;
    QStackedWidget* pages_;
    SettingsPane selected_;
    NotificationCenter::Observation selectObservation_;
};

}  // namespace halvex
