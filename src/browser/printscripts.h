#pragma once

#include <QString>

class QWebEngineProfile;

// The page scripts printing needs, apart from the print job itself.

// Lets a page's print() made while it loads reach the program even when the page closes its
// window right after: the page's close() waits until the program has taken the print
// (printTakenScript), at most a few seconds after the load.
void installPrintScripts(QWebEngineProfile *profile);

// Run in a script world of the program's own, answers [document.contentType, margins]: the
// page's CSS @page margins in millimetres ([top, right, bottom, left], null where none is
// declared), which the engine would otherwise ignore.
QString pageFactsScript();

// Run in the page's main world once the program has taken the page's print(): a close() the
// page made meanwhile goes ahead.
QString printTakenScript();

// Run in the page's main world: while held, the page's print() does nothing (a PDF of the page
// is being made; see printscripts.cpp). Answers true once the page has taken it.
QString printHoldScript(bool hold);
