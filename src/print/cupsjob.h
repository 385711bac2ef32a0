#pragma once

#include <atomic>

#include <QList>
#include <QPair>
#include <QString>

#include "printrequest.h"
#include "printresult.h"

// The print system's side of a job where CUPS is the print system (Linux); elsewhere these
// say that there is none, and every job takes the raster path.

// Whether the print system takes a PDF document as it is.
bool cupsAvailable();

enum class PdfInput { Taken, NotTaken, NoSuchPrinter, NoPrintService };
// Whether the queue lists application/pdf among its document formats.
PdfInput cupsPdfInput(const QString &printer);

// The resolutions the queue offers, in dots per inch (horizontal); empty when it names none.
QList<int> cupsResolutions(const QString &printer);

// Sends the PDF to the queue as one job whose document format is PDF. Blocking: run it off the
// GUI thread. cancelled is read between the steps and while the document is written.
PrintResult cupsPrintPdf(const PrintRequest &request, const std::atomic_bool &cancelled);

// The job options for a request: copies, page-ranges and sides as chosen, media as the queue
// names it (empty: the queue's default). The printer's own duplex default is kept by sending
// no sides.
QList<QPair<QByteArray, QByteArray>> cupsJobOptions(const PrintRequest &request, const QByteArray &media);
