/*
 * Widget tests of the print preview window, run on PDFs made in memory. They cover page drawing
 * and its cache while scrolling, and asking for a new PDF when paper or orientation change. They
 * also cover paper fixed by the document, page-range checks, saving, Alt-key access to the
 * controls, the remembered direct-print choice per paper, and the width of the notice's buttons.
 * Each test builds a PrintPreview from makePdf bytes and an A4 layout, reaches controls by object
 * name, and closes it at the end. The tests expect the close to destroy the preview, which the
 * QPointer observes.
 */
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "printchoicenotice.h"
#include "printpreview.h"
#include "printpreviewpages.h"
#include "userchoices.h"

using namespace Qt::StringLiterals;

namespace {

// A PDF of pages pages of size, each with its number in large type.
QByteArray makePdf(int pages, const QPageSize &size = QPageSize(QPageSize::A4))
{
    // The writer draws into a QBuffer over bytes, so the PDF is never written to disk.
    // painter.end() finishes the document before the bytes are returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(size);
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    QPainter painter(&writer);
    QFont font = painter.font();
    // Pages taller than 100 mm get 36 pt type and smaller ones, such as a 50 x 25 mm label, get 8
    // pt, so the number fits the page.
    font.setPointSize(size.size(QPageSize::Millimeter).height() > 100 ? 36 : 8);
    painter.setFont(font);
    for (int i = 0; i < pages; ++i) {
        // QPdfWriter begins with one page, so only the pages after the first need newPage().
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(50, 400), u"PAGE %1"_s.arg(i + 1));
    }
    painter.end();
    return bytes;
}

QPageLayout a4Layout()
{
    // This is the layout the preview is told the page asked for: A4 portrait with 10 mm margins.
    // paperChangeAsksForNewPdf expects these margins to be carried into every new request.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

} // namespace

class tst_PrintPreview final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void drawsOnlyPagesInView_data();
    void drawsOnlyPagesInView();
    void paperChangeAsksForNewPdf();
    void pageSetPaperStaysFixed();
    void badPageRangeStopsPrinting();
    void savesTheSamePdf();
    void choicesByKeyboard_data();
    void choicesByKeyboard();
    void directChoiceFollowsPaper();
    void directPrintNoticeButtonsKeepCaptionsClear_data();
    void directPrintNoticeButtonsKeepCaptionsClear();
};

void tst_PrintPreview::cleanup()
{
    // Waits until every top-level window is hidden, so one test's preview is gone before the next
    // test begins.
    const auto noneVisible = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible(); });
    };
    QTRY_VERIFY(noneVisible());
}

void tst_PrintPreview::drawsOnlyPagesInView_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("4 pages, 100 %") << 4 << 1.0;
    QTest::newRow("60 pages, 100 %") << 60 << 1.0;
    QTest::newRow("60 pages, 200 %") << 60 << 2.0;
    // The row name gives zoom 0 as fit width, and the memory bound below counts it as 100 %.
    QTest::newRow("60 pages, fit width") << 60 << 0.0;
}

