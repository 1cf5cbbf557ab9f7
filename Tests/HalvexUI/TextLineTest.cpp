// The wrapped label: a word too long for a row is broken at the row's end, only the rows
// shown are laid out (from as much of the text as they need), and the last row shown ends
// in an ellipsis with the whole text in the tooltip. Direction controls never reach the label.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Popover/WrappedRows.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex::test {
namespace {

constexpr int rowsAllowed = 4;
constexpr int labelWidth = 300;

/// The rightmost inked column of each row of `label`, drawn at the height of its rows; -1 for a blank row.
std::vector<int> rightEdges(TextLine& label, int rows) {
    const double spacing = QFontMetricsF(label.font()).lineSpacing();
    label.resize(labelWidth, static_cast<int>(std::ceil(spacing * rows)));
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The text alone, without the window's background.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    std::vector<int> edges;
    for (int row = 0; row < rows; ++row) {
        int edge = -1;
        for (int y = static_cast<int>(row * spacing); y < static_cast<int>((row + 1) * spacing); ++y) {
            for (int x = image.width() - 1; x > edge; --x) {
                if (qAlpha(image.pixel(x, y)) > 0) edge = x;
            }
        }
        edges.push_back(edge);
    }
    return edges;
}

TEST(TextLine, AWordTooLongForARowFillsEveryRowItIsGiven) {
    TextLine label(SystemFont::font(11), TextLine::Tone::secondary, rowsAllowed);
    const QFontMetricsF metrics(label.font());
    const double spacing = metrics.lineSpacing();
    // How many of the word's letters one row holds, about.
    const int perRow = static_cast<int>(labelWidth / metrics.horizontalAdvance(QLatin1Char('w')));
    const int letter = static_cast<int>(std::ceil(metrics.horizontalAdvance(QLatin1Char('w'))));
    const struct {
        const char* name;
        QString text;
        int rows;
        bool cut;
        /// Rows whose ink must reach the label's right edge, less a letter or two.
        std::vector<int> fullRows;
    } cases[] = {
        {"a word of a row and a half", QString(perRow * 3 / 2, QLatin1Char('w')), 2, false, {0}},
        {"a word of three and a half rows", QString(perRow * 7 / 2, QLatin1Char('w')), 4, false, {0, 1, 2}},
        {"a word of a mebibyte", QString(1 << 20, QLatin1Char('w')), 4, true, {0, 1, 2, 3}},
        {"a short word, then a long one from the next row",
         QStringLiteral("Fixes. ") + QString(1 << 14, QLatin1Char('w')),
         4,
         true,
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        label.setPlain(c.text);
        EXPECT_EQ(label.heightForWidth(labelWidth), static_cast<int>(std::ceil(spacing * c.rows)));
        const auto edges = rightEdges(label, c.rows);
        EXPECT_EQ(label.elided(), c.cut);
        EXPECT_EQ(toolTipText(label).isEmpty(), !c.cut);
        for (int row = 0; row < c.rows; ++row) {
            const bool full = std::find(c.fullRows.begin(), c.fullRows.end(), row) != c.fullRows.end();
            EXPECT_GE(edges[row], 0) << "row " << row;
            if (full) {
                EXPECT_GE(edges[row], labelWidth - 2 * letter) << "row " << row;
            } else {
                EXPECT_LT(edges[row], labelWidth - 2 * letter) << "row " << row;
            }
        }
    }
}

TEST(TextLine, TheRowsShownAreThoseTheWholeTextWrapsOnto) {
    // Only the start of a long text is laid out: the rows and the cut must be what the whole gives.
    const QFont font = SystemFont::font(11);
    const auto wholeText = [&](const QString& text, int maxRows) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        WrappedRows wrapped;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(labelWidth);
            if (static_cast<int>(wrapped.rows.size()) == maxRows) {
                wrapped.cut = true;
                break;
            }
            wrapped.rows.push_back({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        return wrapped;
    };
    QString words;
    while (words.size() < (1 << 14)) words += QStringLiteral("fixes and ");
    QString marked;
    while (marked.size() < (1 << 14)) marked += QStringLiteral("a\u0301\u0302 ");
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"a word of 16 KiB", QString(1 << 14, QLatin1Char('w'))},
        {"16 KiB of words", words},
        {"16 KiB of zero-width spaces", QString(1 << 13, QChar(0x200B))},
        {"words broken by line breaks",
         QString(words).replace(QStringLiteral("and"), QStringLiteral("\u2028"))},
        {"words with marks", marked},
        {"a short text", QStringLiteral("Fixes.")},
        // The first row runs past the start that is laid out first.
        {"zero-width spaces, then words", QString(2040, QChar(0x200B)) + words},
    };
    for (const auto& c : cases) {
        for (const int rows : {1, rowsAllowed}) {
            const WrappedRows expected = wholeText(c.text, rows);
            const WrappedRows shown = WrappedRows::of(c.text, font, labelWidth, rows);
            EXPECT_EQ(shown.rows, expected.rows) << c.name << ", " << rows << " rows";
            EXPECT_EQ(shown.cut, expected.cut) << c.name << ", " << rows << " rows";
        }
    }
}

TEST(TextLine, DirectionControlsNeverReachTheLabel) {
    // An override would draw what follows it backwards, and an isolate left open would
    // carry on past the text into whatever the label is drawn beside.
    TextLine label(SystemFont::font(11));
    label.setPlain(QStringLiteral("evil\u202Egnp.exe \u2066a\u2069\u202A\u202B\u202C\u202D\u2067\u2068 end"));
    EXPECT_EQ(label.text(), QStringLiteral("evilgnp.exe a end"));
    // Nor the tooltip that shows a cut text whole.
    label.resize(40, label.sizeHint().height());
    label.setPlain(QStringLiteral("a name far too long for the label \u202Eexe.txt"));
    ASSERT_TRUE(label.elided());
    EXPECT_FALSE(toolTipText(label).isEmpty());
    EXPECT_FALSE(toolTipText(label).contains(QChar(0x202E)));
    // A tooltip is laid out whole each time it shows: outside text is cut for it.
    label.setPlain(QString(1 << 14, QLatin1Char('w')));
    ASSERT_TRUE(label.elided());
    EXPECT_LT(toolTipText(label).size(), 1200);
    EXPECT_TRUE(toolTipText(label).contains(QChar(0x2026)));
    // Nor the direction marks; ordinary right-to-left letters are text like any other.
    label.setPlain(QStringLiteral("\u200F\u05D0\u200E"));
    EXPECT_EQ(label.text(), QStringLiteral("\u05D0"));
}

}  // namespace
}  // namespace halvex::test
