/*
 * Puts the move offer to the user in a modal message box and returns the choice. ask() builds its
 * box directly, while activation and the failure alert each go through a short-lived
 * QtAlertPresenter.
 */
#include "HalvexUI/App/QtMoveOfferPrompt.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "Platform/Qt/QtAlertPresenter.h"

namespace halvex {

void QtMoveOfferPrompt::activate() {
    QtAlertPresenter().activateApplication();
}

MoveOfferPrompt::Answer QtMoveOfferPrompt::ask(const std::string& message, const std::string& informativeText,
                                               bool showSuppression) {
    QMessageBox box;
    // Keeps characters such as < and & in the texts from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(message));
    box.setInformativeText(QString::fromStdString(informativeText));
    QPushButton* move = box.addButton(QStringLiteral("Move to Applications"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setDefaultButton(move);
    QCheckBox* suppress = nullptr;
    if (showSuppression) {
        suppress = new QCheckBox(QStringLiteral("Don't ask again"));
        box.setCheckBox(suppress);
    }
    box.exec();
    // Closing the box or pressing Escape counts as not moving. The check box is read whichever
    // button was pressed.
    return Answer{box.clickedButton() == move, suppress && suppress->isChecked()};
}

void QtMoveOfferPrompt::showFailure(const std::string& message, const std::string& informativeText) {
    QtAlertPresenter().runModal(Alert{message, informativeText, {"OK"}});
}

}  // namespace halvex
