#pragma once

#include <QString>
#include <QUrl>

namespace card {

// What an address that the card payment window is about to load means for the payment.
enum class PaymentUrlKind {
    Page,         // the card page itself
    LoginSuccess, // a result that closes the window and reports nothing
    Paid,
    TimedOut,
    Declined,
    Cancelled,
    Other,   // any other address of the back end: loaded, nothing happens
    Foreign, // another scheme, host or port: never loaded
};

inline const QString kCardPagePath = QStringLiteral("/paywind.php");

// A path longer than one character loses one trailing "/"; any other path stays as it is.
QString normalizeWindcavePath(const QString& path);
// Whether two paths are the same once normalised.
bool matchesWindcavePath(const QString& a, const QString& b);

// Sorts addresses by the back end's base address (host and optional port). Only https on that
// very host and port counts: a result address served anywhere else could be made up by anyone
// the page links to.
class PaymentUrlClassifier {
public:
    explicit PaymentUrlClassifier(const QString& baseHost);

    PaymentUrlKind classify(const QUrl& url) const;
    // The same for the card page of a split share: "/pos/api/windverify_cart" is its paid path
    // ("/pos/api/windverify" is not a result there), and one trailing "/" is tolerated on every
    // path.
    PaymentUrlKind classifySplitShare(const QUrl& url) const;
    bool isBackEnd(const QUrl& url) const;

private:
    QString m_host;
    int m_port = -1;
};

} // namespace card