void tst_PrintPreview::drawsOnlyPagesInView()
{
    QFETCH(int, pages);
    QFETCH(qreal, zoom);
    QPointer<PrintPreview> preview = new PrintPreview(makePdf(pages), u"报告"_s, a4Layout());
    preview->resize(900, 700);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    PdfPageList *list = preview->pages();
    list->setZoom(zoom);
    // Drawing follows the show, so the count is polled. At first only the pages in view may be
    // drawn, at most three of them.
    QTRY_VERIFY(list->piecesDrawn() > 0);
    QVERIFY2(list->piecesDrawn() <= 3, qPrintable(QString::number(list->piecesDrawn())));

    // Scrolled from the first page to the last: every page is drawn once on the way, and no
    // more than a few are ever kept.
    QScrollBar *bar = list->verticalScrollBar();
    int kept = 0;
    // Scrolling moves half a page step at a time so that no page is skipped between paints, and
    // repaint() paints at once. The guard ends the loop if the bar stops moving.
    for (int guard = 0; bar->value() < bar->maximum() && guard < 10000; ++guard) {
        bar->setValue(bar->value() + bar->pageStep() / 2);
        list->viewport()->repaint();
        kept = std::max(kept, list->cachedPieces());
    }
    QCOMPARE(bar->value(), bar->maximum());
    // currentPage() is read as zero-based: at the bottom it must be one of the last three pages,
    // which may share the view.
    QCOMPARE(list->currentPage() + 1 >= pages - 2, true);
    QVERIFY2(list->piecesDrawn() >= pages, qPrintable(u"%1 drawn, max %2, step %3"_s.arg(list->piecesDrawn()).arg(bar->maximum()).arg(bar->pageStep())));
    // Each page is drawn once, with up to four redrawn, so at most 64 pieces for 60 pages.
    QVERIFY2(list->piecesDrawn() <= pages + 4, qPrintable(QString::number(list->piecesDrawn())));
    // kept is the largest cachedPieces() seen at any step of the scroll.
    QVERIFY(kept <= 4);
    // A page is drawn for the screen, not the printer: at 200 % an A4 page is about 1600 pixels
    // wide at 96 dpi.
    const qreal dpr = list->devicePixelRatioF();
    // Zoom 0 counts as 1. At zoom 2, 96 dpi and ratio 1 this gives 2 × 210 / 25.4 × 96 ≈ 1587
    // pixels wide.
    const qreal expected = (zoom > 0 ? zoom : 1.0) * 210 / 25.4 * list->logicalDpiX() * dpr;
    // The 1.5 covers the A4 page's height, which is 297 / 210 ≈ 1.41 times its width.
    QVERIFY(list->cachedBytes() <= kept * qint64(expected * expected * 1.5 * 4) + 1);
    preview->close();
    QTRY_VERIFY(!preview);
}

void tst_PrintPreview::paperChangeAsksForNewPdf()
{
    QPointer<PrintPreview> preview = new PrintPreview(makePdf(2), u"报告"_s, a4Layout());
    preview->show();
    QVERIFY(!preview->paperSetByDocument());
    auto *paper = preview->findChild<QComboBox *>(u"PaperSize"_s);
    auto *orientation = preview->findChild<QComboBox *>(u"Orientation"_s);
    auto *save = preview->findChild<QPushButton *>(u"SaveAsPdf"_s);
    QVERIFY(paper->isEnabled() && orientation->isEnabled());
    // layoutRequested carries the QPageLayout for which the preview wants a new PDF.
    QSignalSpy asked(preview.data(), &PrintPreview::layoutRequested);

    // The paper entries carry the QPageSize id as their item data.
    paper->setCurrentIndex(paper->findData(int(QPageSize::A5)));
    QCOMPARE(asked.size(), 1);
    const auto wanted = asked.takeFirst().first().value<QPageLayout>();
    QVERIFY(wanted.pageSize().isEquivalentTo(QPageSize(QPageSize::A5)));
    QCOMPARE(wanted.margins(), a4Layout().margins()); // the page's own margins stay
    // Until the new PDF has come, the old one can be neither printed nor saved.
    QVERIFY(!save->isEnabled());
    // Handing over the new PDF with the requested layout re-enables saving and replaces the pages:
    // three A5 pages now.
    preview->setPdf(makePdf(3, QPageSize(QPageSize::A5)), wanted);
    QVERIFY(save->isEnabled());
    QCOMPARE(preview->document()->pageCount(), 3);

    // Index 1 is landscape. takeFirst emptied the spy, so one entry here means exactly one new
    // request.
    orientation->setCurrentIndex(1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().value<QPageLayout>().orientation(), QPageLayout::Landscape);

    // The page went away meanwhile: the preview keeps what it has and says so.
    preview->setRelayoutAvailable(false, u"页面已关闭"_s);
    // With relayout unavailable the paper choice is locked, while the PDF already held can still
    // be saved, and the reason given becomes the status.
    QVERIFY(!paper->isEnabled());
    QVERIFY(save->isEnabled());
    QCOMPARE(preview->statusText(), u"页面已关闭"_s);
    preview->close();
    QTRY_VERIFY(!preview);
}

