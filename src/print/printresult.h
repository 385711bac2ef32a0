#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "printrequest.h"

// How a print job ended, with the reason the user reads when it did not print.
struct PrintResult
{
    PrintOutcome outcome = PrintOutcome::Done;
    QString reason; // Chinese; empty when Done
};

// Why a job could not print. Each has one text for the user (failureText).
enum class PrintFailure {
    NoSuchPrinter,   // the queue is not (or no longer) there
    NotAccepting,    // the queue exists but takes no jobs now
    Refused,         // the print system or printer answered the job with an error
    NoPrintService,  // the print system cannot be reached
    UnreadableFile,  // the finished PDF cannot be read
    NoPages,         // the page range leaves no page of the document
};

QString failureText(PrintFailure failure, const QString &printer, const QString &detail = {});
PrintResult failed(PrintFailure failure, const QString &printer, const QString &detail = {});

// The 0-based pages of a document of pageCount pages that 1-based inclusive ranges select, in
// the order given; an empty list of ranges selects every page. Parts beyond the document are
// dropped.
QList<int> selectedPages(const QList<QPair<int, int>> &ranges, int pageCount);
