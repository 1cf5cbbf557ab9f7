// The alerts: the approval and upgrade offers of the daemon, the move offer with its
// check box, and a failure whose outside text carries markup (shown as it is).
#include <QMessageBox>

#include "Examples/Screens/Pictures.h"
#include "Halvex/App/MoveOffer.h"
#include "HalvexUI/Views/AlertLook.h"
#include "Platform/Qt/QtAlertPresenter.h"

namespace halvex {

void alertScreens(Pictures& pictures) {
    struct Shot {
        QString name;
        Alert alert;
    };
    const Shot shots[] = {
        {QStringLiteral("alert-approval"),
         Alert{"Allow Halvex in the background",
               "Halvex's helper is turned off in System Settings, so macOS won't start it.\n\n"
               "In the window that opens, find \"com.halvex.helper\" under \"Allow in the Background\" and "
               "turn "
               "it on. Halvex will reconnect by itself.",
               {"Open System Settings", "Not Now"},
               ""}},
        {QStringLiteral("alert-move-offer"), Alert{MoveOffer::message,
                                                   MoveOffer::folderText,
                                                   {MoveOffer::moveButton, MoveOffer::laterButton},
                                                   MoveOffer::suppressBox}},
        {QStringLiteral("alert-move-failure-plain-text"),
         Alert{MoveOffer::failureMessage,
               "Could not copy /home/ann/<b>Downloads</b>/Halvex.app: <a href=\"file:///etc\">Permission</a> "
               "denied & more",
               {"OK"},
               ""}},
    };
    for (const auto& shot : shots) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            QtAlertPresenter alerts(alertLook());
            alerts.present(shot.alert, {});
            QMessageBox* box = alerts.openBoxes().front();
            // An alert takes the application's palette; the dark one is that of a dark desktop.
            if (appearance == Appearance::dark) box->setPalette(paletteFor(appearance));
            box->adjustSize();
            pictures.save(pictureOf(*box),
                          appearance == Appearance::dark ? shot.name + QStringLiteral("-dark") : shot.name);
        }
    }
}

}  // namespace halvex
