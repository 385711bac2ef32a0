#pragma once

#include <atomic>

#include <QList>

#include "printrequest.h"
#include "printresult.h"

// The resolution a page is rendered at for a printer that offers these resolutions: the finest
// up to 600 dpi; 600 when it offers only finer ones; 300 when it names none that is usable.
int rasterDpi(const QList<int> &supportedDpi);

// Prints the PDF through the platform's printer (QPrinter) as one image per page, rendered at
// rasterDpi and scaled to fit the paper; each page's image is freed before the next is made.
// Blocking: run it off the GUI thread. cancelled is read between pages.
PrintResult rasterPrint(const PrintRequest &request, const std::atomic_bool &cancelled);
