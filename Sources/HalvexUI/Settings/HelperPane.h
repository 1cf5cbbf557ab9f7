#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "Halvex/HelperSetup/HelperState.h"
#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexUI/Views/PillButton.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvex {

class AppModel;
class ActionStatus;
class FormSection;
class ProgressSpinner;
class SymbolView;
class ValueRow;

/// The helper: its state with the one action that fixes it, reinstall and removal,
/// the state the helper reports, the SMC keys the application read, and the means
/// to ask for support (diagnostics, the Terminal command, the helper's log). What an
/// action led to is told beside the row of the control that caused it, in a place kept
/// free for it, so that nothing on the pane moves.
class HelperPane final : public QWidget {
    Q_OBJECT

public:
    explicit HelperPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    QLabel& stateTitle() const { return *title_; }
    QLabel& stateSubtitle() const { return *subtitle_; }
    /// Says why there is no install, reinstall or removal while the model refuses them.
    QLabel& moveNote() const { return *moveNote_; }
    /// The state's symbol now shown: "checkmark.seal.fill", "exclamationmark.triangle" or "seal".
    QString stateSymbol() const;
    QPushButton& actionButton() const { return *action_; }
    QPushButton& removeButton() const { return *remove_; }
    ProgressSpinner& spinner() const { return *spinner_; }
    /// The outcome of the state row's actions, and of the model's news that no action
    /// here caused.
    ActionStatus& statusNote() const { return *stateStatus_; }
    /// The outcome of the support block's buttons.
    ActionStatus& supportStatus() const { return *supportStatus_; }
    /// The outcome of the SMC section's buttons ("Show helper log" among them).
    ActionStatus& diagnosticsStatus() const { return *diagnosticsStatus_; }
    QWidget& supportBlock() const { return *support_; }
    QPushButton& copyCommand() const { return *copyCommand_; }
    FormSection& statusSection() const { return *statusSection_; }
    ValueRow& adapterCut() const { return *adapterCut_; }
    ValueRow& sleepDisabled() const { return *sleepDisabled_; }
    ValueRow& nativeLimit() const { return *nativeLimit_; }
    /// The SMC section's key rows, in the model's order.
    QWidget& keyRows() const { return *keyRows_; }
    QPushButton& showLog() const { return *showLog_; }
    QPushButton& refreshButton() const { return *refresh_; }
    QPushButton& copyDiagnosticsButton() const { return *copyDiagnostics_; }
    QPushButton& copyReportButton() const { return *copyReport_; }

    /// Opens a file with the desktop's application for it; false when nothing opened it.
    using FileOpener = std::function<bool(const QString& path)>;
    /// Replaces the desktop's opener (the default) for "Show helper log".
    void setLogOpener(FileOpener opener) { openLog_ = std::move(opener); }

    static QString title(HelperState::Kind kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The rows whose actions tell their outcome in a place of their own.
    enum class Place { state, support, diagnostics };

    FormSection* stateSection();
    FormSection* smcSection();
    void rebuildKeyRows();
    /// Called before an action whose outcome the model reports in `statusMessage`.
    void actionFrom(Place place);
    void showHelperLog();
    void showStatuses();

    AppModel& model_;
    std::array<SymbolView*, 3> symbols_{};
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* moveNote_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    PillButton* action_ = nullptr;
    QPushButton* remove_ = nullptr;
    ActionStatus* stateStatus_ = nullptr;
    QWidget* support_ = nullptr;
    QPushButton* copyDiagnostics_ = nullptr;
    QPushButton* copyCommand_ = nullptr;
    ActionStatus* supportStatus_ = nullptr;
    FormSection* statusSection_ = nullptr;
    ValueRow* adapterCut_ = nullptr;
    ValueRow* sleepDisabled_ = nullptr;
    ValueRow* nativeLimit_ = nullptr;
    QWidget* keyRows_ = nullptr;
    QVBoxLayout* keyLayout_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* copyReport_ = nullptr;
    QPushButton* showLog_ = nullptr;
    ActionStatus* diagnosticsStatus_ = nullptr;
    std::vector<SMCKeyReport> shownReports_;
    /// Where the model's status message is told: beside the last action here that
    /// reports through it, else in the state row.
    Place messagePlace_ = Place::state;
    /// What "Show helper log" led to, until another action here.
    QString logStatus_;
    FileOpener openLog_;
};

}  // namespace halvex
