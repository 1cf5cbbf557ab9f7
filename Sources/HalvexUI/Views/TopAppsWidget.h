#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "Halvex/Energy/EnergyTopApp.h"

namespace halvex {

class EnergyMonitor;
class TopAppCell;
class OverflowPill;

/// A one-line card with the apps drawing the most power now, each with its
/// icon and watts, and a pill with the count of the other apps. Any click on
/// an app or on the pill opens the energy screen; dividers and the gap do
/// nothing. It is built once and updated in place.
class TopAppsWidget final : public QWidget {
    Q_OBJECT

public:
    /// What the card shows, as the energy monitor publishes it.
    struct Input {
        std::vector<EnergyTopApp> apps;  ///< at most three are shown, in order
        int otherAppCount = 0;
        bool sampled = false;  ///< the monitor has published a sample
        bool operator==(const Input&) const = default;
    };
    enum class Face { measuring, apps, noApps };

    explicit TopAppsWidget(std::function<void()> openEnergy, QWidget* parent = nullptr);

    void setInput(const Input& input);
    /// Follows `monitor` on the main thread until this widget is destroyed.
    void bindTo(const EnergyMonitor& monitor);

    Face face() const;
    /// The note of the empty faces ("Measuring apps…" or "No apps open"); empty with apps.
    QString emptyNote() const;
    QString pillText() const;
    /// The cells on show, in order.
    std::vector<const TopAppCell*> visibleCells() const;
    const OverflowPill* pill() const { return pill_; }

    /// "%.0f W" from 10 W, else "%.1f W".
    static QString wattsText(double watts);
    static constexpr std::size_t maximumApps = 3;

private:
    void apply();

    std::function<void()> openEnergy_;
    Input input_;
    std::array<TopAppCell*, maximumApps> cells_{};
    std::array<QWidget*, maximumApps - 1> dividers_{};
    QWidget* note_;
    OverflowPill* pill_;
};

/// One app of the card: its icon at 18 × 18 and its watts, centred in the cell.
class TopAppCell final : public QAbstractButton {
    Q_OBJECT

public:
    explicit TopAppCell(QWidget* parent = nullptr);

    void setApp(const EnergyTopApp& app);
    const EnergyTopApp& app() const { return app_; }
    QString wattsText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EnergyTopApp app_;
};

/// "+N" (or "All") and a chevron on a faint capsule.
class OverflowPill final : public QAbstractButton {
    Q_OBJECT

public:
    explicit OverflowPill(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace halvex
