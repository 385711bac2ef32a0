#pragma once

#include <QStringView>

// Qt's logging rules name categories with optional '*' at either end and an optional level
// ("qt.webenginecontext.info=false", "qt.*=true", "*.debug=true"); rules are separated by ';' or
// new lines, as in QT_LOGGING_RULES and qtlogging.ini. True when any rule decides whether
// `category` shows its informational messages.
bool rulesDecideInfo(QStringView rules, QStringView category);

// After the application object exists and before the first web view: keeps the web engine's
// informational start-up report (its context and Chromium switches) off the terminal, unless the
// user's own logging rules (QT_LOGGING_RULES, QT_LOGGING_CONF, qtlogging.ini) speak of it.
// Warnings and errors are untouched.
void quietEngineStartupReport();

// Warnings Qt gives on every start once the program has chosen to draw without OpenGL on a
// machine without a graphics device (see prepareRenderingPath): the xcb plugin refusing OpenGL,
// the web engine finding no OpenGL and, from Qt 6.8, its probe of OpenGL and Vulkan for the
// device's vendor failing. There is no device to find; they say nothing the user can act on.
bool isNoOpenGLNotice(QStringView message);

// Before the application object exists, on the path without OpenGL: keeps those notices off the
// terminal; every other message goes where it went before.
void dropNoOpenGLNotices();
