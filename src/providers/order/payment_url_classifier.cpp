/*
 * Sorts the addresses a payment page moves through into payment results, by path, once scheme,
 * host and port have been matched against the back end. The constructor reduces the configured
 * base address to a host and a port, and isBackEnd compares every address with that pair. Both
 * classify methods ask isBackEnd first and look at the path only afterwards, so a result path on
 * another host is Foreign.
 */
#include "providers/order/payment_url_classifier.h"

namespace card {

namespace {
constexpr int kHttpsPort = 443;
} // namespace

// The length check keeps the root path "/" from becoming empty. Only one slash goes: "/a//"
// becomes "/a/".
QString normalizeWindcavePath(const QString& path) {
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.chopped(1);
    return path;
}

bool matchesWindcavePath(const QString& a, const QString& b) {
    return normalizeWindcavePath(a) == normalizeWindcavePath(b);
}

PaymentUrlClassifier::PaymentUrlClassifier(const QString& baseHost) {
    // The scheme is put in front so that QUrl reads the text as host and port rather than as a
    // path.
    const QUrl base(QStringLiteral("https://") + baseHost.trimmed());
    // A base address that does not parse to a bare host (and port) matches nothing.
    if (base.isValid() && !base.host().isEmpty() && base.userInfo().isEmpty() &&
        (base.path().isEmpty() || base.path() == QLatin1String("/"))) {
        m_host = base.host();
        // An omitted port is stored as 443, and isBackEnd fills in the same default, so an address
        // with ":443" and one without a port match each other.
        m_port = base.port(kHttpsPort);
    }
}

// An empty m_host, left by a base address that was not accepted, makes every address fail here.
bool PaymentUrlClassifier::isBackEnd(const QUrl& url) const {
    return !m_host.isEmpty() && url.isValid() && url.scheme() == QLatin1String("https") &&
           url.userInfo().isEmpty() && url.host() == m_host && url.port(kHttpsPort) == m_port;
}

PaymentUrlKind PaymentUrlClassifier::classify(const QUrl& url) const {
    if (!isBackEnd(url))
        return PaymentUrlKind::Foreign;
    // path() leaves out the query, so parameters added to a result address do not change its kind.
    const QString path = url.path();
    // Result paths match exactly: one added "/" makes another address.
    if (path == QLatin1String("/login_success"))
        return PaymentUrlKind::LoginSuccess;
    if (path == QLatin1String("/pos/api/windverify"))
        return PaymentUrlKind::Paid;
    if (path == QLatin1String("/pos/api/winderror"))
        return PaymentUrlKind::TimedOut;
    if (path == QLatin1String("/pos/api/windcaveRespCardDeclined"))
        return PaymentUrlKind::Declined;
    if (path == QLatin1String("/pos/api/windcaveRespCancelled"))
        return PaymentUrlKind::Cancelled;
    // Unlike the result paths above, the card page may carry one trailing slash: "/paywind.php/"
    // is Page, while "/login_success/" falls through to Other.
    if (matchesWindcavePath(path, kCardPagePath))
        return PaymentUrlKind::Page;
    return PaymentUrlKind::Other;
}

// There is no login result here: "/login_success" on the back end comes out as Other.
PaymentUrlKind PaymentUrlClassifier::classifySplitShare(const QUrl& url) const {
    if (!isBackEnd(url))
        return PaymentUrlKind::Foreign;
    const QString path = url.path();
    if (matchesWindcavePath(path, QStringLiteral("/pos/api/windverify_cart")))
        return PaymentUrlKind::Paid;
    if (matchesWindcavePath(path, QStringLiteral("/pos/api/winderror")))
        return PaymentUrlKind::TimedOut;
    if (matchesWindcavePath(path, QStringLiteral("/pos/api/windcaveRespCardDeclined")))
        return PaymentUrlKind::Declined;
    if (matchesWindcavePath(path, QStringLiteral("/pos/api/windcaveRespCancelled")))
        return PaymentUrlKind::Cancelled;
    if (matchesWindcavePath(path, QStringLiteral("/paywind-custom.php")))
        return PaymentUrlKind::Page;
    return PaymentUrlKind::Other;
}

} // namespace card
