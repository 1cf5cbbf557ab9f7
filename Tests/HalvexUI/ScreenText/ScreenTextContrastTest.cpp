// Every text of every picture the picture tool takes, in both appearances, reads against
// what is directly behind it: 4.5:1, or 3:1 for large text; a disabled control's text is
// exempt. The texts are not listed: each is found as the widgets draw it (TextProbe.h), so
// a colour pair new to any screen is measured as soon as a picture shows it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "TextProbe.h"

namespace halvex {

/// A part is named by its name in the test's listing.
void PrintTo(const ScreenPart& part, std::ostream* out) {
    *out << part.name;
}

namespace test {
namespace {

std::string describe(const ShownText& text) {
    return "\"" + text.text.toStdString() + "\" (" + text.drawnBy.toStdString() + ", " +
           std::to_string(text.pixels).substr(0, 5) + " px" + (text.bold ? " bold" : "") + "), " +
           text.ink.name(QColor::HexArgb).toStdString() + " on " + text.ground.name().toStdString() + ": " +
           std::to_string(text.contrast()).substr(0, 4) + ":1, needs " +
           std::to_string(text.needed()).substr(0, 3);
}

/// Each part of the interface in a test of its own, run in a process of its own (see the
/// CMake file): the parts are measured side by side, each well within a test's time.
class ScreenTextContrast : public testing::TestWithParam<ScreenPart> {};

TEST_P(ScreenTextContrast, EveryTextOfEveryPictureReadsAgainstWhatIsBehindIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A text seen in many pictures is told once, with the number of times it was seen.
    std::map<std::tuple<QString, QString, QRgb, QRgb>, std::pair<ShownText, int>> unreadable;
    int seen = 0;
    pictureWatcher() = [&](QWidget& widget) {
        for (const ShownText& text : textsShownBy(widget)) {
            ++seen;
            if (text.disabled || text.contrast() >= text.needed()) continue;
            auto& [first, times] = unreadable[{text.text, text.drawnBy, text.ink.rgba(), text.ground.rgb()}];
            if (times++ == 0) first = text;
        }
    };
    struct Unwatch {
        ~Unwatch() { pictureWatcher() = {}; }
    } unwatch;
    Pictures pictures{QDir(folder.path())};
    GetParam().take(pictures);
    EXPECT_TRUE(pictures.ok());
    // The probe saw the screens' texts at all.
    EXPECT_GT(seen, 0);
    for (const auto& [key, found] : unreadable)
        ADD_FAILURE() << describe(found.first) << ", in " << found.second << " picture(s)";
}

INSTANTIATE_TEST_SUITE_P(EveryPart, ScreenTextContrast, testing::ValuesIn(screenParts()),
                         [](const testing::TestParamInfo<ScreenPart>& part) {
                             return std::string(part.param.name);
                         });

/// A label of `color` in `font` in a window of `window`'s colour.
struct LabelCase {
    const char* name;
    QColor window;
    QColor ink;
    QFont font;
    bool enabled;
    double expectedContrast;
    bool large;
};

// The probe itself: it finds a label's text with the label's colour and the window behind
// it, at the size and weight it is set in, and tells a disabled one.
TEST(TextProbe, ReadsALabelsColourGroundSizeAndState) {
    const QColor white = grey(1.0), black = grey(0.0);
    const std::vector<LabelCase> cases{
        {"black on white", white, black, SystemFont::font(13), true, 21, false},
        {"half-transparent black on white", white, grey(0.0, 0.5), SystemFont::font(13), true,
         contrastRatio(over(grey(0.0, 0.5), white), white), false},
        {"white on a middle grey, large", grey(0.5), white, SystemFont::font(24), true,
         contrastRatio(white, grey(0.5)), true},
        {"bold at 19, large", white, grey(0.4), SystemFont::font(19, FontWeight::bold), true,
         contrastRatio(grey(0.4), white), true},
        {"semibold at 19, not large", white, grey(0.4), SystemFont::font(19, FontWeight::semibold), true,
         contrastRatio(grey(0.4), white), false},
        {"disabled", white, grey(0.8), SystemFont::font(13), false, contrastRatio(grey(0.8), white), false},
    };
    for (const LabelCase& shown : cases) {
        SCOPED_TRACE(shown.name);
        QWidget window;
        QPalette palette = paletteFor(Appearance::light);
        palette.setColor(QPalette::Window, shown.window);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, shown.ink);
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Measured text"));
        label->setFont(shown.font);
        label->setEnabled(shown.enabled);
        layout->addWidget(label);
        window.resize(300, 80);
        const std::vector<ShownText> texts = textsShownBy(window);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, QStringLiteral("Measured text"));
        EXPECT_EQ(texts[0].ground.rgb(), shown.window.rgb());
        EXPECT_NEAR(texts[0].contrast(), shown.expectedContrast, 0.05);
        EXPECT_EQ(texts[0].large(), shown.large);
        EXPECT_EQ(texts[0].disabled, !shown.enabled);
    }
}

// A text scrolled out of its clip is not on the screen, and a text scaled up shows larger.
TEST(TextProbe, LeavesOutClippedTextAndMeasuresScaledText) {
    class Drawn final : public QWidget {
    public:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setFont(SystemFont::font(13));
            painter.setPen(grey(0.0));
            painter.save();
            painter.setClipRect(QRect(0, 0, 200, 20));
            painter.drawText(QPointF(10, 60), QStringLiteral("hidden"));
            painter.restore();
            painter.scale(2, 2);
            painter.drawText(QPointF(10, 30), QStringLiteral("scaled"));
        }
    } widget;
    widget.setPalette(paletteFor(Appearance::light));
    widget.resize(300, 100);
    const std::vector<ShownText> texts = textsShownBy(widget);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("scaled"));
    EXPECT_NEAR(texts[0].pixels, 26, 0.1);
    EXPECT_TRUE(texts[0].large());
}

}  // namespace
}  // namespace test
}  // namespace halvex
