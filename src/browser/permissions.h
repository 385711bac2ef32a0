#pragma once

#include <QHash>
#include <QPair>
#include <QUrl>

#include <functional>
#include <optional>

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

// The user's answers to permission questions for this run, by site and kind: every window of
// the run asks a site about a kind once.
class PermissionAnswers
{
public:
    std::optional<bool> known(const QUrl &origin, PermissionKind kind) const
    {
        const auto found = m_answers.constFind(key(origin, kind));
        return found == m_answers.cend() ? std::nullopt : std::optional<bool>(*found);
    }
    void remember(const QUrl &origin, PermissionKind kind, bool granted)
    {
        m_answers.insert(key(origin, kind), granted);
    }

private:
    static QPair<QString, int> key(const QUrl &origin, PermissionKind kind)
    {
        return qMakePair(origin.toString(), int(kind));
    }
    QHash<QPair<QString, int>, bool> m_answers;
};
