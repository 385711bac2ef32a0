#include "cupsjob.h"

// Windows has no CUPS: every job is rendered page by page into the Windows printer.

bool cupsAvailable() { return false; }

PdfInput cupsPdfInput(const QString &) { return PdfInput::NotTaken; }

QList<int> cupsResolutions(const QString &) { return {}; }

PrintResult cupsPrintPdf(const PrintRequest &request, const std::atomic_bool &)
{
    return failed(PrintFailure::NoPrintService, request.printerName);
}

QList<QPair<QByteArray, QByteArray>> cupsJobOptions(const PrintRequest &, const QByteArray &) { return {}; }
