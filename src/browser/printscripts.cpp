#include "printscripts.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

using namespace Qt::StringLiterals;

namespace {

// The page's type and its CSS @page margins in millimetres ([top, right, bottom, left], null
// where none is declared). The engine lays out with the margins it is given and ignores the
// page's own, so they are read here and passed on.
const QString pageFacts = uR"JS((() => {
  const mm = (value) => {
    if (!value || value === 'auto' || value.endsWith('%')) return null;
    const probe = document.createElement('div');
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.width = value;
    if (!probe.style.width || !document.documentElement) return null;
    document.documentElement.appendChild(probe);
    const px = probe.getBoundingClientRect().width;
    probe.remove();
    return px * 25.4 / 96;
  };
  let margins = null;
  const visit = (rules) => {
    for (const rule of rules) {
      if (rule instanceof CSSPageRule && !rule.selectorText) {
        const s = rule.style;
        const m = [s.marginTop, s.marginRight, s.marginBottom, s.marginLeft].map(mm);
        if (m.some((v) => v !== null)) margins = m;
      } else if (rule instanceof CSSMediaRule && /print|all/.test(rule.media.mediaText)) {
        visit(rule.cssRules);
      }
    }
  };
  for (const sheet of Array.from(document.styleSheets)) {
    try { visit(sheet.cssRules); } catch (e) { /* another site's style sheet */ }
  }
  return [document.contentType, margins];
})())JS"_s;

// On Qt 6.8 a print() of the page that reaches the engine while it makes a PDF (one the page sent
// just before the engine was asked included) closes the engine's print run: the PDF never comes,
// and the engine refuses every later PDF of the page until it is loaded again. So while the
// program has a PDF made, the page's print() stays in the page (printHoldScript()); the job
// under way is the one it asked for.
//
// The engine holds a print() made while the page is still loading (a report window's script
// that runs "window.print(); window.close();" as it loads) until the load has finished, and a
// close before then loses the print. After such a print() the close waits until the program
// has taken the print (printTakenScript()), at most closeHoldMs after the load.
constexpr int closeHoldMs = 5000;
const QString printBeforeCloseScript = uR"JS((() => {
  let printAsked = false;
  let printTaken = false;
  let held = false;
  let closing = null;
  const print = window.print;
  const close = window.close;
  Object.defineProperty(window, Symbol.for('quorlims.printTaken'), {
    configurable: false, enumerable: false,
    value: () => { printTaken = true; if (closing) closing(); },
  });
  Object.defineProperty(window, Symbol.for('quorlims.printHold'), {
    configurable: false, enumerable: false,
    value: (on) => { held = on === true; },
  });
  Object.defineProperty(window, 'print', {
    configurable: true, writable: true, enumerable: true,
    value: function print_() {
      if (held) {
        printAsked = printTaken = true;
        return undefined;
      }
      printAsked = true;
      return print.call(window);
    },
  });
  Object.defineProperty(window, 'close', {
    configurable: true, writable: true, enumerable: true,
    value: function close_() {
      if (!printAsked || printTaken) return close.call(window);
      if (closing) return;
      let done = false;
      closing = () => {
        if (done) return;
        done = true;
        setTimeout(() => close.call(window), 0);
      };
      const bound = () => setTimeout(closing, %1);
      if (document.readyState === 'complete') bound();
      else window.addEventListener('load', bound, { once: true });
    },
  });
})())JS"_s.arg(closeHoldMs);

const QString printTaken =
    uR"JS((() => { const f = window[Symbol.for('quorlims.printTaken')]; if (f) f(); })())JS"_s;

const QString printHold =
    uR"JS((() => { const f = window[Symbol.for('quorlims.printHold')]; if (f) f(%1); return true; })())JS"_s;

} // namespace

void installPrintScripts(QWebEngineProfile *profile)
{
    QWebEngineScript script;
    script.setName(u"print-before-close"_s);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(printBeforeCloseScript);
    profile->scripts()->insert(script);
}

QString pageFactsScript()
{
    return pageFacts;
}

QString printTakenScript()
{
    return printTaken;
}

QString printHoldScript(bool hold)
{
    return printHold.arg(hold ? u"true"_s : u"false"_s);
}
