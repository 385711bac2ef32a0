#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPair>
#include <QString>

enum class DuplexMode { PrinterDefault, OneSided, LongEdge, ShortEdge };

// One print job as the user chose it: which finished PDF goes to which printer, and how.
struct PrintRequest
{
    QString printerName;                // a queue name as QPrinterInfo gives it
    QString pdfPath;                    // the finished PDF, as the engine or server made it
    QString jobTitle;
    int copies = 1;
    QList<QPair<int, int>> pageRanges;  // 1-based, inclusive; empty = every page
    QPageSize pageSize;                 // media; invalid = the document's own size
    // The orientation the PDF was made in. The pages already have it: on paper each page keeps
    // its own shape, so this never turns a page a second time.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    DuplexMode duplex = DuplexMode::PrinterDefault;
};

enum class PrintOutcome { Done, Failed, Cancelled };
