#include "HalvexUI/Views/OutsideText.h"

#include <QStringView>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <algorithm>

#include "Platform/DirectionControls.h"

namespace halvex {
namespace {

/// `text` without its direction controls (all of them lie in the basic plane).
QString withoutDirectionControls(QString text) {
    const auto isControl = [](QChar c) { return isDirectionControl(c.unicode()); };
    // Most texts hold none: they are returned without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isControl)) return text;
    text.removeIf(isControl);
    return text;
}

/// Where the cluster from `start` to `end` is cut: after its first `longestCluster` characters.
qsizetype clusterCut(const QString& text, qsizetype start, qsizetype end) {
    qsizetype cut = start;
    for (int characters = 0; cut < end && characters < longestCluster; ++characters) {
        const bool pair =
            text.at(cut).isHighSurrogate() && cut + 1 < end && text.at(cut + 1).isLowSurrogate();
        cut += pair ? 2 : 1;
    }
    return cut;
}

/// `text` with every character cluster cut to its first `longestCluster` characters.
QString withBoundedClusters(QString text) {
    // Below U+0300 nothing joins a cluster but a line feed after a carriage return: most
    // texts are returned without looking for clusters.
    const auto joinsNothing = [](QChar c) { return c.unicode() < 0x300; };
    if (text.size() <= longestCluster || std::all_of(text.cbegin(), text.cend(), joinsNothing)) return text;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    QString kept;
    qsizetype copied = 0;  // the text before this is in `kept`
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; start = end, end = clusters.toNextBoundary()) {
        // A cluster of fewer code units than that has fewer characters too.
        if (end - start <= longestCluster) continue;
        const qsizetype cut = clusterCut(text, start, end);
        if (cut == end) continue;
        kept += QStringView(text).mid(copied, cut - copied);
        copied = end;
    }
    if (copied == 0) return text;
    kept += QStringView(text).mid(copied);
    return kept;
}

}  // namespace

QString displayedText(QString text) {
    // The controls go first: a mark between two runs of marks would have kept them apart.
    return withBoundedClusters(withoutDirectionControls(std::move(text)));
}

QString plainToolTip(const QString& text) {
    // A tooltip is laid out whole each time it shows: outside text (an update's notes may
    // hold 16 KiB of one word) is cut to what a tooltip can usefully show.
    constexpr qsizetype longest = 1024;
    QString shown = displayedText(text);
    if (shown.size() > longest) {
        qsizetype end = longest;
        if (shown.at(end - 1).isHighSurrogate()) --end;
        shown = shown.left(end) + QChar(0x2026);
    }
    return Qt::convertFromPlainText(shown);
}

}  // namespace halvex
