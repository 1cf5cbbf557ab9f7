/*
 * Stacks a tour page from top to bottom: the art on its card, the title and explanation, then an
 * optional block. Heights come from the content, except for the card's, which is fixed. The
 * layouts make the page the owner of every widget handed to it.
 */
#include "HalvexUI/Onboarding/TourPage.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/TourRow.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {
namespace {

constexpr int wordsWidth = 470;

}  // namespace

ArtCard::ArtCard(QWidget* art, double height, QWidget* parent) : QWidget(parent) {
    // Any fraction of the height is dropped. The art gets two points less, one for each edge.
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    // One point in, so the art never covers the card's edge.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(art);
}

void ArtCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Surface::paintCard(painter, QRectF(rect()), radius, primaryColor(appearanceOf(*this)));
}

TourPage::TourPage(const QString& title, const QString& text, double artHeight, QWidget* art, QWidget* extra,
                   QWidget* parent)
    : QWidget(parent), title_(title), text_(text), art_(art), extra_(extra) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 8, 28, 0);
    column->setSpacing(0);
    column->addWidget(new ArtCard(art, artHeight, this));
    column->addSpacing(22);
    auto* words = new QWidget(this);
    // A fixed width lets the wrapped lines take the height they need.
    words->setFixedWidth(wordsWidth);
    auto* wordsColumn = new QVBoxLayout(words);
    wordsColumn->setContentsMargins(0, 0, 0, 0);
    wordsColumn->setSpacing(8);
    wordsColumn->addWidget(
        wrappingLabel(title, SystemFont::font(24, FontWeight::bold), false, Qt::AlignHCenter, wordsWidth));
    wordsColumn->addWidget(wrappingLabel(text, SystemFont::font(13), true, Qt::AlignHCenter, wordsWidth));
    column->addWidget(words, 0, Qt::AlignHCenter);
    // Without an extra block its spacing is left out too, so no gap remains under the text.
    if (extra) {
        column->addSpacing(18);
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so a tall window leaves room at the bottom instead of spreading
    // the parts out.
    column->addStretch(1);
}

}  // namespace halvex
