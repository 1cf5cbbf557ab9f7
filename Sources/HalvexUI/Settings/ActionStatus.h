#pragma once

#include <QLabel>
#include <QString>

namespace halvex {

/// The outcome of an action, told beside the control that caused it. It always takes
/// the height of two lines of footnote text, holding a text or not, so a status that
/// comes, changes or goes moves nothing around it (a second click at the same place
/// still meets the same control). A text longer than two lines ends in "…" on the
/// second and is shown whole in the tooltip; it can be selected, to copy a path.
class ActionStatus final : public QLabel {
    Q_OBJECT

public:
    static constexpr int lines = 2;

    explicit ActionStatus(QWidget* parent = nullptr);

    /// Shows `text`; an empty text leaves the place blank.
    void setStatus(const QString& text);
    /// The whole text shown, however it is cut to fit.
    const QString& status() const { return status_; }

    /// `text` in lines of at most `width` pixels in `font`, at most `lines` of them,
    /// the last ending in "…" when the text does not fit.
    static QString fitted(const QString& text, const QFont& font, int width, int maxLines = lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QString status_;
};

}  // namespace halvex
