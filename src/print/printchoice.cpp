#include "printchoice.h"

#include <cmath>

#include <QPrinterInfo>

namespace {
bool within1mm(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) <= 1.0 && std::abs(a.height() - b.height()) <= 1.0;
}

bool sameMedia(const QSizeF &media, const QSizeF &document)
{
    return media.isValid() && document.isValid()
        && (within1mm(media, document) || within1mm(media, document.transposed()));
}
} // namespace

QString choosePrinter(const QList<PrinterMedia> &printers, const QString &defaultPrinter,
                      const QSizeF &documentMm)
{
    QString match;
    for (const PrinterMedia &printer : printers) {
        if (!sameMedia(printer.defaultMediaMm, documentMm))
            continue;
        if (printer.name == defaultPrinter)
            return printer.name;
        if (match.isEmpty())
            match = printer.name;
    }
    return match.isEmpty() ? defaultPrinter : match;
}

QString preselectedPrinter(const QPageSize &documentSize)
{
    QList<PrinterMedia> printers;
    const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : infos) {
        const QPageSize media = info.defaultPageSize();
        printers.append({info.printerName(),
                         media.isValid() ? media.size(QPageSize::Millimeter) : QSizeF()});
    }
    const QSizeF documentMm = documentSize.isValid() ? documentSize.size(QPageSize::Millimeter) : QSizeF();
    return choosePrinter(printers, QPrinterInfo::defaultPrinterName(), documentMm);
}
