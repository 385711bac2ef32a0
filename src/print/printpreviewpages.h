#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>

class QPdfDocument;

// The pages of a PDF one under the other. Only the pages in view are drawn, at the screen's
// resolution times its device pixel ratio, and only a few drawn pages are kept: the cost stays
// about that of the pages on the screen, whatever the length of the document.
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
    // How many drawn pages are kept now, and their bytes.
    int cachedPages() const { return int(m_cache.size()); }
    qint64 cachedBytes() const;
    // How many pages have been drawn since the document was set.
    int pagesDrawn() const { return m_pagesDrawn; }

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
        QImage image;
    };
    void relayout();
    qreal effectiveZoom() const;
    QSize pageSizePx(int page) const; // in device-independent pixels
    QImage pageImage(int page, const QSize &size);
    void dropCache();

    QPointer<QPdfDocument> m_document;
    qreal m_zoom = 0;
    QList<int> m_tops; // each page's top in the scrolled area
    int m_height = 0;
    int m_lastCurrent = -1;
    int m_pagesDrawn = 0;
    bool m_firstShown = false;
    QList<Drawn> m_cache; // most recently used last
};
