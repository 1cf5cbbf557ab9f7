#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "EventLoopWait.h"
#include "Halvex/Diagnostics/DiagnosticsSource.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {

/// The real model on scripted hardware (charging controlled through the firmware
/// band, the daemon present, the battery at 65 % on the adapter) with a window of
/// the dashboard's inner width for a screen bound to it.
class PaneOnModel : public AppModelFixture {
protected:
    /// `diagnostics`, when given, is what the model's diagnostics read of the machine.
    explicit PaneOnModel(std::shared_ptr<DiagnosticsSource> diagnostics = nullptr)
        : diagnostics_(std::move(diagnostics)) {
        window.setPalette(paletteFor(Appearance::light));
        window.setFixedWidth(296);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        model().start();
        settle();
        setBattery(65);
    }

    /// Puts `screen` in the window, shows it and lets it take the model's state.
    template <class Screen>
    Screen* host(Screen* screen) {
        window.layout()->addWidget(screen);
        window.show();
        window.adjustSize();
        sync();
        return screen;
    }

    /// Runs the model's queues, then delivers the screen's pending updates.
    void sync() {
        settle();
        processPostedEvents();
    }

    /// The battery's level from now on, as the model and the engine read it, published at once.
    void setBattery(int percentage) {
        hardware->engineSide.setReadingPercentage(percentage);
        publishReading(reading(percentage, true, true));
        tickOnce();
    }

    /// Changes what the scripted hardware reports and lets one tick publish it.
    void scriptHardware(ChargeBackendKind backend, bool helperAvailable) {
        hardware->engineSide.setBackend(backend);
        hardware->engineSide.setHelperAvailable(helperAvailable);
        tickOnce();
    }

    QWidget window;

private:
    void adjustServices(AppModel::Services& services) override {
        if (diagnostics_) services.diagnosticsSource = diagnostics_;
    }

    std::shared_ptr<DiagnosticsSource> diagnostics_;
};

}  // namespace halvex::test
