#include "rasterjob.h"

#include "cupsjob.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
constexpr int finestDpi = 600;
constexpr int coarsestDpi = 150;

QPrinter::DuplexMode printerDuplex(DuplexMode mode)
{
    switch (mode) {
    case DuplexMode::PrinterDefault:
        break;
    case DuplexMode::OneSided:
        return QPrinter::DuplexNone;
    case DuplexMode::LongEdge:
        return QPrinter::DuplexLongSide;
    case DuplexMode::ShortEdge:
        return QPrinter::DuplexShortSide;
    }
    return QPrinter::DuplexAuto;
}

// One paper for the whole job (printers take no change of paper inside a job everywhere): the
// printer's own paper within 1 mm of the chosen size (else of the first printed page), either way
// round, else that size itself; turned so that its shape is the first page's. The PDF already has
// the orientation the user chose.
QPageLayout jobLayout(const PrintRequest &request, const QSizeF &firstPage, const QList<QPageSize> &printerSizes)
{
    const QSizeF media = request.pageSize.isValid() ? request.pageSize.size(QPageSize::Point) : firstPage;
    constexpr qreal oneMm = 72.0 / 25.4;
    const auto near = [](const QSizeF &a, const QSizeF &b) {
        return qAbs(a.width() - b.width()) <= oneMm && qAbs(a.height() - b.height()) <= oneMm;
    };
    QPageSize paper(media, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    for (const QPageSize &size : printerSizes) {
        const QSizeF points = size.size(QPageSize::Point);
        if (near(points, media) || near(points, media.transposed())) {
            paper = size;
            break;
        }
    }
    const QSizeF paperPoints = paper.size(QPageSize::Point);
    const bool pageWide = firstPage.width() > firstPage.height();
    const bool paperWide = paperPoints.width() > paperPoints.height();
    return QPageLayout(paper, pageWide == paperWide ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF());
}
} // namespace

int rasterDpi(const QList<int> &supportedDpi)
{
    int best = 0;
    bool finer = false;
    for (const int dpi : supportedDpi) {
        if (dpi > finestDpi)
            finer = true;
        else if (dpi >= coarsestDpi)
            best = std::max(best, dpi);
    }
    if (best > 0)
        return best;
    return finer ? finestDpi : 300;
}

PrintResult rasterPrint(const PrintRequest &request, const std::atomic_bool &cancelled)
{
    const QString &name = request.printerName;
    QPdfDocument document;
    if (document.load(request.pdfPath) != QPdfDocument::Error::None)
        return failed(PrintFailure::UnreadableFile, name);
    const QList<int> pages = selectedPages(request.pageRanges, document.pageCount());
    if (pages.isEmpty())
        return failed(PrintFailure::NoPages, name);

    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return failed(PrintFailure::NoSuchPrinter, name);
    QPrinter printer(info, QPrinter::HighResolution);
    // An unknown name leaves the printer on another queue silently: never print there.
    if (printer.printerName() != name)
        return failed(PrintFailure::NoSuchPrinter, name);
    // Qt's CUPS printer offers 72 dpi only; the queue itself names its real resolutions.
    printer.setResolution(rasterDpi(printer.supportedResolutions() + cupsResolutions(name)));
    printer.setDocName(request.jobTitle);
    printer.setCopyCount(std::max(request.copies, 1));
    if (request.duplex != DuplexMode::PrinterDefault)
        printer.setDuplex(printerDuplex(request.duplex));
    printer.setFullPage(true);
    // A paper the printer does not take leaves it on its own default; the pages are scaled to that.
    printer.setPageLayout(jobLayout(request, document.pagePointSize(pages.first()), info.supportedPageSizes()));

    if (cancelled)
        return {PrintOutcome::Cancelled, {}};
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(PrintFailure::Refused, name);
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (cancelled) {
            printer.abort();
            painter.end();
            return {PrintOutcome::Cancelled, {}};
        }
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return failed(PrintFailure::Refused, name);
        }
        // The page fills as much of the paper as its proportions allow, centred.
        const QSizeF points = document.pagePointSize(pages[i]);
        if (points.isEmpty())
            continue;
        const QSize target = points.scaled(QSizeF(paper.size()), Qt::KeepAspectRatio).toSize();
        QImage image = document.render(pages[i], target);
        if (image.isNull()) {
            painter.end();
            return failed(PrintFailure::UnreadableFile, name);
        }
        // The page comes transparent: white goes under it in place, so one image per page is
        // all the memory the job holds.
        {
            QPainter under(&image);
            under.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            under.fillRect(image.rect(), Qt::white);
        }
        image.convertTo(QImage::Format_RGB32);
        const QPoint at(paper.x() + (paper.width() - image.width()) / 2,
                        paper.y() + (paper.height() - image.height()) / 2);
        painter.drawImage(at, image);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return failed(PrintFailure::Refused, name);
    return {};
}
