/*
 * Forwards the model's history calls to a shared store, so every holder of that store works on the
 * same object.
 */
#pragma once

#include <memory>

#include "Halvex/History/HistoryStore.h"
#include "Halvex/Model/ModelServices.h"

namespace halvex {

/// The model's battery history on the application's history store.
class StoredBatteryHistory final : public BatteryHistory {
public:
    // `store` must not be null: `record` and `save` dereference it without a check.
    explicit StoredBatteryHistory(std::shared_ptr<HistoryStore> store) : store_(std::move(store)) {}

    void record(const BatterySnapshot& snapshot) override { store_->record(snapshot); }
    void save() override { store_->save(); }
    std::shared_ptr<HistoryStore> store() const override { return store_; }

private:
    std::shared_ptr<HistoryStore> store_;
};

}  // namespace halvex
