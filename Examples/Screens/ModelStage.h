#pragma once

#include <memory>
#include <optional>

#include "Halvex/Model/AppModel.h"
#include "HalvexCore/Engine/EngineState.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/ScriptedUpdater.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex {

/// The application model over scripted services, frozen at one moment, for the pictures.
class ModelStage final : public test::AppModelFixture {
public:
    void TestBody() override {}
    void adjustServices(AppModel::Services& services) override { services.updater = updater; }

    AppModel& appModel() { return model(); }
    test::FakeProcessLimits& limits() { return *throttler; }
    void drain() { settle(); }
    Date now() const { return clock->now(); }
    std::shared_ptr<DispatchQueue> queue() const { return mainQueue; }
    /// The backend and the helper as the scripted hardware reports them, published by one tick.
    void script(ChargeBackendKind backend, bool helperAvailable) {
        hardware->engineSide.setBackend(backend);
        hardware->engineSide.setHelperAvailable(helperAvailable);
        hardware->setFilesInstalled(helperAvailable);
        tickOnce();
    }
    /// Whether the helper's files are on disk, published by one tick.
    void stageFiles(bool installed) {
        hardware->setFilesInstalled(installed);
        tickOnce();
    }
    /// The status the helper reports from now on, published by one tick.
    void stageStatus(std::optional<HelperStatus> status) {
        hardware->engineSide.setHelperStatus(std::move(status));
        tickOnce();
    }
    /// Puts the bundle, while the stage lives, in a folder every user may change: the
    /// install is refused there.
    void holdBundleInAnOpenFolder() { bundle.emplace(true, 0777); }
    /// Changes the settings and saves them.
    void change(const std::function<void(AppSettings&)>& edit) { changeSettings(edit); }

    /// SMC key reports to show once the window has gathered its own.
    std::optional<std::vector<SMCKeyReport>> reports;
    std::shared_ptr<test::ScriptedUpdater> updater = std::make_shared<test::ScriptedUpdater>();
    std::optional<test::InstallerScriptBundle> bundle;
};

using test::setEngine;

}  // namespace halvex
