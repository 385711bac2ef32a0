#pragma once

#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>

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
