#pragma once

#include <QString>

#include <optional>

namespace cart {

// Who the sale on screen is: the local cart id its lines are kept under, and through the cart
// header the local order id its payment went out with. The id is made once, when the cart first
// needs one, and stays while the cart holds lines; reloading a table list, switching a mode or
// loading another view of the cart cannot reach it. It goes only in the ways named below, so a
// retry after a lost answer always goes out as the same sale.
//
// Beside the id it keeps where the sale's payment stands. While it is being paid or in doubt the
// sale may not change: the request that may be repeated is the one the back end may hold.
class SaleIdentity {
public:
    enum class Payment {
        // Nothing went out for it, or what went out was refused: the sale may change.
        Open,
        // Its card page is open: the page pays what the sale was when it opened.
        BeingPaid,
        // An attempt went out and no answer settled it: the back end may hold it as it went.
        InDoubt,
        // The back end answered the attempt with its order; or the attempt's card page ended
        // unpaid, after which the sale may be paid again as a new attempt.
        Settled,
        // A readable refusal: nothing was made, and the sale is open to change again.
        Refused,
    };
    // Why the screen lets go of the sale.
    enum class Release {
        // The back end or the local queue settled the sale: it was placed, paid or completed.
        Settled,
        // The cashier cleared or reset the cart, or signed out: its lines are gone.
        Cleared,
        // The cart left the screen with its stored copy kept (a pending phone order, a saved
        // cart put aside for another): the stored copy keeps the id, the screen forgets it.
        PutAway,
    };
    // Why the cart on screen is to leave it, as the cashier asked. Every such way asks the sale's
    // owner first (OrderProvider::saleLeaving), which alone puts away or lets go what it holds.
    enum class Leave {
        Cleared,
        Reset,
        ClearTable,
        // Another cart takes its place: a table's bill, a phone order, a split continued.
        Replaced,
        // A saved cart or a listed order brought back in its place; a sale whose card window is
        // open stays in sight in that window.
        Resumed,
        Kiosk,
        SignOut,
    };

    const std::optional<QString>& id() const { return m_id; }
    // The id, made now when the cart has none.
    QString ensure();
    // A stored cart is brought back onto the screen (resumed, reopened, loaded for a split or a
    // phone order): the sale is that cart's.
    // `payment` is where that cart's payment stands, as its stored records tell.
    void adopt(const QString& id, Payment payment = Payment::Open);
    Payment payment() const { return m_payment; }
    // Told on every placement answer, card page open and end, upload answer and restore.
    void tell(Payment payment);
    // Whether the sale may not change now.
    bool held() const { return m_payment == Payment::BeingPaid || m_payment == Payment::InDoubt; }
    // Forgets the id (and the payment with it) for one of the reasons above; what it was, when
    // there was one.
    std::optional<QString> release(Release why);
    // Whether `other` names this sale's own cart (a local phone order carries it as its cart id).
    bool names(const std::optional<QString>& other) const {
        return m_id && other && !other->isEmpty() && *m_id == *other;
    }

private:
    std::optional<QString> m_id;
    Payment m_payment = Payment::Open;
};

const char* paymentName(SaleIdentity::Payment payment);

} // namespace cart
