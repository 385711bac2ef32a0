#pragma once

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

} // namespace Platform
