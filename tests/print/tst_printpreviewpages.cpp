#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "printpreview.h"
#include "printpreviewpages.h"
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

} // namespace

// The preview's page list on its own.
class tst_PrintPreviewPages final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void greyAroundPages_data();
    void greyAroundPages();
};

void tst_PrintPreviewPages::cleanup()
{
    const auto noneVisible = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible(); });
    };
    QTRY_VERIFY(noneVisible());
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
    QTRY_VERIFY(list->pagesDrawn() > 0);
    const QImage shown = list->viewport()->grab().toImage();
    const qreal dpr = list->devicePixelRatioF();
    const QColor grey(0x80, 0x80, 0x80);
    for (const QPoint at : {QPoint(2, 2), QPoint(2, list->viewport()->height() / 2),
                            QPoint(list->viewport()->width() - 3, list->viewport()->height() - 3)})
        QCOMPARE(shown.pixelColor(at * dpr), grey);
}

QTEST_MAIN(tst_PrintPreviewPages)
#include "tst_printpreviewpages.moc"
