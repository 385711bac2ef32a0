#pragma once

#include <functional>

#include <QObject>

#include "sessionconsent.h"

class QTimer;

// What the session's end query (log-off, shut-down) lets the program do: ask whether it may talk
// to the user, then refuse (cancel) or consent (release).
class SessionEndQuery
{
public:
    virtual ~SessionEndQuery() = default;
    virtual bool allowsInteraction() = 0;
    virtual void cancel() = 0;
    virtual void release() = 0;
};

// Answers the query with the user's answer to askUser, asked at most once. Returns true when
// the program consented, so the closing that follows must not ask again. When the session allows
// no interaction nobody can be asked: the program lets the session go on without consenting, so
// a close that follows still asks.
bool answerSessionEnd(SessionEndQuery &query, const std::function<bool()> &askUser);

// Keeps the user's yes to a session's end for that end only. Where the window system reports a
// cancelled end (Windows), that report withdraws it; where it does not (X11 with Qt), the user's
// next press of a key, a mouse button or a finger withdraws it, and so does the program still
// running a while after the session manager's last request.
class SessionConsentKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionConsentKeeper)

public:
    explicit SessionConsentKeeper(QObject *parent = nullptr);

    // The answer to a session's end question.
    void answered(bool consented);
    // The session manager asks something more after the question (it saves the session).
    void laterRequest();
    // True when a consent allows this close; it is used up by it.
    bool takeForClose();
    bool held() const { return m_held; }

    // How long the consent outlives the session manager's last request, in milliseconds.
    void setGrace(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(Platform::SessionEvent event);

    bool m_held = false;
    bool m_cancelReported = false;
    QTimer *m_grace = nullptr;
};
