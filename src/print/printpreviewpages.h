#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

class QPdfDocument;

// The pages of a PDF one under the other. Only what is in view is drawn, at the screen's
// resolution times its device pixel ratio: a page whole, or a large page (200 % on a
// high-resolution screen) in tiles (pagePieces). Drawn pieces are kept within a byte budget, so
// the cost stays about that of the screen's pixels, whatever the length of the document or the
// size of its pages.
class PdfPageList final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPageList)

public:
    explicit PdfPageList(QWidget *parent = nullptr);
    ~PdfPageList() override;

    // The document is not owned; it must outlive the list or be replaced first.
    void setDocument(QPdfDocument *document);
    // 1.0 shows a page at its printed size; 0 fits the widest page into the width.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }
    // The page at the top of the view (0-based) and a way there.
    int currentPage() const;
    void scrollToPage(int page);
    // How many drawn pieces (whole pages or tiles) are kept now, and their bytes.
    int cachedPieces() const { return int(m_cache.size()); }
    qint64 cachedBytes() const;
    // How many pieces have been drawn since the document was set.
    int piecesDrawn() const { return m_piecesDrawn; }

signals:
    void currentPageChanged(int page);
    // The first page has been drawn on the screen.
    void firstPageShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Drawn
    {
        int page = -1;
        QSize pagePixels; // the whole page's size it was cut from
        QRect piece;      // in the page's device pixels
        QImage image;
        quint64 paint = 0; // the last paint that drew it
    };
    void relayout();
    qreal effectiveZoom() const;
    QSize pageSizePx(int page) const; // in device-independent pixels
    QImage pieceImage(int page, const QSize &pagePixels, const QRect &piece);
    void makeRoom(qint64 bytes, bool whole);
    void dropCache();

    QPointer<QPdfDocument> m_document;
    qreal m_zoom = 0;
    QList<int> m_tops; // each page's top in the scrolled area
    int m_height = 0;
    int m_lastCurrent = -1;
    int m_piecesDrawn = 0;
    quint64 m_paint = 0; // paints so far
    bool m_firstShown = false;
    QList<Drawn> m_cache; // most recently used last
};
