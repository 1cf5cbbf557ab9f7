#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Halvex/Energy/Confirmation.h"
#include "HalvexUI/Energy/ProcessDetails.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"

namespace halvex {

class AppModel;
class DispatchQueue;
class LimitEditor;
class ProcessLimits;
class ProcessQuitter;
class RowExpansion;

/// One row of the energy list: its header line and, while open, its details with
/// the limit editor. The row keeps only view state (editing, the two armed
/// confirmations) and acts through the model, the throttler and the quitter.
class ProcessRow final : public QWidget {
    Q_OBJECT

public:
    /// What every row of a screen works with.
    struct Context {
        AppModel& model;
        ProcessLimits& throttler;
        ProcessQuitter& quitter;
        const RunningApplications& applications;
        /// The main queue: the confirmations' delays and the expansion's frames run on its clock.
        std::shared_ptr<DispatchQueue> queue;
        std::function<void()> openRules;
    };
    using Input = ProcessRowHeader::Input;

    ProcessRow(const Context& context, std::function<void()> toggle, QWidget* parent = nullptr);
    ~ProcessRow() override;

    void setInput(Input input);
    const Input& input() const { return input_; }

    bool editing() const { return editing_; }
    bool confirmQuit() const { return confirmQuit_.armed(); }
    bool confirmForce() const { return confirmForce_.armed(); }

    // The actions, as the controls call them.
    void pressQuickQuit();
    void pressQuit();
    void pressForce();
    void pressLimit();
    void pressCopy();

    ProcessRowHeader& header() const { return *header_; }
    ProcessDetails& details() const { return *details_; }
    LimitEditor& editor() const { return *editor_; }
    RowExpansion& expansion() const { return *expansion_; }

protected:
    /// The list re-sorted or a row above opened: the header may have left the pointer.
    void moveEvent(QMoveEvent* event) override;

private:
    void quit(bool force);
    void refresh();

    Context context_;
    Input input_;
    bool editing_ = false;
    /// Why the last quit from this row was refused; cleared by the row's next action.
    std::string refusal_;
    bool hasInput_ = false;
    Confirmation confirmQuit_;
    Confirmation confirmForce_;
    ProcessRowHeader* header_;
    ProcessDetails* details_;
    LimitEditor* editor_;
    std::unique_ptr<RowExpansion> expansion_;
};

}  // namespace halvex
