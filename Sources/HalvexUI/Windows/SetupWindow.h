#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace halvex {

class AppModel;

/// The first-run window: the welcome tour, then the setup checklist. When the tour
/// is done it records that it was seen and goes on to the checklist, or finishes
/// when setup was already completed; the checklist finishes when the user is done.
class SetupWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 640;
    static constexpr int height = 600;

    SetupWindow(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                bool showingTour, QWidget* parent = nullptr);

    bool showingTour() const { return showingTour_; }
    /// Ends the tour (its last page's button).
    void finishTour();
    /// Ends the checklist (its Done button).
    void finishChecklist();

private:
    void showPage();

    AppModel& model_;
    std::function<void()> onFinish_;
    /// Kept for the window's close control; the pages never call it.
    std::function<void()> onClose_;
    bool showingTour_;
    QLabel* heading_;
    QPushButton* button_;
};

}  // namespace halvex
