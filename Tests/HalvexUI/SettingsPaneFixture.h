#pragma once

#include <QAbstractButton>
#include <QTest>

#include "Halvex/Settings/AppSettings.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "PaneOnModel.h"

namespace halvex::test {

/// A settings pane on the real model over scripted hardware, in a window of the
/// detail column's width, counting every change of the model's settings.
class SettingsPaneFixture : public PaneOnModel {
protected:
    explicit SettingsPaneFixture(std::shared_ptr<DiagnosticsSource> diagnostics = nullptr)
        : PaneOnModel(std::move(diagnostics)) {
        window.setFixedWidth(640);
        settingsChanges_ = model().settings.subscribe([this](const AppSettings&) { ++settingsWrites; });
    }

    template <class Pane>
    Pane* open() {
        return host(new Pane(model()));
    }

    /// Clicks `button` as the user would, then lets the model and the pane follow.
    void click(QAbstractButton& button) {
        button.click();
        sync();
    }
    void click(ToggleRow& row) { click(row.toggle()); }
    /// Clicks the stepper's upper arrow (`direction` > 0) or its lower one.
    void step(StepperRow& row, int direction) {
        const Stepper& stepper = row.stepper();
        QTest::mouseClick(&row.stepper(), Qt::LeftButton, {},
                          (direction > 0 ? stepper.riseArea() : stepper.fallArea()).center());
        sync();
    }

    /// The settings as they were saved, a save still waiting for its interval written first.
    AppSettings saved() {
        model().flushSettings();
        return AppSettings::load(*defaults).value_or(AppSettings{});
    }

    int settingsWrites = 0;

private:
    Subscription settingsChanges_;
};

}  // namespace halvex::test
