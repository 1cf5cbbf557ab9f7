#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "Halvex/HelperSetup/HelperState.h"
#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexUI/Views/PillButton.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvex {

class AppModel;
class Footnote;
class FormSection;
class ProgressSpinner;
class SymbolView;
class ValueRow;

/// The helper: its state with the one action that fixes it, reinstall and removal,
/// the state the helper reports, the SMC keys the application read, and the means
/// to ask for support (diagnostics, the Terminal command, the helper's log).
class HelperPane final : public QWidget {
    Q_OBJECT

public:
    explicit HelperPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    QLabel& stateTitle() const { return *title_; }
    QLabel& stateSubtitle() const { return *subtitle_; }
    /// The state's symbol now shown: "checkmark.seal.fill", "exclamationmark.triangle" or "seal".
    QString stateSymbol() const;
    QPushButton& actionButton() const { return *action_; }
    QPushButton& removeButton() const { return *remove_; }
    ProgressSpinner& spinner() const { return *spinner_; }
    Footnote& statusNote() const { return *statusNote_; }
    QWidget& supportBlock() const { return *support_; }
    QPushButton& copyCommand() const { return *copyCommand_; }
    FormSection& statusSection() const { return *statusSection_; }
    ValueRow& adapterCut() const { return *adapterCut_; }
    ValueRow& sleepDisabled() const { return *sleepDisabled_; }
    ValueRow& nativeLimit() const { return *nativeLimit_; }
    /// The SMC section's key rows, in the model's order.
    QWidget& keyRows() const { return *keyRows_; }
    QPushButton& showLog() const { return *showLog_; }

    static QString title(HelperState::Kind kind);

private:
    FormSection* stateSection();
    FormSection* smcSection();
    void rebuildKeyRows();

    AppModel& model_;
    std::array<SymbolView*, 3> symbols_{};
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    PillButton* action_ = nullptr;
    QPushButton* remove_ = nullptr;
    Footnote* statusNote_ = nullptr;
    QWidget* support_ = nullptr;
    QPushButton* copyCommand_ = nullptr;
    FormSection* statusSection_ = nullptr;
    ValueRow* adapterCut_ = nullptr;
    ValueRow* sleepDisabled_ = nullptr;
    ValueRow* nativeLimit_ = nullptr;
    QWidget* keyRows_ = nullptr;
    QVBoxLayout* keyLayout_ = nullptr;
    QPushButton* showLog_ = nullptr;
    std::vector<SMCKeyReport> shownReports_;
};

}  // namespace halvex
