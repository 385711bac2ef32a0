#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

#include "printrequest.h"

// The pages the user typed ("1-3, 5", "2-" or "-4"; empty means every page), as sorted, merged
// 1-based inclusive ranges within pageCount; nullopt when the text is not a list of pages that
// exist. An empty list means every page.
std::optional<QList<QPair<int, int>>> parsePageRanges(const QString &text, int pageCount);

// How many pages the ranges print once (every page when empty).
int pagesInRanges(const QList<QPair<int, int>> &ranges, int pageCount);

// Whether the page chose its own paper (CSS @page size): the first page of the PDF it made
// differs from the paper it was asked for by more than 1 mm in either direction.
bool documentSetsPaper(const QSizeF &firstPagePoints, const QPageLayout &requested);

// Whether the paper or orientation chosen in the preview needs a new PDF from the page.
bool needsNewPdf(bool documentSetsPaper, const QPageLayout &current, const QPageLayout &wanted);

// The margins the page declares in its CSS @page rule, as the engine's script reports them
// ([top, right, bottom, left] in millimetres, null where not declared); each side not declared
// keeps fallback. The engine itself lays out with the margins it is given and ignores the
// page's own.
QMarginsF pageMarginsFrom(const QVariant &declared, const QMarginsF &fallback);

// What the preview says when a print job has ended.
QString printOutcomeText(PrintOutcome outcome, const QString &reason, const QString &printer);

// "210×297 毫米" for a page size in points, rounded to whole millimetres.
QString paperSizeText(const QSizeF &points);

// The name a print job shows in the print queue: the page's title, else (a page without one,
// whose title the engine gives as its address) the address's host, else its file name; empty
// when there is none of these.
QString printJobTitle(const QString &pageTitle, const QUrl &url);

// How the preview draws and keeps a page that is pagePixels large (device pixels): whole while
// its image takes at most wholePageBytes, else in square tiles tileEdge pixels wide cut from its
// top left (those at the right and bottom edges smaller), so what is drawn and kept follows the
// view's pixels, not the page's (an A4 page at 200 % on a screen of pixel ratio 2 is 57 MB
// whole). Returns the pieces that meet visible (in the page's device pixels), row by row; none
// when it misses the page.
namespace PagePieces {
constexpr qint64 wholePageBytes = 16 * 1024 * 1024; // A4 at 200 % at ratio 1 stays whole
constexpr int tileEdge = 512;                       // 1 MiB a tile
// What the preview keeps drawn: at most this many bytes (about two screens of tiles) and at
// most this many whole pages, enough to scroll back and forth without drawing again.
constexpr qint64 cacheBudgetBytes = 64 * 1024 * 1024;
constexpr int maxWholePages = 4;
} // namespace PagePieces
QList<QRect> pagePieces(const QSize &pagePixels, const QRect &visible);
