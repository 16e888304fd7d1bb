/*
 * Plays the card gateway: it shows a payment page and then answers the path behind whichever
 * button was pressed. The two steps arrive as separate requests to answerCardPayment(), joined by
 * the order or cart reference that the page puts into its links. Approved orders go into one
 * shared set, which demoCardOrderPaid() reads. A true result means a response has been written to
 * the socket; false leaves the request to the caller.
 */
#include "demo_card_payment.h"

#include "http_wire.h"

#include <QSet>
#include <QUrl>
#include <QUuid>

namespace demobackend {

namespace {

// One set for the whole process, made on first use and shared by however many back ends run in it.
// Entries are not removed, so an order stays paid until the program ends.
QSet<QString>& paidOrders() {
    static QSet<QString> paid;
    return paid;
}

// Keeps a reference inside its own parameter of a link: "A&B" becomes "A%26B". The result is plain
// ASCII, so the Latin-1 conversion loses nothing.
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Title and body go in as markup, so callers must first escape any value taken from a request.
QByteArray page(const QString& title, const QString& body) {
    return (QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
            QStringLiteral(
                "</title><style>"
                "body{font-family:'DejaVu Sans',sans-serif;background:#f4f6fb;margin:0;"
                "color:#1d2433}"
                ".card{background:#fff;margin:28px auto;max-width:520px;border-radius:14px;"
                "box-shadow:0 4px 18px rgba(0,0,0,.12);padding:26px 30px}"
                "h1{font-size:22px;margin:0 0 4px}.muted{color:#667085;font-size:14px}"
                ".amount{font-size:44px;font-weight:bold;margin:18px 0 6px}"
                ".row{display:flex;justify-content:space-between;border-top:1px solid #eaecf0;"
                "padding:10px 0;font-size:16px}"
                "a.b{display:block;text-align:center;text-decoration:none;color:#fff;"
                "font-size:18px;padding:13px;border-radius:9px;margin-top:12px}"
                ".ok{background:#2e7d32}.no{background:#c62828}.cancel{background:#667085}"
                ".late{background:#ef6c00}"
                "</style></head><body><div class=\"card\">") +
            body + QStringLiteral("</div></body></html>"))
        .toUtf8();
}

} // namespace

bool demoCardOrderPaid(const QString& orderId) {
    return paidOrders().contains(orderId);
}

bool answerCardPayment(const DemoMerchant& merchant, const QString& path, const Pairs& query,
                       QTcpSocket* socket) {
    const QString orderId = pairValue(query, QStringLiteral("order_id"));
    const bool share = path == QLatin1String("/paywind-custom.php");
    if (path == QLatin1String("/paywind.php") || share) {
        const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
        qInfo().noquote() << QStringLiteral("[demo back end]") << path;
        if (!user) {
            writeResponse(socket, 403, "text/html; charset=utf-8",
                          page(QStringLiteral("Not allowed"),
                               QStringLiteral("<h1>This till is not signed in.</h1>")));
            return true;
        }
        const QString amount = pairValue(query, QStringLiteral("amount"));
        // Each button carries the gateway's one-time token, as the real page's results do.
        // A split share is paid against its cart, an order against the order.
        const QString key = share ? QStringLiteral("cart_id") : QStringLiteral("order_id");
        // The key is used twice, to read the reference and to name it in the links, so a share of
        // cart "c-9" leads to "?cart_id=c-9".
        const QString reference = pairValue(query, key);
        // One arg() call fills in the values together, because chained calls would take the "%26"
        // of an encoded reference for a place marker. The id is the label in small letters without
        // spaces: "Time out" gives "timeout".
        auto button = [&](const char* css, const QString& label, const QString& result) {
            return QStringLiteral(
                       "<a class=\"b %1\" id=\"%2\" href=\"%3?%4=%5&token=%6\">%7</a>")
                .arg(QLatin1String(css), label.toLower().remove(QLatin1Char(' ')), result, key,
                     encoded(reference), QUuid::createUuid().toString(QUuid::WithoutBraces),
                     label);
        };
        // Approve has its own path for a share; the other three results use the same paths for
        // both kinds.
        const QString body =
            QStringLiteral("<h1>Card payment</h1><div class=\"muted\">Mirtavo demo gateway - "
                           "present the card on the terminal</div>") +
            QStringLiteral("<div class=\"amount\">$%1</div>").arg(amount.toHtmlEscaped()) +
            QStringLiteral("<div class=\"row\"><span>%1</span><b>%2</b></div>")
                .arg(share ? QStringLiteral("Split share of cart") : QStringLiteral("Order"),
                     reference.toHtmlEscaped()) +
            QStringLiteral("<div class=\"row\"><span>Cashier</span><b>%1</b></div>")
                .arg(user->name.toHtmlEscaped()) +
            button("ok", QStringLiteral("Approve"),
                   share ? QStringLiteral("/pos/api/windverify_cart")
                         : QStringLiteral("/pos/api/windverify")) +
            button("no", QStringLiteral("Decline"),
                   QStringLiteral("/pos/api/windcaveRespCardDeclined")) +
            button("cancel", QStringLiteral("Cancel"),
                   QStringLiteral("/pos/api/windcaveRespCancelled")) +
            button("late", QStringLiteral("Time out"), QStringLiteral("/pos/api/winderror"));
        writeResponse(socket, 200, "text/html; charset=utf-8",
                      page(QStringLiteral("Card payment"), body));
        return true;
    }
    struct Result {
        const char* path;
        const char* text;
    };
    // Paths are compared whole, so "windverify" doesn't catch "windverify_cart" and the order of
    // the entries doesn't matter.
    static const Result results[] = {
        {"/pos/api/windverify", "Payment approved"},
        {"/pos/api/windverify_cart", "Share approved"},
        {"/pos/api/windcaveRespCardDeclined", "Card declined"},
        {"/pos/api/windcaveRespCancelled", "Payment cancelled"},
        {"/pos/api/winderror", "Payment timed out"},
    };
    for (const Result& r : results) {
        if (path != QLatin1String(r.path))
            continue;
        // Only an approved order is noted as paid. Approving a share shows its page and adds
        // nothing to the set. Approving the same order twice leaves one entry.
        if (path == QLatin1String("/pos/api/windverify") && !orderId.isEmpty())
            paidOrders().insert(orderId);
        qInfo().noquote() << QStringLiteral("[demo back end]") << path;
        const QString text = QString::fromLatin1(r.text);
        writeResponse(socket, 200, "text/html; charset=utf-8",
                      page(text, QStringLiteral("<h1>") + text + QStringLiteral("</h1>")));
        return true;
    }
    return false;
}

} // namespace demobackend
