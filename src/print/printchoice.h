#pragma once

#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A printer as the preselection sees it: its queue name and the size of its default media.
struct PrinterMedia
{
    QString name;
    QSizeF defaultMediaMm; // invalid when the printer names none
};

// The printer whose default media matches documentMm within 1 mm (either orientation), the
// default printer first among several; else the default printer (empty when there is none).
QString choosePrinter(const QList<PrinterMedia> &printers, const QString &defaultPrinter,
                      const QSizeF &documentMm);

// choosePrinter over the printers the system has now.
QString preselectedPrinter(const QPageSize &documentSize);

// The key a paper size is kept under in the user's choices: the standard name where the size is
// one within 1 mm ("A4"), else the size in whole millimetres, the longer side first ("50x25mm").
// Either orientation gives the same key.
QString paperKey(const QSizeF &documentMm);

// The direct-print choice is kept in the user's settings (UserChoices::printerFor and
// setPrinterFor) under paperKey of the document's page size; an empty name forgets it.

// Whether a print of a paper size goes straight to a printer the user chose for it.
enum class DirectPrint {
    Preview,      // no choice for this paper: show the preview
    Print,        // print to the chosen printer without a preview
    PrinterGone,  // the chosen printer is no longer there: show the preview, with a notice
};
DirectPrint decideDirectPrint(const QString &chosenPrinter, const QStringList &availablePrinters);

// The notice after a direct print: "已打印 1 页到 标签打印机（50×25 毫米）".
QString directPrintNotice(int pages, const QString &printer, const QSizeF &documentMm);
// The notice when the chosen printer has gone and the preview came back instead.
QString directPrinterGoneNotice(const QString &printer);
