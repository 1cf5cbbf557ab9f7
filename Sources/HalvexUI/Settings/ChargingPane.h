#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace halvex {

class AppModel;
class Footnote;
class LimitSlider;
class PresetBar;
class StepperRow;
class ToggleRow;
class ValueRow;
struct MCLStatus;
enum class ChargeBackendKind;

/// The charge limit with its slider and presets, drift with its lower bound, the
/// full charge's hold, and the control path with its two actions.
class ChargingPane final : public QWidget {
    Q_OBJECT

public:
    explicit ChargingPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    ToggleRow& limitToggle() const { return *limit_; }
    QLabel& limitValue() const { return *value_; }
    LimitSlider& slider() const { return *slider_; }
    PresetBar& presets() const { return *presets_; }
    Footnote& limitFooter() const { return *limitFooter_; }
    ToggleRow& driftToggle() const { return *drift_; }
    StepperRow& resumeAt() const { return *resumeAt_; }
    Footnote& driftFooter() const { return *driftFooter_; }
    StepperRow& holdFor() const { return *holdFor_; }
    ValueRow& backend() const { return *backend_; }
    ValueRow& nativeLimit() const { return *native_; }
    QPushButton& reapply() const { return *reapply_; }
    QPushButton& handBack() const { return *handBack_; }

    /// What "macOS reports" of the native limit.
    static QString nativeLimitDescription(const MCLStatus& status);
    /// The "Charge limit" footer for `backend` and the lowest limit offered.
    static QString limitFooterText(ChargeBackendKind backend, int minimumLimit);
    /// The "Drift" footer for `backend`.
    static QString driftFooterText(ChargeBackendKind backend);

private:
    QWidget* limitBlock();

    AppModel& model_;
    ToggleRow* limit_;
    QLabel* value_ = nullptr;
    LimitSlider* slider_ = nullptr;
    PresetBar* presets_ = nullptr;
    Footnote* limitFooter_;
    ToggleRow* drift_;
    StepperRow* resumeAt_;
    Footnote* driftFooter_;
    StepperRow* holdFor_;
    ValueRow* backend_;
    ValueRow* native_;
    QPushButton* reapply_;
    QPushButton* handBack_;
};

}  // namespace halvex
