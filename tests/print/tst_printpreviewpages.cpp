#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "printpreview.h"
#include "printpreviewpages.h"
#include "printpreviewrules.h"
#include "tskindata.h"

using namespace Qt::StringLiterals;

namespace {

// A4 pages ruled with thin lines, across, down and corner to corner: a piece drawn a pixel off
// or at another scale shows along every line.
QByteArray ruledPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setPen(QPen(Qt::black, writer.resolution() / 100.0)); // a quarter of a millimetre
    const int w = writer.width();
    const int h = writer.height();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        for (int x = w / 40; x < w; x += w / 17)
            painter.drawLine(x, 0, x, h);
        for (int y = h / 40; y < h; y += h / 23)
            painter.drawLine(0, y, w, y);
        painter.drawLine(0, 0, w, h);
        painter.drawLine(w, 0, 0, h);
    }
    painter.end();
    return bytes;
}

QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The zoom that makes an A4 page 3176 device pixels wide (200 % at a pixel ratio of 2, 57 MB
// whole) at whatever ratio the test runs.
qreal largePageZoom(const QWidget *list)
{
    return 4.0 / list->devicePixelRatioF();
}

} // namespace

// The preview's page list on its own: large pages in tiles, and what is around the pages.
class tst_PrintPreviewPages final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void largePageKeepsToBudget();
    void tilesShowThePageAsAWhole();
    void greyAroundPages_data();
    void greyAroundPages();
};

void tst_PrintPreviewPages::cleanup()
{
    const auto noneVisible = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(),
                            [](QWidget *w) { return w->isVisible(); });
    };
    QTRY_VERIFY(noneVisible());
}

void tst_PrintPreviewPages::largePageKeepsToBudget()
{
    constexpr int pages = 5;
    QScopedPointer<PrintPreview> preview(new PrintPreview(ruledPdf(pages), u"报告"_s, a4Layout()));
    preview->resize(900, 700);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.data()));
    PdfPageList *list = preview->pages();
    const qreal dpr = list->devicePixelRatioF();
    list->setZoom(largePageZoom(list));
    QTRY_VERIFY(list->piecesDrawn() > 0);

    // Scrolled from the first page to the last: what is kept stays within the budget (two such
    // pages whole would take 114 MB); each step draws only the tiles it brings into view, and
    // a paint without scrolling draws nothing.
    QScrollBar *bar = list->verticalScrollBar();
    for (int guard = 0; bar->value() < bar->maximum() && guard < 1000; ++guard) {
        bar->setValue(bar->value() + bar->pageStep() / 3);
        list->viewport()->repaint();
        QVERIFY2(list->cachedBytes() <= PagePieces::cacheBudgetBytes,
                 qPrintable(QString::number(list->cachedBytes())));
        const int drawn = list->piecesDrawn();
        list->viewport()->repaint();
        QCOMPARE(list->piecesDrawn(), drawn);
    }
    QCOMPARE(bar->value(), bar->maximum());
    const int columns = int(std::ceil(list->viewport()->width() * dpr / PagePieces::tileEdge)) + 1;
    const int rows = int(std::ceil(4492.0 / PagePieces::tileEdge)); // the page's height in pixels
    QVERIFY2(list->piecesDrawn() > pages && list->piecesDrawn() <= pages * rows * columns,
             qPrintable(u"%1 pieces drawn for %2 pages"_s.arg(list->piecesDrawn()).arg(pages)));
}

void tst_PrintPreviewPages::tilesShowThePageAsAWhole()
{
    QScopedPointer<PrintPreview> preview(new PrintPreview(ruledPdf(1), u"报告"_s, a4Layout()));
    preview->resize(1100, 900);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.data()));
    PdfPageList *list = preview->pages();
    const qreal dpr = list->devicePixelRatioF();
    list->setZoom(largePageZoom(list));
    QTRY_VERIFY(list->piecesDrawn() > 1); // tiles, several in view

    // The view at the device's pixels against the page drawn whole at the same size: the
    // page sits a gap of 12 from the view's top left.
    const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSizeF points = preview->document()->pagePointSize(0);
    const qreal scale = largePageZoom(list) * list->logicalDpiX() / 72.0;
    const QSize pixels =
        (QSizeF(qRound(points.width() * scale), qRound(points.height() * scale)) * dpr).toSize();
    QImage whole(pixels, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        painter.drawImage(0, 0, preview->document()->render(0, pixels));
    }
    const int origin = qRound(12 * dpr);
    const int width = std::min(shown.width() - origin, whole.width());
    const int height = std::min(shown.height() - origin, whole.height());
    QVERIFY(width > PagePieces::tileEdge && height > PagePieces::tileEdge); // a seam each way
    qint64 ink = 0;
    qint64 differ = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int expected = qGray(whole.pixel(x, y));
            const int actual = qGray(shown.pixel(origin + x, origin + y));
            ink += expected < 128 ? 1 : 0;
            differ += std::abs(expected - actual) > 64 ? 1 : 0;
        }
    }
    QVERIFY2(ink > 1000, qPrintable(QString::number(ink)));
    QVERIFY2(differ * 100 <= ink, qPrintable(u"%1 of %2 ink pixels differ"_s.arg(differ).arg(ink)));
}

void tst_PrintPreviewPages::greyAroundPages_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("system look") << false;
    // The skin gives a window's controls its own base colour.
    QTest::newRow("skin") << true;
}

void tst_PrintPreviewPages::greyAroundPages()
{
    QFETCH(bool, skinned);
    TSkinData skin;
    if (skinned)
        QCOMPARE(skin.loadSkin(), SkinReadStatus::Ok);
    QScopedPointer<PrintPreview> preview(new PrintPreview(ruledPdf(2), u"报告"_s, a4Layout()));
    preview->resize(900, 700);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.data()));
    QCOMPARE(TSkinData::isSkinned(preview.data()), skinned);
    PdfPageList *list = preview->pages();
    list->setZoom(0.3); // narrower than the view: grey beside the pages
    QTRY_VERIFY(list->piecesDrawn() > 0);
    const QImage shown = list->viewport()->grab().toImage();
    const qreal dpr = list->devicePixelRatioF();
    const QColor grey(0x80, 0x80, 0x80);
    for (const QPoint at : {QPoint(2, 2), QPoint(2, list->viewport()->height() / 2),
                            QPoint(list->viewport()->width() - 3, list->viewport()->height() - 3)})
        QCOMPARE(shown.pixelColor(at * dpr), grey);
}

QTEST_MAIN(tst_PrintPreviewPages)
#include "tst_printpreviewpages.moc"
