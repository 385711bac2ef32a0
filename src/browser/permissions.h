#pragma once

#include <QUrl>
#include <functional>

#include "pagerules.h"

class QWebEnginePage;

// One permission request from a page. `answer` must be called exactly once.
struct PermissionQuestion
{
    QUrl origin;
    PermissionKind kind = PermissionKind::Other;
    std::function<void(bool granted)> answer;
};

// Hands every permission request of `page` to `ask`, through whichever permission API this Qt
// offers. The engine is told not to remember answers itself: the program holds them for the
// run, so a site is asked the same way on every Qt version.
void routePermissionRequests(QWebEnginePage *page,
                             std::function<void(const PermissionQuestion &)> ask);
