#include "Platform/Qt/QtAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <optional>

namespace halvex {
namespace {

/// A button's or check box's title with every '&' shown as itself, not as a shortcut mark.
QString literalTitle(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

/// The message box makes its informative text rich text with links that open; every
/// label it made becomes plain text with nothing to follow. A screen reader hands a label's
/// name to speech as it is, and what follows a blank line in it goes unsaid: each label is
/// named by its whole text on one line, its paragraphs run on.
void makeLabelsPlain(QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (!label->text().isEmpty()) label->setAccessibleName(label->text().simplified());
    }
}

/// A message box whose icon is drawn in the palette the box has now.
class AlertBox final : public QMessageBox {
public:
    explicit AlertBox(std::function<QPixmap(const QPalette&, double)> icon) : icon_(std::move(icon)) {
        applyIcon();
    }

protected:
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) applyIcon();
    }

private:
    void applyIcon() {
        // Setting the icon lays the box out again: only when the palette is another.
        if (!icon_ || drawnIn_ == palette()) return;
        drawnIn_ = palette();
        setIconPixmap(icon_(palette(), devicePixelRatioF()));
    }

    std::function<QPixmap(const QPalette&, double)> icon_;
    std::optional<QPalette> drawnIn_;
};

}  // namespace

QtAlertPresenter::~QtAlertPresenter() {
    for (const auto& box : boxes_) {
        if (!box) continue;
        // Gone without an answer: nobody is told.
        QObject::disconnect(box, nullptr, nullptr, nullptr);
        delete box.data();
    }
}

void QtAlertPresenter::activateApplication() {
    if (QWidget* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void QtAlertPresenter::present(const Alert& alert, Completion completion) {
    auto* box = new AlertBox(look_.icon);
    box->setWindowTitle(QApplication::applicationName());
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(alert.message));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    std::vector<std::string> titles = alert.buttons;
    if (titles.empty() && look_.button) titles.emplace_back("OK");
    for (const std::string& title : titles) {
        if (look_.button) {
            // The application's buttons draw their title as it is, with no shortcut marks.
            QPushButton* button = look_.button(QString::fromStdString(title), buttons->empty());
            box->addButton(button, QMessageBox::AcceptRole);
            buttons->push_back(button);
        } else {
            buttons->push_back(box->addButton(literalTitle(title), QMessageBox::AcceptRole));
        }
    }
    if (buttons->empty()) buttons->push_back(box->addButton(QMessageBox::Ok));
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons->front()));
    // Escape and the window's close button mean the last button, the way out.
    box->setEscapeButton(buttons->back());
    QCheckBox* checkBox = nullptr;
    if (!alert.checkBox.empty()) {
        checkBox = new QCheckBox(literalTitle(alert.checkBox));
        box->setCheckBox(checkBox);
    }
    makeLabelsPlain(*box);
    // The message is the alert's title and reads as one.
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }

    boxes_.emplace_back(box);
    QObject::connect(box, &QDialog::finished, box, [this, box, buttons, checkBox, completion] {
        const auto found = std::find(buttons->begin(), buttons->end(), box->clickedButton());
        AlertAnswer answer;
        answer.button = found == buttons->end() ? buttons->size() - 1
                                                : static_cast<std::size_t>(found - buttons->begin());
        answer.checked = checkBox && checkBox->isChecked();
        std::erase_if(boxes_, [box](const QPointer<QMessageBox>& kept) { return !kept || kept == box; });
        box->deleteLater();
        if (completion) completion(answer);
    });
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

std::vector<QMessageBox*> QtAlertPresenter::openBoxes() const {
    std::vector<QMessageBox*> open;
    for (const auto& box : boxes_) {
        if (box) open.push_back(box.data());
    }
    return open;
}

}  // namespace halvex
