#include "printpreviewpages.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QScrollBar>

#include <algorithm>

#include "printpreviewrules.h"

namespace {

constexpr int pageGap = 12; // between pages and around them, in pixels
// The grey around the pages, painted by the list itself: a scroll area's viewport fills with
// its palette's Base role, which the system look and the skin's style both keep white.
constexpr QRgb backdrop = 0xff808080;

// A soft shadow around a page, a little below it, and a thin edge: translucent rings that darken
// towards the page (a solid offset rectangle read as a hard dark line). Painted in logical
// pixels, so it scales with the screen's pixel ratio; a few rectangles a page, no image.
void drawPageShadow(QPainter &painter, const QRect &page)
{
    constexpr int spread = 4; // within pageGap
    const QRect base = page.translated(0, 1);
    for (int ring = spread; ring >= 1; --ring)
        painter.fillRect(base.adjusted(-ring, -ring, ring, ring), QColor(0, 0, 0, 16));
    painter.fillRect(page.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 48));
}

} // namespace

PdfPageList::PdfPageList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
}

PdfPageList::~PdfPageList() = default;

void PdfPageList::setDocument(QPdfDocument *document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    m_piecesDrawn = 0;
    m_firstShown = false;
    m_lastCurrent = -1;
    if (m_document)
        connect(m_document, &QPdfDocument::pageCountChanged, this, [this] {
            dropCache();
            relayout();
        });
    dropCache();
    relayout();
    verticalScrollBar()->setValue(0);
}

void PdfPageList::setZoom(qreal zoom)
{
    if (qFuzzyCompare(zoom + 1, m_zoom + 1))
        return;
    const int page = currentPage();
    m_zoom = zoom;
    dropCache();
    relayout();
    scrollToPage(page);
}

int PdfPageList::currentPage() const
{
    if (m_tops.isEmpty())
        return 0;
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    const auto next = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max(0, int(next - m_tops.begin()) - 1);
}

void PdfPageList::scrollToPage(int page)
{
    if (page >= 0 && page < m_tops.size())
        verticalScrollBar()->setValue(m_tops.at(page) - pageGap);
}

qint64 PdfPageList::cachedBytes() const
{
    qint64 bytes = 0;
    for (const Drawn &d : m_cache)
        bytes += d.image.sizeInBytes();
    return bytes;
}

qreal PdfPageList::effectiveZoom() const
{
    if (m_zoom > 0 || !m_document || m_document->pageCount() == 0)
        return m_zoom > 0 ? m_zoom : 1.0;
    qreal widest = 1;
    // The first pages tell the width; a long document is not walked for it.
    for (int i = 0; i < std::min(m_document->pageCount(), 8); ++i)
        widest = std::max(widest, m_document->pagePointSize(i).width());
    const qreal available = std::max(50, viewport()->width() - 2 * pageGap);
    return available / (widest * logicalDpiX() / 72.0);
}

QSize PdfPageList::pageSizePx(int page) const
{
    const QSizeF points = m_document->pagePointSize(page);
    const qreal scale = effectiveZoom() * logicalDpiX() / 72.0;
    return QSize(std::max(1, qRound(points.width() * scale)),
                 std::max(1, qRound(points.height() * scale)));
}

