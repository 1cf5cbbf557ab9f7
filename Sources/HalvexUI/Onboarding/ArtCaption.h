#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace halvex {

/// A one-line caption under an illustration: runs of text in their own fonts and
/// colours, side by side and centred, 6 points apart. Plain text only.
class ArtCaption final : public QWidget {
    Q_OBJECT

public:
    /// Which colour of the appearance a run takes.
    enum class Tone { primary, secondary, tertiary };
    struct Run {
        QString text;
        QFont font;
        Tone tone = Tone::primary;
        bool operator==(const Run&) const = default;
    };

    explicit ArtCaption(QWidget* parent = nullptr);
    void setRuns(std::vector<Run> runs);
    const std::vector<Run>& runs() const { return runs_; }
    /// The runs' texts joined by blanks, as read aloud and tested.
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Run> runs_;
};

}  // namespace halvex