void tst_PrintPreview::pageSetPaperStaysFixed()
{
    const QPageSize label(QSizeF(50, 25), QPageSize::Millimeter);
    QPointer<PrintPreview> preview = new PrintPreview(makePdf(1, label), u"标签"_s, a4Layout());
    preview->show();
    // A 50 x 25 mm PDF under an A4 request counts as paper set by the document, so the paper box
    // is locked and shows the document's size.
    QVERIFY(preview->paperSetByDocument());
    auto *paper = preview->findChild<QComboBox *>(u"PaperSize"_s);
    QVERIFY(!paper->isEnabled());
    QVERIFY2(paper->currentText().contains(u"50×25 毫米"), qPrintable(paper->currentText()));
    QSignalSpy asked(preview.data(), &PrintPreview::layoutRequested);
    preview->findChild<QComboBox *>(u"Orientation"_s)->setCurrentIndex(1);
    // Turning the orientation asks for nothing, because the document fixes its own paper.
    QCOMPARE(asked.size(), 0);
    preview->close();
    QTRY_VERIFY(!preview);
}

void tst_PrintPreview::badPageRangeStopsPrinting()
{
    QPointer<PrintPreview> preview = new PrintPreview(makePdf(5), u"报告"_s, a4Layout());
    preview->show();
    auto *range = preview->findChild<QLineEdit *>(u"PageRange"_s);
    auto *print = preview->findChild<QPushButton *>(u"PrintButton"_s);
    range->setText(u"2-9"_s);
    // Page 9 lies past the 5 pages, so printing is disabled and the tooltip names the page count.
    QVERIFY(!print->isEnabled());
    QVERIFY(range->toolTip().contains(u"5"));
    range->setText(u"2-4"_s);
    QVERIFY(range->toolTip().isEmpty());
    // With a printer at hand the range is all that held printing back.
    if (!preview->findChild<QComboBox *>(u"PrinterChoice"_s)->currentData().toString().isEmpty())
        QVERIFY(print->isEnabled());
    else
        QVERIFY(preview->statusText().contains(u"没有可用的打印机"));
    preview->close();
    QTRY_VERIFY(!preview);
}

void tst_PrintPreview::savesTheSamePdf()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"报告.pdf"_s);
    const QByteArray pdf = makePdf(2);
    QPointer<PrintPreview> preview = new PrintPreview(pdf, u"报告"_s, a4Layout());
    preview->show();
    preview->findChild<QPushButton *>(u"SaveAsPdf"_s)->click();
    QFileDialog *files = nullptr;
    // The save dialog is looked up as a child widget of the preview and polled until it is shown.
    QTRY_VERIFY((files = preview->findChild<QFileDialog *>()) && files->isVisible());
    files->selectFile(target);
    // fileNameEdit is the name field of Qt's widget-based file dialog. Filling it as well makes
    // accepting the dialog take target.
    if (auto *name = files->findChild<QLineEdit *>(u"fileNameEdit"_s))
        name->setText(target);
    static_cast<QDialog *>(files)->accept();
    QFile saved(target);
    QTRY_VERIFY(saved.exists());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file must equal the bytes the preview was given, byte for byte.
    QCOMPARE(saved.readAll(), pdf);
    QVERIFY(preview->statusText().startsWith(u"已保存"));
    preview->close();
    QTRY_VERIFY(!preview);
}

void tst_PrintPreview::choicesByKeyboard_data()
{
    // Each row pairs an Alt shortcut letter with the object name of the control it must focus.
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("choice");
    // The printer choice is left out: without printers (as here) it is disabled.
    QTest::newRow("copies") << 'c' << u"Copies"_s;
    QTest::newRow("pages") << 'r' << u"PageRange"_s;
    QTest::newRow("paper") << 's' << u"PaperSize"_s;
    QTest::newRow("orientation") << 'o' << u"Orientation"_s;
    QTest::newRow("duplex") << 'd' << u"Duplex"_s;
    QTest::newRow("zoom") << 'z' << u"ZoomChoice"_s;
}

