#pragma once

#include <QString>
#include <QWidget>

#include "Halvex/HelperSetup/HelperState.h"

class QLabel;
class QPushButton;

namespace halvex {

class AppModel;
class ProgressSpinner;

/// Says why a pane needs the helper and offers the one fix for its state:
/// "Repair…", "Install Helper…", "Open System Settings…" or "Update Helper…",
/// a spinner while it starts or installs, nothing once it is connected; in place of an
/// install the model refuses, the model's reason.
class HelperRequiredRow final : public QWidget {
    Q_OBJECT

public:
    HelperRequiredRow(AppModel& model, const QString& text, QWidget* parent = nullptr);

    /// Follows the model's helper state.
    void refresh();

    QLabel& text() const { return *text_; }
    /// Why there is no install, while the model refuses it.
    QLabel& refusal() const { return *refusal_; }
    QPushButton& button() const { return *button_; }
    ProgressSpinner& spinner() const { return *spinner_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
    QLabel* text_;
    QLabel* refusal_;
    QPushButton* button_;
    ProgressSpinner* spinner_;
};

/// The title of the model's one fix for a helper in state `kind`: "Repair…",
/// "Install Helper…", "Open System Settings…" or "Update Helper…"; empty when
/// there is nothing to fix or to wait for.
QString helperFixTitle(HelperState::Kind kind);

}  // namespace halvex
