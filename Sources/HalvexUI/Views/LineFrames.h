#pragma once

#include <QObject>
#include <QTimer>
#include <utility>
#include <vector>

namespace halvex {

class FlowLine;

/// The one timer the moving lines step on. On X each repaint of a window waits for the
/// server to have taken the window's last frame; lines stepped by timers of their own
/// would each cost a repaint of their window per frame, stepped together they share one.
/// It runs at the pace of the quickest line stepping on it, and only while one does.
class LineFrames final : public QObject {
public:
    explicit LineFrames(QObject* parent = nullptr);

    /// The timer of the application, made on first use; owned by the application, so that
    /// it goes while the event loop's timers still work.
    static LineFrames& shared();
    /// The application's timer when it was made and is still there; none otherwise.
    static LineFrames* existing();

    /// Steps `line` every `intervalMs` or sooner; a line already stepping takes the new interval.
    void add(FlowLine* line, int intervalMs);
    void remove(const FlowLine* line);
    bool contains(const FlowLine* line) const;

    /// The timer's interval now; 0 while no line steps on it.
    int intervalMs() const { return timer_.isActive() ? timer_.interval() : 0; }

private:
    /// Sets the pace to the quickest line's, or stops with none left.
    void pace();

    QTimer timer_;
    std::vector<std::pair<FlowLine*, int>> lines_;
};

}  // namespace halvex
