/*
 * Posts staff credentials to the login endpoint and reduces the outcome to a yes or no, while
 * counting failures in a row. verify() asks secondsUntilAllowed() before sending and afterwards
 * either clears the count or lets recordRefusal() extend the pause. The count and the time from
 * which checks are allowed again are the only state carried between checks.
 */
#include "providers/kiosk/kiosk_credential_verifier.h"

#include "platform/device_info.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace {
// Compared as a whole and with case, so a reworded answer counts as a refusal.
constexpr const char* kLoginSuccessful = "Login successful";
}

KioskCredentialVerifier::KioskCredentialVerifier(api::ApiClient* api, Clock clock)
    : m_api(api)
    , m_clock(std::move(clock)) {}

api::Params KioskCredentialVerifier::verifyQuery(const QString& merchantKey,
                                                 const QString& computerName,
                                                 const QString& username, const QString& password) {
    return {
        {QStringLiteral("pos_keys"), merchantKey},
        {QStringLiteral("device_id"), computerName},
        {QStringLiteral("device_uiid"), computerName},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("device_platform"), QStringLiteral("windows")},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
    };
}

std::chrono::milliseconds KioskCredentialVerifier::now() const {
    if (m_clock)
        return m_clock();
    // A steady clock does not jump when the system time is set, so changing the date cannot
    // shorten a pause.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<int> KioskCredentialVerifier::secondsUntilAllowed() const {
    if (m_refusals < kFreeRefusals)
        return std::nullopt;
    const std::chrono::milliseconds left = m_allowedFrom - now();
    if (left.count() <= 0)
        return std::nullopt;
    // Rounds up, so a running pause never reads as 0: 1 ms left gives 1, and 29001 ms gives 30.
    return static_cast<int>((left.count() + 999) / 1000);
}

QString KioskCredentialVerifier::tooManyAttemptsText(int seconds) {
    return QStringLiteral("Too many attempts. Try again in %1 s.").arg(seconds);
}

void KioskCredentialVerifier::recordRefusal() {
    ++m_refusals;
    if (m_refusals < kFreeRefusals)
        return;
    // The fifth refusal in a row starts a pause of 30 s; each further one doubles it.
    const int doublings = std::min(m_refusals - kFreeRefusals, 10);
    // Refusals 5, 6, 7 and 8 give 30, 60, 120 and 240 s; the ninth would give 480 and is cut to
    // 300. Limiting the doublings to 10 keeps the shift within int however long the row grows.
    const std::chrono::milliseconds pause =
        std::min<std::chrono::milliseconds>(kFirstPause * (1 << doublings), kLongestPause);
    m_allowedFrom = now() + pause;
}

QCoro::Task<bool> KioskCredentialVerifier::verify(QString merchantKey, QString password,
                                                  QString username) {
    // Returns before recordRefusal(), so asking during a pause neither lengthens it nor raises the
    // count.
    if (secondsUntilAllowed())
        co_return false;
    bool accepted = false;
    try {
        const QString computerName = platform::getDeviceInfo().computerName;
        if (computerName.isEmpty())
            throw std::runtime_error("no device name");
        const api::ApiResponse response = co_await m_api->postQuery(
            QStringLiteral("/login"), verifyQuery(merchantKey, computerName, username, password));
        if (!response.hasAnswer()) {
            // The error text names no address or parameter.
            qWarning().noquote() << QStringLiteral("[Kiosk] verify error: ") + response.errorText;
        } else if (response.status == 200) {
            accepted = response.msgIsText() && response.msg == QLatin1String(kLoginSuccessful);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Kiosk] verify error: ") +
                                    QString::fromUtf8(e.what());
    }
    // Time-outs and a missing device name count as refusals too. The count survives the end of a
    // pause, so the next failure gets the longer one.
    if (accepted)
        m_refusals = 0;
    else
        recordRefusal();
    co_return accepted;
}
