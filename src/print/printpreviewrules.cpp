/*
 * Turns what the user typed and the paper the page asked for into decisions for the print preview,
 * and builds the texts and tile rectangles it draws. The functions are free and keep no state.
 * parsePageRanges yields the sorted, merged ranges pagesInRanges counts; documentSetsPaper gives
 * the flag needsNewPdf checks first; pagePieces uses the PagePieces constants to choose between a
 * whole page and tiles.
 */
#include "printpreviewrules.h"

#include <QCoreApplication>
#include <QRect>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

std::optional<QList<QPair<int, int>>> parsePageRanges(const QString &text, int pageCount)
{
    QString typed = text.trimmed();
    // Full-width digits, commas and dashes come from Chinese input methods.
    typed = typed.normalized(QString::NormalizationForm_KC);
    typed.replace(u'，', u',').replace(u'、', u',').replace(u'–', u'-').replace(u'—', u'-')
        .replace(u'~', u'-');
    // Empty input means every page and is accepted before pageCount is checked, even for a
    // document without pages.
    if (typed.isEmpty())
        return QList<QPair<int, int>>();
    if (pageCount < 1)
        return std::nullopt;
    // Each piece is an optional number, an optional dash and an optional number: "2-" runs from 2
    // to pageCount, "-4" from 1 to 4, and a lone "-" is rejected below.
    static const QRegularExpression part(uR"(^\s*(\d*)\s*(-?)\s*(\d*)\s*$)"_s);
    QList<QPair<int, int>> ranges;
    for (const QString &piece : typed.split(u',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = part.match(piece);
        if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).isEmpty()))
            return std::nullopt;
        const bool dash = !m.captured(2).isEmpty();
        if (!dash && !m.captured(3).isEmpty())
            return std::nullopt;
        bool ok = true;
        // toInt fails on overflow, so "99999999999" gives nullopt rather than a wrapped number.
        const int first = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        int last = first;
        if (dash)
            last = m.captured(3).isEmpty() ? pageCount : m.captured(3).toInt(&ok);
        // Reversed ("5-3"), zero and past-the-end pages all reject the whole text, not just the
        // piece.
        if (!ok || first < 1 || last < first || last > pageCount)
            return std::nullopt;
        ranges.append({first, last});
    }
    if (ranges.isEmpty())
        return std::nullopt;
    // Pairs sort by first page, then merge when overlapping or adjacent: "6-7, 1-3, 4, 2" becomes
    // (1,4),(6,7).
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<int, int>> merged;
    for (const auto &r : ranges) {
        if (!merged.isEmpty() && r.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, r.second);
        else
            merged.append(r);
    }
    // A selection covering all pages collapses to the empty list, so it reads the same as every
    // page.
    if (merged.size() == 1 && merged.first() == qMakePair(1, pageCount))
        return QList<QPair<int, int>>();
    return merged;
}

int pagesInRanges(const QList<QPair<int, int>> &ranges, int pageCount)
{
    if (ranges.isEmpty())
        return std::max(0, pageCount);
    int pages = 0;
    // Counts each page once only because the ranges are already merged.
    for (const auto &r : ranges)
        pages += r.second - r.first + 1;
    return pages;
}

bool documentSetsPaper(const QSizeF &firstPagePoints, const QPageLayout &requested)
{
    if (firstPagePoints.isEmpty() || !requested.isValid())
        return false;
    const QSizeF asked = requested.fullRectPoints().size();
    // One millimetre in points, about 2.83.
    constexpr double oneMm = 72.0 / 25.4;
    // A Letter page (612×792) made when A4 (about 595×842) was asked for differs by far more than
    // this, so the document sets its paper.
    return std::abs(firstPagePoints.width() - asked.width()) > oneMm
           || std::abs(firstPagePoints.height() - asked.height()) > oneMm;
}

bool needsNewPdf(bool documentSetsPaper, const QPageLayout &current, const QPageLayout &wanted)
{
    if (documentSetsPaper)
        return false;
    // isEquivalentTo compares the sizes, so two names for one size need no new PDF.
    return !current.pageSize().isEquivalentTo(wanted.pageSize())
           || current.orientation() != wanted.orientation();
}

QMarginsF pageMarginsFrom(const QVariant &declared, const QMarginsF &fallback)
{
    const QVariantList sides = declared.toList();
    if (sides.size() != 4)
        return fallback;
    auto side = [&sides](int i, qreal otherwise) {
        bool ok = false;
        const double mm = sides.at(i).toDouble(&ok);
        // A page asks for a sensible margin; anything beyond a few centimetres is a mistake the
        // printed page should not follow into an empty sheet.
        return sides.at(i).isNull() || !ok || !std::isfinite(mm) || mm < 0 || mm > 100 ? otherwise
                                                                                         : mm;
    };
    // The declared list is top, right, bottom, left; QMarginsF takes left, top, right, bottom,
    // hence indices 3, 0, 1, 2.
    return QMarginsF(side(3, fallback.left()), side(0, fallback.top()), side(1, fallback.right()),
                     side(2, fallback.bottom()));
}

QString printOutcomeText(PrintOutcome outcome, const QString &reason, const QString &printer)
{
    switch (outcome) {
    case PrintOutcome::Done:
        return QCoreApplication::translate("PrintPreview", "已发送到打印机“%1”。").arg(printer);
    case PrintOutcome::Cancelled:
        return QCoreApplication::translate("PrintPreview", "已取消打印。");
    case PrintOutcome::Failed:
        return reason.isEmpty() ? QCoreApplication::translate("PrintPreview", "打印失败：打印机“%1”未能接受此任务。").arg(printer)
                                : QCoreApplication::translate("PrintPreview", "打印失败：%1").arg(reason);
    }
    return {};
}

QString paperSizeText(const QSizeF &points)
{
    const auto mm = [](qreal pt) { return qRound(pt * 25.4 / 72.0); };
    return QCoreApplication::translate("PrintPreview", "%1×%2 毫米").arg(mm(points.width())).arg(mm(points.height()));
}

QString printJobTitle(const QString &pageTitle, const QUrl &url)
{
    // The engine's title of a page without one is its address, without the scheme.
    const auto bare = [](QString text) {
        text = text.trimmed();
        const qsizetype scheme = text.indexOf(u"://"_s);
        if (scheme > 0)
            text = text.mid(scheme + 3);
        while (text.endsWith(u'/'))
            text.chop(1);
        return text;
    };
    const QString title = pageTitle.simplified();
    // A title equal to the page's bare address counts as no title.
    if (!title.isEmpty() && bare(title) != bare(url.toString()))
        return title;
    if (!url.host().isEmpty())
        return url.host();
    return url.fileName();
}

QList<QRect> pagePieces(const QSize &pagePixels, const QRect &visible)
{
    const QRect page(QPoint(0, 0), pagePixels);
    const QRect wanted = visible.intersected(page);
    if (wanted.isEmpty())
        return {};
    // Four bytes a pixel: a page within 16 MiB comes back as one piece, whatever part is visible.
    if (qint64(pagePixels.width()) * pagePixels.height() * 4 <= PagePieces::wholePageBytes)
        return {page};
    constexpr int edge = PagePieces::tileEdge;
    QList<QRect> tiles;
    // Starts round down to a tile boundary, so a visible left edge of 700 starts tiles at 512;
    // each tile is clipped to the page.
    for (int y = wanted.top() / edge * edge; y <= wanted.bottom(); y += edge)
        for (int x = wanted.left() / edge * edge; x <= wanted.right(); x += edge)
            tiles.append(QRect(x, y, edge, edge).intersected(page));
    return tiles;
}
