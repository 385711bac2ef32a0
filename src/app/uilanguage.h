#pragma once

#include <QStringList>

class QCoreApplication;

// The layouts name their font 宋体 (SimSun). Where no installed family has that name, the
// families that stand in for it, best first, among the installed ones (QFontDatabase::families(),
// whose names may be localised or carry a foundry in brackets): SimSun itself, then Song-style
// CJK faces with SimSun's widths, then CJK sans faces. Every candidate brings its own Latin
// letters, so the Latin text keeps the widths the layouts were made for. Empty when nothing fits.
QStringList songTypefaceStandIns(const QStringList &installedFamilies);

// Makes 宋体 resolve to songTypefaceStandIns() of the installed families. Needs the application
// object; call before the first window is made.
void substituteSongTypeface();

// The program's language is Chinese whatever the system locale: installs Qt's and the web
// engine's Chinese translations and makes Chinese the default locale, from which the web engine
// takes its interface language. Call after the application object exists and before the web
// engine starts. The system locale (QLocale::system(), the page's Accept-Language) is untouched.
void speakChinese(QCoreApplication &app);
