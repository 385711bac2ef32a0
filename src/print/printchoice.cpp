#include "printchoice.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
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

QString paperKey(const QSizeF &documentMm)
{
    if (!documentMm.isValid() || documentMm.isEmpty())
        return {};
    const QPageSize standard(documentMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
    if (standard.id() != QPageSize::Custom && sameMedia(standard.size(QPageSize::Millimeter), documentMm))
        return QPageSize::key(standard.id());
    const int longer = qRound(std::max(documentMm.width(), documentMm.height()));
    const int shorter = qRound(std::min(documentMm.width(), documentMm.height()));
    return QStringLiteral("%1x%2mm").arg(longer).arg(shorter);
}

DirectPrint decideDirectPrint(const QString &chosenPrinter, const QStringList &availablePrinters)
{
    if (chosenPrinter.isEmpty())
        return DirectPrint::Preview;
    return availablePrinters.contains(chosenPrinter) ? DirectPrint::Print : DirectPrint::PrinterGone;
}

QString directPrintNotice(int pages, const QString &printer, const QSizeF &documentMm)
{
    return QCoreApplication::translate("DirectPrint", "已打印 %1 页到 %2（%3×%4 毫米）")
        .arg(pages)
        .arg(printer)
        .arg(qRound(documentMm.width()))
        .arg(qRound(documentMm.height()));
}

QString directPrinterGoneNotice(const QString &printer)
{
    return QCoreApplication::translate("DirectPrint", "打印机“%1”已不在，请在预览中选择打印机").arg(printer);
}