void PdfPageList::relayout()
{
    m_tops.clear();
    int y = pageGap;
    int widest = 0;
    const int pages = m_document ? m_document->pageCount() : 0;
    m_tops.reserve(pages);
    for (int i = 0; i < pages; ++i) {
        const QSize size = pageSizePx(i);
        m_tops.append(y);
        y += size.height() + pageGap;
        widest = std::max(widest, size.width());
    }
    m_height = y;
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, widest + 2 * pageGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void PdfPageList::dropCache()
{
    m_cache.clear();
}

// Room first, so a new piece is not drawn on top of what it replaces: the least recently used
// out, never a piece the paint in progress has drawn (a screen larger than the budget costs its
// own pixels and no more).
void PdfPageList::makeRoom(qint64 bytes, bool whole)
{
    const auto isWhole = [](const Drawn &d) { return d.piece.size() == d.pagePixels; };
    qint64 kept = cachedBytes();
    qsizetype wholeKept = std::count_if(m_cache.cbegin(), m_cache.cend(), isWhole);
    const auto full = [&] {
        return kept + bytes > PagePieces::cacheBudgetBytes
               || (whole && wholeKept >= PagePieces::maxWholePages);
    };
    for (qsizetype i = 0; i < m_cache.size() && full();) {
        if (m_cache.at(i).paint == m_paint) {
            ++i;
            continue;
        }
        kept -= m_cache.at(i).image.sizeInBytes();
        wholeKept -= isWhole(m_cache.at(i)) ? 1 : 0;
        m_cache.removeAt(i);
    }
}

QImage PdfPageList::pieceImage(int page, const QSize &pagePixels, const QRect &piece)
{
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        const Drawn &d = m_cache.at(i);
        if (d.page == page && d.pagePixels == pagePixels && d.piece == piece) {
            m_cache.move(i, m_cache.size() - 1);
            m_cache.last().paint = m_paint;
            return m_cache.last().image;
        }
    }
    const bool whole = piece.size() == pagePixels;
    makeRoom(qint64(piece.width()) * piece.height() * 4, whole);

    QImage image;
    if (whole) {
        image = m_document->render(page, pagePixels);
    } else {
        // QtPdf (6.4 and 6.8 alike) scales a clipped render by (clip width - 1) / image width:
        // a clip one pixel larger each way than the image draws the piece at the page's scale.
        QPdfDocumentRenderOptions options;
        options.setScaledSize(pagePixels);
        options.setScaledClipRect(piece.adjusted(0, 0, 1, 1));
        image = m_document->render(page, piece.size(), options);
    }
    // The engine draws on transparency; paper is white, put behind the drawing in place (a
    // second image would double the cost). Opaque then, it is blitted rather than blended.
    if (image.isNull()) {
        image = QImage(piece.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
    } else {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(image.rect(), Qt::white);
        painter.end();
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    ++m_piecesDrawn;
    m_cache.append({page, pagePixels, piece, image, m_paint});
    return image;
}

void PdfPageList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor::fromRgb(backdrop));
    if (!m_document || m_tops.isEmpty())
        return;
    ++m_paint;
    const qreal dpr = devicePixelRatioF();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const QRect visible = event->rect().translated(left, top);
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), visible.top());
    int page = std::max(0, int(it - m_tops.begin()) - 1);
    for (; page < m_tops.size() && m_tops.at(page) <= visible.bottom(); ++page) {
        const QSize size = pageSizePx(page);
        const int x = std::max(pageGap, (viewport()->width() - size.width()) / 2);
        const QRect placed(QPoint(x, m_tops.at(page)), size);
        const QRect seen = placed.intersected(visible).translated(-placed.topLeft());
        if (seen.isEmpty())
            continue;
        const QRect onScreen = placed.translated(-left, -top);
        drawPageShadow(painter, onScreen);
        // The part in view in the page's device pixels, rounded outwards.
        const QSize pixels = (QSizeF(size) * dpr).toSize();
        const QRect seenPixels =
            QRectF(QPointF(seen.topLeft()) * dpr, QSizeF(seen.size()) * dpr).toAlignedRect();
        for (const QRect &piece : pagePieces(pixels, seenPixels))
            painter.drawImage(QPointF(onScreen.topLeft()) + QPointF(piece.topLeft()) / dpr,
                              pieceImage(page, pixels, piece));
    }
    if (!m_firstShown) {
        m_firstShown = true;
        emit firstPageShown();
    }
}

void PdfPageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A view at the top stays at the top (the first layout happens at whatever size came first).
    const int page = verticalScrollBar()->value() > 0 ? currentPage() : 0;
    if (m_zoom <= 0)
        dropCache();
    relayout();
    if (m_zoom <= 0)
        scrollToPage(page);
}

void PdfPageList::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        emit currentPageChanged(page);
    }
}
