#pragma once

#include <QPointer>
#include <vector>

#include "Platform/Desktop/AlertPresenter.h"

class QMessageBox;

namespace halvex {

/// Alerts as application-modal message boxes that do not run an event loop of their
/// own. Every label, button and check box shows its text as plain text, links inert.
/// Boxes still open when the presenter goes are closed without an answer.
class QtAlertPresenter final : public AlertPresenter {
public:
    QtAlertPresenter() = default;
    ~QtAlertPresenter() override;
    QtAlertPresenter(const QtAlertPresenter&) = delete;
    QtAlertPresenter& operator=(const QtAlertPresenter&) = delete;

    void activateApplication() override;
    void present(const Alert& alert, Completion completion) override;

    /// The boxes shown and not yet answered, oldest first.
    std::vector<QMessageBox*> openBoxes() const;

private:
    std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace halvex
