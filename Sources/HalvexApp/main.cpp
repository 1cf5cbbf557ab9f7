// Halvex: the battery-care application in the tray. One copy runs per user: a later
// launch hands its links ("halvex://limit/70") to the running copy and exits 0.
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/App/SingleInstance.h"
#include "Halvex/App/SingleInstanceMessage.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/HalvexStyle.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Platform/Qt/DisplayConnection.h"
#include "Platform/Qt/QtMainQueue.h"

// Returns 0 after handing over to a running copy, 1 when the claim or the launch fails, and
// otherwise the event loop's status.
int main(int argc, char** argv) {
    // Before any thread starts, so every thread inherits the mask and SIGTERM
    // reaches the application only through its signal source.
    halvex::SignalMask::block({SIGTERM});

    halvex::DisplayConnection::prepare();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvex"));
    // A tray application has to go on running with all its windows closed.
    QApplication::setQuitOnLastWindowClosed(false);
    halvex::HalvexStyle::install();
    std::vector<std::string> urls;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) urls.push_back(arguments[i].toStdString());

    auto mainQueue = std::make_shared<halvex::QtMainQueue>();
    // Stays null except while the application runs. The claim's callback is registered before the
    // delegate exists, and instance is destroyed after it, so the callback tests this pointer
    // first.
    halvex::AppDelegate* delegate = nullptr;
    std::unique_ptr<halvex::SingleInstance> instance;
    try {
        auto [outcome, claimed] = halvex::SingleInstance::claim(
            halvex::singleInstanceSocketPath(), urls, mainQueue, [&delegate](std::vector<std::string> later) {
                if (!delegate) return;
                // A later launch without links is a plain request to show the application again.
                if (later.empty()) {
                    delegate->reopen();
                } else {
                    delegate->open(later);
                }
            });
        if (outcome == halvex::SingleInstance::Outcome::handedOver) return 0;
        instance = std::move(claimed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Halvex: cannot check for a running copy: %s\n", error.what());
        return 1;
    }

    halvex::AppDelegate::Options options;
    options.trayAvailable = halvex::StatusItemController::systemTrayAvailable();
    halvex::AppDelegate appDelegate(mainQueue, options);
    delegate = &appDelegate;
    int failed = 0;
    // Fires once the event loop is running; QApplication::quit() on a failed launch would have no
    // effect before exec().
    QTimer::singleShot(0, &app, [&] {
        appDelegate.didFinishLaunching([&](bool launched) {
            if (launched) {
                // This copy's own links wait until the launch has succeeded.
                appDelegate.open(urls);
            } else if (appDelegate.failure()) {
                std::fprintf(stderr, "Halvex: %s\n", appDelegate.failure()->c_str());
                failed = 1;
                QApplication::quit();
            }
        });
    });
    QObject::connect(&app, &QApplication::aboutToQuit, [&] { appDelegate.willTerminate(); });
    const int status = app.exec();
    delegate = nullptr;
    // quit() makes exec() return 0, so the flag is what carries a failed launch into the exit
    // status.
    return failed ? failed : status;
}
