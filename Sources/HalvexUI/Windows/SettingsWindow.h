#pragma once

#include <QWidget>
#include <optional>

#include "Halvex/Settings/SettingsPane.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {

class AppModel;
class SettingsView;

/// The settings window: "Halvex Settings", hosting the settings view. It is kept
/// when closed, so the selection lasts for the run.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 880;
    static constexpr int height = 640;

    SettingsWindow(AppModel& model, NotificationCenter& notifications, SettingsPane initial,
                   QWidget* parent = nullptr);

    /// The selection; none while nothing is selected in the sidebar.
    std::optional<SettingsPane> selectedPane() const;
    void select(SettingsPane pane);
    SettingsView& view() const { return *view_; }

private:
    SettingsView* view_;
};

}  // namespace halvex
