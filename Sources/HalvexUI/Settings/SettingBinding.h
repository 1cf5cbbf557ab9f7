#pragma once

#include <functional>
#include <utility>

#include "Halvex/Model/AppModel.h"

namespace halvex {

/// A two-way binding of one value of the model: `get` reads it now, `set` writes a
/// new value through the model. Controls read through `get` when they refresh (which
/// never writes) and call `set` only for what the user did.
template <class T>
struct SettingBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

/// The binding whose getter applies `read` to `model` and whose setter applies
/// `write` to `model` with the new value. The model lives for the whole run.
template <class T>
SettingBinding<T> binding(AppModel& model, std::function<T(const AppModel&)> read,
                          std::function<void(AppModel&, T)> write) {
    AppModel* m = &model;
    return {[m, read = std::move(read)] { return read(*m); },
            [m, write = std::move(write)](T value) { write(*m, std::move(value)); }};
}

/// Stores a change of the settings into the model and saves them, for the fields
/// that have no setter of their own.
inline void storeSettings(AppModel& model, const std::function<void(AppSettings&)>& change) {
    AppSettings changed = model.settings.get();
    change(changed);
    model.settings.set(std::move(changed));
    model.saveSettings();
}

/// The binding of a settings field that is stored and saved as it is.
template <class T>
SettingBinding<T> settingsField(AppModel& model, T AppSettings::*field) {
    return binding<T>(
        model, [field](const AppModel& m) { return m.settings.get().*field; },
        [field](AppModel& m, T value) { storeSettings(m, [&](AppSettings& s) { s.*field = value; }); });
}

/// The binding of a field of the charge policy, written through `setter`.
template <class T>
SettingBinding<T> policyField(AppModel& model, T ChargePolicy::*field, void (AppModel::*setter)(T)) {
    return binding<T>(
        model, [field](const AppModel& m) { return m.settings.get().policy.*field; },
        [setter](AppModel& m, T value) { (m.*setter)(value); });
}

}  // namespace halvex
