// Outside text as the views show it: every direction control removed, and each character
// cluster cut to a bound, so that no text reorders what is drawn around it or costs more
// to lay out than its length.
#include <gtest/gtest.h>

#include <QString>

#include "HalvexUI/Views/OutsideText.h"

namespace halvex::test {
namespace {

// Takes a string and not a character, so it can repeat a surrogate pair or a whole cluster. A
// count of 0 gives an empty string.
QString repeated(const QString& text, int count) {
    QString result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// The bound is 32 characters in a cluster, so a letter keeps at most 31 marks. It counts code
// points, not UTF-16 units: 31 marks of two units each still fit, which makes 63 units with their
// letter.
TEST(OutsideText, DirectionControlsAreRemovedAndClustersCutToTheirBound) {
    const QString acute = QStringLiteral("\u0301");
    // A combining mark outside the basic plane: two code units each.
    const QString tremolo = QString::fromUcs4(U"\U0001D167");
    // Two rules meet in these cases. Controls go before clusters are measured: 20 marks, a
    // direction mark and 20 more become one run of 40, cut to 31, where measuring first would find
    // two short runs and keep all 40. The count also starts anew with each cluster, so three
    // letters with 40 marks each keep 31 apiece, 96 characters in all. The family of four has 7
    // characters with its joiners, well under the bound.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"embeddings and overrides", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"),
         QStringLiteral("abcdef")},
        {"isolates", QStringLiteral("a\u2066b\u2067c\u2068d\u2069e"), QStringLiteral("abcde")},
        {"marks: left-to-right, right-to-left, Arabic letter", QStringLiteral("a\u200Eb\u200Fc\u061Cd"),
         QStringLiteral("abcd")},
        {"numbers between right-to-left marks read in their order",
         QStringLiteral("w=\u200F1.2 3.4 5.6\u200F;"), QStringLiteral("w=1.2 3.4 5.6;")},
        {"right-to-left letters are text like any other", QStringLiteral("\u05D0\u05D1 \u0627\u0644"),
         QStringLiteral("\u05D0\u05D1 \u0627\u0644")},
        {"a family of four in one cluster is kept whole",
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")},
        {"a letter with as many marks as the bound allows", QLatin1Char('e') + repeated(acute, 31),
         QLatin1Char('e') + repeated(acute, 31)},
        {"a letter with one mark more", QLatin1Char('e') + repeated(acute, 32),
         QLatin1Char('e') + repeated(acute, 31)},
        {"a letter with eight thousand marks, and what follows it",
         QLatin1Char('w') + repeated(acute, 8000) + QStringLiteral(" ok"),
         QLatin1Char('w') + repeated(acute, 31) + QStringLiteral(" ok")},
        {"every letter with forty marks", repeated(QLatin1Char('a') + repeated(acute, 40), 3),
         repeated(QLatin1Char('a') + repeated(acute, 31), 3)},
        {"marks outside the basic plane are cut between characters, not inside one",
         QLatin1Char('x') + repeated(tremolo, 40), QLatin1Char('x') + repeated(tremolo, 31)},
        {"a direction mark between two runs of marks leaves one cluster",
         QLatin1Char('a') + repeated(acute, 20) + QStringLiteral("\u200F") + repeated(acute, 20),
         QLatin1Char('a') + repeated(acute, 31)},
        {"a run of conjoining jamo is one cluster", repeated(QStringLiteral("\u1100"), 100),
         repeated(QStringLiteral("\u1100"), 32)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayedText(c.text), c.shown) << c.name;
    }
}

TEST(OutsideText, ATooltipShowsTheTextAsTheViewsDo) {
    // Qt may take tooltip text with tags in it for rich text, so the tags have to arrive escaped
    // and be shown as typed.
    const QString tip = plainToolTip(QStringLiteral("<b>w=\u200F1.2 3.4\u200F</b>"));
    EXPECT_FALSE(tip.contains(QChar(0x200F)));
    // The digits directly after "w=" show that the mark was taken out and not replaced by
    // something else.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;w=1.2")));
}

}  // namespace
}  // namespace halvex::test