void tst_PrintPreview::choicesByKeyboard()
{
    QFETCH(char, letter);
    QFETCH(QString, choice);
    auto *preview = new PrintPreview(makePdf(2), u"report"_s, a4Layout());
    const QPointer<PrintPreview> guard(preview);
    // The guard closes the preview even when a check below fails and returns early. The QPointer
    // keeps it from touching a preview that is already gone.
    const auto closePreview = qScopeGuard([&] {
        if (guard)
            guard->close();
    });
    preview->show();
    // Keyboard shortcuts and focus need an active window, not just an exposed one.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, letter, Qt::AltModifier);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), choice);
}

void tst_PrintPreview::directChoiceFollowsPaper()
{
    // UserChoices holds a remembered printer per paper key, and A5 is given office beforehand.
    UserChoices choices{QString()};
    choices.setPrinterFor(u"A5"_s, u"office"_s);
    QPointer<PrintPreview> preview = new PrintPreview(makePdf(2), u"报告"_s, a4Layout());
    preview->show();
    auto *direct = preview->findChild<QCheckBox *>(u"DirectPrintChoice"_s);
    QVERIFY(!direct->isVisible()); // nowhere to keep a choice: no box
    // Once it has somewhere to keep choices, the box appears and names the current paper, A4. No
    // printer is kept for A4, so the box is unchecked.
    preview->setChoices(&choices);
    QVERIFY(direct->isVisible());
    QCOMPARE(preview->paperChoiceKey(), u"A4"_s);
    QCOMPARE(direct->text(), u"以后此纸张（210×297 毫米）直接打印到此打印机"_s);
    QVERIFY(!direct->isChecked());

    // A new PDF on other paper: the box speaks of that paper and shows its choice.
    QPageLayout a5 = a4Layout();
    a5.setPageSize(QPageSize(QPageSize::A5));
    preview->setPdf(makePdf(3, QPageSize(QPageSize::A5)), a5);
    QCOMPARE(preview->paperChoiceKey(), u"A5"_s);
    QCOMPARE(direct->text(), u"以后此纸张（148×210 毫米）直接打印到此打印机"_s);
    // The box is checked because the choices already name office for A5.
    QVERIFY(direct->isChecked());
    // Closing without printing changes no choice.
    direct->setChecked(false);
    preview->close();
    QTRY_VERIFY(!preview);
    QCOMPARE(choices.printerFor(u"A5"_s), u"office"_s);
}

void tst_PrintPreview::directPrintNoticeButtonsKeepCaptionsClear_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 pt, as in the program's window") << 9;
    QTest::newRow("12 pt") << 12;
}

void tst_PrintPreview::directPrintNoticeButtonsKeepCaptionsClear()
{
    // At its narrowest the system look's button leaves "显示打印预览" a few pixels from its frame.
    QFETCH(int, pointSize);
    // The font is set on the parent view, so the notice and its buttons take this row's point
    // size.
    QWidget view;
    QFont font = view.font();
    font.setPointSize(pointSize);
    view.setFont(font);
    view.resize(400, 200);
    auto *notice = new DirectPrintNotice(&view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    notice->showNotice(u"已打印 1 页到 label（50×25 毫米）"_s, true);
    // Sized to its hint, the notice is at its narrowest laid-out width, where the buttons are
    // tightest.
    notice->resize(notice->sizeHint().width(), notice->sizeHint().height());
    const auto buttons = notice->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    for (const QPushButton *button : buttons) {
        const int caption = button->fontMetrics().horizontalAdvance(button->text());
        // Each button must be at least its caption's advance plus 10 pixels on each side.
        QVERIFY2(button->width() >= caption + 2 * 10,
                 qPrintable(u"%1: %2 wide for a caption %3 wide"_s.arg(button->text())
                                .arg(button->width()).arg(caption)));
    }
}

// QTEST_MAIN creates the QApplication that these widgets need.
QTEST_MAIN(tst_PrintPreview)
#include "tst_printpreview.moc"
