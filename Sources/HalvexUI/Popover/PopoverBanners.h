#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "Halvex/Model/UpdateCheck.h"
#include "Halvex/Model/UpdateInfo.h"

class QBoxLayout;
class QTimer;

namespace halvex {

class IconButton;
class PillButton;
class TextLine;

/// A tinted card with rounded corners around one banner row.
class BannerCard : public QWidget {
    Q_OBJECT

public:
    BannerCard(QColor tint, double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The banner's row: inset 9 on every side.
    QBoxLayout* row() const { return row_; }

private:
    QColor fill_;
    QBoxLayout* row_;
};

/// A symbol of the catalogue at a point size, in one colour.
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(QString name, double points, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double points_;
    QColor color_;
};

/// A small circle that spins for as long as it is shown: work of unknown length.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

/// The error banner: the model's error text in full, and a control that puts it away.
class ErrorBanner final : public BannerCard {
    Q_OBJECT

public:
    explicit ErrorBanner(std::function<void()> dismiss, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    IconButton& dismissButton() { return *dismiss_; }

private:
    TextLine* text_;
    IconButton* dismiss_;
};

/// The running session: its title, when it ends, and "Stop".
class SessionBanner final : public BannerCard {
    Q_OBJECT

public:
    explicit SessionBanner(std::function<void()> stop, QWidget* parent = nullptr);
    void setState(const QString& title, const std::optional<QString>& ends);
    QString title() const;
    /// The "Ends …" line, when shown.
    std::optional<QString> ends() const;
    PillButton& stopButton() { return *stop_; }

private:
    TextLine* title_;
    TextLine* ends_;
    PillButton* stop_;
};

/// An offered update and its install button.
class UpdateBanner final : public BannerCard {
    Q_OBJECT

public:
    explicit UpdateBanner(std::function<void()> install, QWidget* parent = nullptr);
    void setState(const UpdateInfo& info, const UpdatePhase& phase);
    QString title() const;
    QString detail() const;
    PillButton& installButton() { return *install_; }

private:
    TextLine* title_;
    TextLine* detail_;
    PillButton* install_;
};

/// Update checks have failed for days: when the last good one was, why they fail,
/// a retry and a dismiss control.
class StaleUpdatesBanner final : public BannerCard {
    Q_OBJECT

public:
    StaleUpdatesBanner(std::function<void()> retry, std::function<void()> dismiss, QWidget* parent = nullptr);
    void setState(const QString& detail, bool checking);
    QString detail() const;
    PillButton& retryButton() { return *retry_; }
    IconButton& dismissButton() { return *dismiss_; }

private:
    TextLine* detail_;
    PillButton* retry_;
    IconButton* dismiss_;
};

}  // namespace halvex
