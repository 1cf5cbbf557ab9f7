#pragma once

#include <memory>

class QWidget;

namespace halvex {

class DispatchQueue;

/// Opens and closes a row's details with an eased change of their height, a
/// spring of 0.3 s response and 0.88 damping, stepped by frames on `queue` (the
/// main queue) by its clock, so that a test's clock drives it. No opacity effect
/// is left on the details.
class RowExpansion {
public:
    static constexpr double response = 0.3;
    static constexpr double damping = 0.88;
    /// The spring has settled to well under a point by then.
    static constexpr double duration = 0.5;
    static constexpr double frame = 1.0 / 60.0;

    RowExpansion(QWidget& details, std::shared_ptr<DispatchQueue> queue);
    ~RowExpansion();
    RowExpansion(const RowExpansion&) = delete;
    RowExpansion& operator=(const RowExpansion&) = delete;

    /// Shows the details growing to their full height, or shrinks them away.
    void setOpen(bool open);
    bool open() const { return open_; }
    bool running() const { return running_; }

    /// The spring's progress from 0 to 1 after `seconds`.
    static double progress(double seconds);

private:
    void step();

    QWidget& details_;
    std::shared_ptr<DispatchQueue> queue_;
    bool open_ = false;
    bool running_ = false;
    double start_ = 0;
    double from_ = 0;
    std::shared_ptr<RowExpansion*> self_;
};

}  // namespace halvex
