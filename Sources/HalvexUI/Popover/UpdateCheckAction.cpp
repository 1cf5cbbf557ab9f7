/*
 * Runs an update check and turns its result into the model's status or error message. The progress
 * text is set before the check starts, so even an immediate answer replaces it.
 */
#include "HalvexUI/Popover/UpdateCheckAction.h"

#include <memory>

#include "Halvex/Model/AppModel.h"

namespace halvex {

void checkForUpdates(AppModel& model) {
    model.statusMessage.set(std::string(UpdateCheckTexts::checking));
    // The model must already be owned by a shared_ptr, or shared_from_this throws. The weak
    // pointer keeps a pending check from prolonging the model's life.
    std::weak_ptr<AppModel> weak = model.shared_from_this();
    model.updater().check(true, [weak](const UpdateCheckResult& result) {
        const auto model = weak.lock();
        if (!model) return;
        switch (result.kind) {
            case UpdateCheckResult::Kind::available:
                model->statusMessage.set("Halvex " + (result.info ? result.info->version : std::string()) +
                                         " is available.");
                break;
            case UpdateCheckResult::Kind::failed:
                // Clears the progress text, which would otherwise stay beside the error.
                model->statusMessage.set(std::nullopt);
                model->errorMessage.set(result.message);
                break;
            case UpdateCheckResult::Kind::upToDate:
                model->statusMessage.set(std::string(UpdateCheckTexts::upToDate));
                break;
            case UpdateCheckResult::Kind::unavailable:
                model->statusMessage.set(std::nullopt);
                model->errorMessage.set(std::string(UpdateCheckTexts::unavailable));
                break;
        }
    });
}

}  // namespace halvex
