#pragma once

#include <QWidget>
#include <functional>

#include "HalvexUI/Popover/TextLine.h"

class QLabel;
class QPushButton;
class QTimer;

namespace halvex {

struct UpdateSummary;

class AppModel;
class AutomaticUpdates;
class Footnote;
class NotificationCenter;
class ProgressSpinner;
class ToggleRow;

/// The application's name and version with the tour, the state of updates with
/// the automatic-check switch and the one update action, the automation URLs and
/// the safety notes. It keeps no state: it shows what the model and the updater
/// publish, and rebuilds its update summary on every minute so relative times stay true.
class AboutPane final : public QWidget {
    Q_OBJECT

public:
    /// The addresses other programs can open to drive the application.
    static constexpr const char* automationURLs[] = {
        "halvex://limit/80",  "halvex://fullcharge", "halvex://discharge?target=60",
        "halvex://calibrate", "halvex://stop",       "halvex://info"};

    /// `hasSigningKey` tells whether this build can verify a download.
    AboutPane(AppModel& model, AutomaticUpdates& updater, NotificationCenter& notifications,
              std::function<bool()> hasSigningKey, QWidget* parent = nullptr);

    void refresh();

    QLabel& version() const { return *version_; }
    QPushButton& tourButton() const { return *tour_; }
    ToggleRow& automaticChecks() const { return *automatic_; }
    ProgressSpinner& spinner() const { return *spinner_; }
    QLabel& headline() const { return *headline_; }
    QWidget& warning() const { return *warning_; }
    QLabel& warningText() const { return *warningText_; }
    QLabel& notes() const { return *notes_; }
    Footnote& footnote() const { return *footnote_; }
    QPushButton& updateButton() const { return *button_; }
    /// The time to the next whole minute, when the summary is rebuilt.
    QTimer& minuteTimer() const { return *minute_; }

private:
    QWidget* identitySection(NotificationCenter& notifications);
    QWidget* updatesSection();
    QWidget* summaryRow();
    void planMinute();
    /// Tells a reader what `summary` says: the result of the check asked for here.
    void announceSummary(const UpdateSummary& summary);

    AppModel& model_;
    AutomaticUpdates& updater_;
    std::function<bool()> hasSigningKey_;
    QLabel* version_ = nullptr;
    QPushButton* tour_ = nullptr;
    ToggleRow* automatic_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    TextLine* headline_ = nullptr;
    QWidget* warning_ = nullptr;
    QLabel* warningText_ = nullptr;
    TextLine* notes_ = nullptr;
    Footnote* footnote_ = nullptr;
    QPushButton* button_ = nullptr;
    /// A check was asked for here and its result is still to be told.
    bool checkAsked_ = false;
    QTimer* minute_ = nullptr;
};

}  // namespace halvex
