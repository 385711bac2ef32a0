#pragma once

#include <QByteArray>
#include <QPageLayout>

#include <functional>

class QWebEnginePage;

// Whatever asked to print, and how its PDF is made.
struct PrintSource
{
    bool mainFrame = true;
    // Makes the PDF and calls done once with it (empty on failure). The main frame is laid out on
    // the given paper; a frame alone (Qt 6.8) is laid out by the engine on its own default paper.
    std::function<void(const QPageLayout &layout, std::function<void(const QByteArray &)> done)>
        makePdf;
};

// Hands every print() of the page's scripts to handle. Qt 6.8 tells which frame asked, and a
// frame's print() prints that frame; Qt 6.4 reports every frame's print() as the page's own.
// This file is the only place that knows which of the two it is built against.
void routePrintRequests(QWebEnginePage *page, std::function<void(const PrintSource &)> handle);

// The whole page, as Ctrl+P and the context menu print it.
PrintSource mainFramePrintSource(QWebEnginePage *page);
