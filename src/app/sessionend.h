#pragma once

#include <QObject>

#include "sessionconsent.h"

class QTimer;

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
    bool held() const { return m_state.held(); }

    // How long the consent outlives the session manager's last request, in milliseconds.
    void setGrace(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(Platform::SessionEvent event);

    Platform::SessionConsentState m_state;
    QTimer *m_grace = nullptr;
};
