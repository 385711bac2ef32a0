// How much the print preview costs: for reports of several lengths, the engine makes the PDF,
// then the preview is shown and scrolled from the first page to the last at a zoom. Prints, per
// case, the rise of the process's peak resident memory over what it held once the PDF had come,
// the time from the PDF's arrival to the first page on the screen, the pieces (whole pages or
// tiles) drawn and the most kept, and the slowest scroll step.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <malloc.h>

#include "printpreview.h"
#include "printpreviewpages.h"

using namespace Qt::StringLiterals;

namespace {

// A field of /proc/self/status in kB.
long statusKb(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Sets the peak (VmHWM) to what the process holds now.
void resetPeak()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString reportHtml(int rows)
{
    QString body;
    for (int i = 1; i <= rows; ++i)
        body += u"<tr><td>S-%1</td><td>血清</td><td>谷丙转氨酶</td><td>%2 U/L</td><td>合格</td></tr>"_s
                    .arg(i, 5, 10, QChar(u'0'))
                    .arg(i % 97 + 3);
    return u"<!DOCTYPE html><html><head><meta charset='utf-8'><title>检验结果报告</title></head><body>"
           "<h1>检验结果报告</h1><table border='1' cellspacing='0' cellpadding='3' style='width:100%'>"_s
           + body + u"</table></body></html>"_s;
}

QByteArray makePdf(QWebEnginePage &page, int rows)
{
    QEventLoop loop;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    page.setHtml(reportHtml(rows));
    loop.exec();
    QByteArray pdf;
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    page.printToPdf(
        [&](const QByteArray &result) {
            pdf = result;
            loop.quit();
        },
        a4);
    loop.exec();
    return pdf;
}

int pageCount(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QList<int> lengths = {4, 40, 60};
    const QList<qreal> zooms = {1.0, 2.0};
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);

    std::printf("| pages | zoom | peak rise (MB) | shown after (ms) | pieces drawn | most kept | most kept (MB) | scroll (ms) | slowest step (ms) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const int wanted : lengths) {
        // Rows for the length asked: one try, then scaled by what came.
        int rows = wanted * 40;
        QByteArray pdf = makePdf(page, rows);
        const int first = pageCount(pdf);
        if (first != wanted && first > 0) {
            rows = rows * wanted / first;
            pdf = makePdf(page, rows);
        }
        const int pages = pageCount(pdf);
        for (const qreal zoom : zooms) {
            malloc_trim(0);
            QCoreApplication::processEvents();
            const long before = statusKb("VmRSS");
            resetPeak();
            QElapsedTimer clock;
            clock.start();
            auto *preview = new PrintPreview(pdf, u"检验结果报告"_s,
                                             QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
            preview->resize(1100, 820);
            PdfPageList *list = preview->pages();
            qint64 shownMs = -1;
            QObject::connect(list, &PdfPageList::firstPageShown, preview,
                             [&] { shownMs = clock.elapsed(); });
            preview->show();
            if (shownMs < 0) {
                // Until the first page is on screen (a window that is not exposed yet draws
                // nothing), at most 10 s.
                QEventLoop wait;
                QObject::connect(list, &PdfPageList::firstPageShown, &wait, &QEventLoop::quit);
                QTimer::singleShot(10000, &wait, &QEventLoop::quit);
                wait.exec();
            }
            list->setZoom(zoom);
            QScrollBar *bar = list->verticalScrollBar();
            int kept = 0;
            qint64 keptBytes = 0;
            qint64 slowestMs = 0; // a step of half a screen: its drawing and the events after
            QElapsedTimer scroll;
            scroll.start();
            for (int guard = 0; guard < 100000; ++guard) {
                QElapsedTimer step;
                step.start();
                list->viewport()->repaint();
                QCoreApplication::processEvents();
                slowestMs = std::max(slowestMs, step.elapsed());
                kept = std::max(kept, list->cachedPieces());
                keptBytes = std::max(keptBytes, list->cachedBytes());
                if (bar->value() >= bar->maximum())
                    break;
                bar->setValue(bar->value() + bar->pageStep() / 2);
            }
            const qint64 scrollMs = scroll.elapsed();
            const long peak = statusKb("VmHWM");
            std::printf("| %d | %.0f %% | %.1f | %lld | %d | %d | %.1f | %lld | %lld |\n", pages,
                        zoom * 100, (peak - before) / 1024.0, static_cast<long long>(shownMs),
                        list->piecesDrawn(), kept, keptBytes / 1048576.0,
                        static_cast<long long>(scrollMs), static_cast<long long>(slowestMs));
            std::fflush(stdout);
            delete preview;
        }
    }
    return 0;
}
