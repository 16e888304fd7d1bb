#pragma once

#include "api/api_client.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Checks a staff member's credentials with the back end's login, without signing anybody in.
//
// A kiosk stands in front of the public, so guessing is slowed down: after kFreeRefusals refusals
// in a row every further check first waits out a pause (30 s, doubling up to 5 min); during the
// pause nothing is sent. A passed check ends the pauses. One verifier serves every staff gate of
// the window, so closing and reopening the gate does not start the count afresh.
class KioskCredentialVerifier {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // api must outlive the verifier. clock: a monotonic time (a steady clock when empty).
    explicit KioskCredentialVerifier(api::ApiClient* api, Clock clock = {});

    // The query of "/login" for this check.
    static api::Params verifyQuery(const QString& merchantKey, const QString& computerName,
                                   const QString& username, const QString& password);

    // The whole seconds left of the pause; none when a check may be sent now.
    std::optional<int> secondsUntilAllowed() const;
    // "Too many attempts. Try again in <n> s." while a pause runs.
    static QString tooManyAttemptsText(int seconds);

    // True only for status 200 with "msg" "Login successful". A refusal, a time-out (the client's
    // own) or any failure is false. Callers check secondsUntilAllowed() first; a check asked for
    // during a pause sends nothing and is false.
    QCoro::Task<bool> verify(QString merchantKey, QString password, QString username);

    int refusalsInARow() const { return m_refusals; }

    static constexpr int kFreeRefusals = 5;
    static constexpr std::chrono::seconds kFirstPause{30};
    static constexpr std::chrono::seconds kLongestPause{300};

private:
    void recordRefusal();
    std::chrono::milliseconds now() const;

    api::ApiClient* m_api;
    Clock m_clock;
    int m_refusals = 0;
    std::chrono::milliseconds m_allowedFrom{0};
};
