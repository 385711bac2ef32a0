#pragma once

#include <functional>

namespace Platform {

// What happens around the user's yes to a session's end (log-off, shut-down).
enum class SessionEvent {
    Consented,    // the user answered yes to the session's end question
    Refused,      // the user answered no, or could not be asked
    LaterRequest, // the session manager asked something more after the question (saving state)
    EndCancelled, // the window system reports that the session end does not happen after all
    UserInput,    // the user works with the program again
    GraceElapsed, // the program still runs a while after the session manager's last request
    CloseUsed,    // a close went ahead on the strength of the consent
};

struct SessionConsent
{
    bool held = false;         // the next close goes ahead without asking
    bool restartGrace = false; // the wait after which the consent lapses starts (again)
};

// A yes lets only the session end it answered go through: whatever shows that this end is over
// without the program ending withdraws the consent, and it is used up by the close it allows.
SessionConsent nextSessionConsent(bool held, SessionEvent event);

// How long a consent outlives the session manager's last request where the window system does
// not report a cancelled session end. A session that goes ahead ends the program within seconds
// of the last client's answer; another program's question still waiting for the user may hold
// it up longer, and then the close merely asks once more.
inline constexpr int sessionConsentGraceMs = 30000;

// What the program must watch while it keeps a consent, after an event.
struct SessionConsentStep
{
    bool watch = false;        // the user's input and the grace period are watched from now on
    bool watchChanged = false; // that watch starts or stops with this event
    bool restartGrace = false; // the grace period starts (again)
};

// The consent kept between a session's end question and the close it allows. Where the window
// system reports a cancelled end (cancelReported), that report is the only withdrawal besides
// the close: the user may well work with the program while another program's question holds the
// session's end up. Elsewhere the user's input and the grace period are watched while it is held.
class SessionConsentState
{
public:
    explicit SessionConsentState(bool cancelReported = false)
        : m_cancelReported(cancelReported)
    {
    }
    SessionConsentStep apply(SessionEvent event);
    bool held() const { return m_held; }

private:
    bool m_held = false;
    bool m_cancelReported = false;
};

} // namespace Platform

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
