#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace halvex {

class AppModel;
class TourButton;

/// The helper step's error panel: the message with a warning sign, what to do when
/// stuck, and the buttons to copy the diagnostics or the manual install command, on
/// a faint orange panel.
class ErrorBox final : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBox(AppModel& model, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    /// Enables "Copy Terminal Command" exactly when the model's last folder check found a
    /// command to copy.
    void refresh();

    QAbstractButton& copyDiagnosticsButton() const;
    QAbstractButton& copyCommandButton() const;

    static constexpr char stuckText[] =
        "Still stuck? Copy the diagnostics and email them to support, or install from Terminal: copy the "
        "command, paste it into Terminal and enter your password.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    QLabel* message_;
    QAbstractButton* copyDiagnostics_;
    QAbstractButton* copyCommand_;
};

}  // namespace halvex
