#pragma once

#include <QWidget>
#include <functional>

#include "HalvexUI/Onboarding/SetupChecklist.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QShortcut;

namespace halvex {

class AppModel;
class CheckLine;
class ErrorBox;
class ProgressSpinner;
class SetupStep;
class TourButton;

/// The setup checklist: install the helper (or skip it where the native limit
/// suffices), allow it in the background when macOS asks, and check that a battery
/// and a way to control charging were found. Everything shown is derived from the
/// model on each change; the only state kept here is whether the helper was skipped.
/// Return presses "Done" while it is shown, as a shortcut of the window; Escape, which
/// presses "Finish Later" while that is shown, is the window's (see `cancel`).
class SetupView final : public QWidget {
    Q_OBJECT

public:
    /// `onShowTour` may be empty: there is then no "Back to Tour".
    SetupView(AppModel& model, std::function<void()> onShowTour, std::function<void()> onFinish,
              QWidget* parent = nullptr);

    bool helperSkipped() const { return helperSkipped_; }
    /// What is shown now.
    const SetupChecklist& checklist() const { return checklist_; }

    // The parts, for tests and pictures.
    SetupStep& helperStep() const { return *helperStep_; }
    SetupStep& approvalStep() const { return *approvalStep_; }
    SetupStep& verifyStep() const { return *verifyStep_; }
    QAbstractButton& actionButton() const;
    QAbstractButton& skipButton() const;
    QAbstractButton& approvalButton() const;
    QAbstractButton& closeButton() const;
    QAbstractButton* backToTourButton() const;
    ErrorBox& errorBox() const { return *errorBox_; }
    QLabel& footerStatus() const { return *status_; }
    QLabel& refusalLine() const { return *refusalLine_; }

    /// "Done" when every check passed (calls `onFinish`), else "Finish Later" (closes
    /// this view's own window), judged at the moment of the click.
    void pressClosingButton();
    /// Escape: "Finish Later" while it is the closing button; nothing while "Done" is.
    void cancel();
    /// Takes the model's state now (the binding does it after every change).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* header();
    QWidget* steps();
    QWidget* footer();
    void buildHelperStep();
    void buildApprovalStep();
    void buildVerifyStep();

    AppModel& model_;
    std::function<void()> onShowTour_;
    std::function<void()> onFinish_;
    bool helperSkipped_ = false;
    SetupChecklist checklist_;

    SetupStep* helperStep_ = nullptr;
    QLabel* helperLine_ = nullptr;
    QLabel* refusalLine_ = nullptr;
    QWidget* progressRow_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    TourButton* action_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QLabel* skippedLine_ = nullptr;
    ErrorBox* errorBox_ = nullptr;
    SetupStep* approvalStep_ = nullptr;
    TourButton* approve_ = nullptr;
    SetupStep* verifyStep_ = nullptr;
    CheckLine* checks_[3] = {};
    QLabel* problemLine_ = nullptr;
    QLabel* readyLine_ = nullptr;
    QAbstractButton* backToTour_ = nullptr;
    QLabel* status_ = nullptr;
    TourButton* close_ = nullptr;
    QShortcut* doneKey_ = nullptr;
};

}  // namespace halvex
