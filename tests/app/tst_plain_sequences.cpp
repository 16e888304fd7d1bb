// Generated runs of a cashier's plain sales over the root's own till, a real database file and a
// back end that keeps the orders it is sent: lines added, removed and changed, voucher and points,
// Pay Now by cash or card with every kind of answer, the card page paid, declined, left open or
// closed, a second Pay Now while it is open, the table lists loaded from the drawer and the status
// bar, the offline switch, Sync, Saved carts, Clear, signing out and in, the order category, and
// the till killed and started again; a lost answer followed by Clear, by a restart, or by a line
// removed and put back; an edit while the card page is open; a success without "order_detail";
// an upload answered code 1 without ids; an upload whose back end refuses one queued order; and
// what the last message said to do, done. RapidCheck
// draws the steps and shrinks a failing run to the fewest steps that still fail. After every
// step:
// - Pay Now is offered while a sale is on screen and leads somewhere; a card order the back end
//   made opens its page; what the till asks and what a page charges is the sale by the menu's
//   prices (the test's own, per order category), and the menu shows the cart category's prices;
// - a sale does not change while its card page is open;
// - the back end holds at most one order per sale that carries money (a card order no page paid
//   carries none: after a decline the cashier may pay another way), and a finished sale's order
//   has the lines the cashier last paid;
// - the money taken for a sale equals the orders made for it, in the way it was taken;
// - nothing reaches the back end for a sale the cashier was told failed or cleared;
// - no finished sale can be resumed from Saved carts or stays on screen to be paid again;
// - every card page names an order the back end holds, and a sale has one card page at a time.
// At the end of every run, online, the till's own advice is followed until nothing is on screen,
// awaiting an answer or waiting for upload: every sale then ended in one order that carries the
// money taken, and each method drawn finished a sale. A search that made fewer real runs than
// PLAIN_SEQ_MIN_RUNS before its time was up fails. PLAIN_SEQ_NO_MENU=1 leaves out the menu's
// check. A failure prints its seed and its steps. PLAIN_SEQ_SEED=<n> replays a seed,
// PLAIN_SEQ_RUNS=<n> sets how many runs are drawn, PLAIN_SEQ_STEPS=<n> how long a run may grow,
// PLAIN_SEQ_BUDGET_S=<n> the seconds a width may take (shrinking included), PLAIN_SEQ_TRACE=1
// logs every step.
#include "catalogue_fixture.h"
#include "phone_till.h"
#include "sale_till.h"
#include "split_root.h"
#include "test_registry.h"
#include "ways_off_screen.h"

#include "app/connectivity_wiring.h"
#include "app/drawer_pages_wiring.h"
#include "app/first_screen.h"
#include "app/home.h"
#include "app/signed_in_home.h"
#include "database/daos/orders_dao.h"
#include "database/tables/orders_table.h"
#include "model/item_model.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "providers/table/table_provider.h"
#include "ui/custom_input.h"
#include "view/cart/cart.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/checkout/payment_dialog.h"
#include "view/connectivity/online_offline_status.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/order_category_widget.h"
#include "view/home/sidebar_drawer.h"
#include "view/login/login_page.h"
#include "view/product/product_card.h"
#include "view/settings/settings.h"

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <map>
#include <set>
#include <sstream>

using phonetest::Answer;
using phonetest::PhoneTill;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

using PlainLines = QList<std::pair<QString, int>>;

// The answers a till meets: Answer's kinds, and an HTTP 4xx whose body says code 1.
enum class PlainReply {
    Accepted,
    // Success with the order's ids and no "order_detail".
    AcceptedBare,
    // An upload answered code 1 without the orders' ids; the back end made them.
    UploadNoIds,
    Dropped,
    TimedOut,
    Http500,
    Http4xx,
    Unreadable,
    Refused,
    RefusedNoMsg
};
const char* plainReplyName(PlainReply r);
// How RapidCheck names a drawn answer.
void showValue(PlainReply r, std::ostream& os) {
    os << plainReplyName(r);
}

const char* plainReplyName(PlainReply r) {
    switch (r) {
    case PlainReply::Accepted:
        return "accepted";
    case PlainReply::AcceptedBare:
        return "accepted without order_detail";
    case PlainReply::UploadNoIds:
        return "code 1 without ids";
    case PlainReply::Dropped:
        return "dropped";
    case PlainReply::TimedOut:
        return "time-out";
    case PlainReply::Http500:
        return "HTTP 500";
    case PlainReply::Http4xx:
        return "HTTP 422 with a code-1 body";
    case PlainReply::Unreadable:
        return "unreadable";
    case PlainReply::Refused:
        return "refused";
    case PlainReply::RefusedNoMsg:
        return "refused without msg";
    }
    return "";
}

// Whether the back end made the order although the answer did not say so (the worst case of
// each kind for a second order).
bool plainBackEndTakes(PlainReply r) {
    return r == PlainReply::Accepted || r == PlainReply::AcceptedBare ||
           r == PlainReply::UploadNoIds || r == PlainReply::Dropped || r == PlainReply::TimedOut ||
           r == PlainReply::Unreadable;
}
// Whether the answer tells the till the order was made.
bool plainSettles(PlainReply r) {
    return r == PlainReply::Accepted || r == PlainReply::AcceptedBare ||
           r == PlainReply::UploadNoIds;
}

// Why the back end refuses one queued order.
const QString kPlainRefusalReason = QStringLiteral("Voucher TENOFF has expired.");

// The answer on the wire; `accepted` is the body the back end gives when it took the order, `bare`
// the same success without the order's details (or, for an upload, without the orders' ids).
FakeReply plainWire(PlainReply r, const FakeReply& accepted, const FakeReply& bare) {
    switch (r) {
    case PlainReply::Accepted:
        return accepted;
    case PlainReply::AcceptedBare:
    case PlainReply::UploadNoIds:
        return bare;
    case PlainReply::Dropped:
        return phonetest::replyFor(Answer::Dropped);
    case PlainReply::TimedOut:
        return accepted.delayed(phonetest::kTillTimeout * 3);
    case PlainReply::Http500:
        return phonetest::replyFor(Answer::HttpError);
    case PlainReply::Http4xx: {
        FakeReply out = FakeReply::envelope(1, QStringLiteral("ok"));
        out.status = 422;
        return out;
    }
    case PlainReply::Unreadable:
        return phonetest::replyFor(Answer::Unreadable);
    case PlainReply::Refused:
        return phonetest::replyFor(Answer::Refused);
    case PlainReply::RefusedNoMsg:
        return phonetest::replyFor(Answer::RefusedNoMsg);
    }
    return accepted;
}

qint64 plainCents(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 100) : -1;
}

QString plainMoney(qint64 cents) {
    return QString::number(double(cents) / 100.0, 'f', 2);
}

QString plainLinesText(const PlainLines& lines) {
    QStringList out;
    for (const auto& [item, qty] : lines)
        out << QStringLiteral("%1x%2").arg(qty).arg(item);
    return out.isEmpty() ? QStringLiteral("none") : out.join(QLatin1Char(','));
}

PlainLines plainPayloadLines(const FakeJson& items) {
    PlainLines out;
    if (!items.is_array())
        return out;
    for (const auto& item : items) {
        const auto text = [&item](const char* key) {
            const auto it = item.find(key);
            if (it == item.end())
                return QString();
            return it->is_string() ? QString::fromStdString(it->get<std::string>())
                                   : QString::fromStdString(it->dump());
        };
        out << std::pair{text("item_id"), text("qty").toInt()};
    }
    std::sort(out.begin(), out.end());
    return out;
}

template <class T> QString plainTextOf(const T& value) {
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else
        return value.value_or(QString());
}

QString plainJsonText(const FakeJson& object, const char* key) {
    if (!object.is_object())
        return QString();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    return it->is_string() ? QString::fromStdString(it->get<std::string>())
                           : QString::fromStdString(it->dump());
}

// What the cashier sells: five dishes of the menu, each priced for dine-in and for takeaway. Two
// are on offer: one whose discount field agrees with its offer price, one whose field says
// another amount; one has a discount field and no offer price. Each is sold at the price its
// tile shows: the offer price where there is one, else the full price.
struct PlainDish {
    const char* id;
    const char* dinein;
    const char* takeaway;
    const char* offerDinein = nullptr; // "discount_price"; none: not on offer
    const char* offerTakeaway = nullptr;
    const char* field = ""; // the item's own "discount" field
};
constexpr PlainDish kPlainDishes[] = {{"61", "4.50", "4.00"},
                                      {"62", "12.00", "11.00", "10.00", "9.00", "2.00"},
                                      {"63", "7.25", "6.50"},
                                      {"64", "14.50", "13.50", "12.00", "11.00", "1.00"},
                                      {"65", "9.00", "8.00", nullptr, nullptr, "0.50"}};
constexpr int kPlainDishCount = int(std::size(kPlainDishes));
const char* plainPrice(const PlainDish& dish, OrderCategory category) {
    return category == OrderCategory::takeaway ? dish.takeaway : dish.dinein;
}
const char* plainOffer(const PlainDish& dish, OrderCategory category) {
    return category == OrderCategory::takeaway ? dish.offerTakeaway : dish.offerDinein;
}
// The menu's price of an item in an order category as its tile shows it, in cents; -1 for an
// item the menu lacks.
qint64 plainMenuCents(const QString& item, OrderCategory category) {
    for (const PlainDish& d : kPlainDishes)
        if (item == QLatin1String(d.id)) {
            const char* offer = plainOffer(d, category);
            return plainCents(QString::fromLatin1(offer ? offer : plainPrice(d, category)));
        }
    return -1;
}
// The price entry of a dish in an order category, as the menu lists it.
FakeJson plainPriceJson(const PlainDish& d, OrderCategory category) {
    const std::string price = plainPrice(d, category);
    const char* offer = plainOffer(d, category);
    return {{"price", price},
            {"formatted_price", "&#36;" + price},
            {"discount", d.field},
            {"discount_price", offer ? std::stod(offer) : 0.0},
            {"formatted_discount_price", "&#36;" + std::string(offer ? offer : price.c_str())},
            {"size", "Regular"},
            {"size_id", 1},
            {"variableprice", "0"}};
}
// The menu as "/loadItemByCategory" answers it for one order category.
FakeReply plainMenuReply(OrderCategory category) {
    FakeJson items = FakeJson::array();
    for (const PlainDish& d : kPlainDishes) {
        const QString id = QString::fromLatin1(d.id);
        const std::string price = plainPrice(d, category);
        FakeJson item =
            cataloguetest::itemJson(id, QStringLiteral("Dish ") + id,
                                    QStringLiteral("&#36;") + QString::fromStdString(price));
        for (FakeJson* prices : {&item["prices"], &item["item_details"]["prices"]})
            *prices = FakeJson::array({plainPriceJson(d, category)});
        item["discount"] = d.field;
        item["item_details"]["discount"] = d.field;
        item["cat_id"] = "7";
        items.push_back(item);
    }
    return cataloguetest::dataReply(items);
}

// One sale as the cashier sees it: from the first line on screen until it is paid or cleared.
struct PlainSale {
    enum class End { Open, Finished, Cleared };
    End end = End::Open;
    // The order category its first line was rung in: the menu's prices of its lines.
    OrderCategory category = OrderCategory::dinein;
    // Attempts that went out and got no answer that settles them.
    bool inDoubt = false;
    // The local order id of its cash attempt an upload made while the sale was on screen, the
    // till told: the sale is paid once it leaves the screen that way.
    QString madeOnScreen;
    qint64 takenCents = 0;
    QStringList takenBy; // "card" or "cash", one per payment
    PlainLines paidLines;
};

// An order the back end holds.
struct PlainBackEndOrder {
    QString localOrderId;
    QString localCartId;
    QString orderId;
    PlainLines lines;
    qint64 totalCents = 0;
    QString provider;
    QString via;
    int sale = -1;
};

// One card page, for the sale it was opened for.
struct PlainCardPage {
    QPointer<splitapp::ShareCardWindow> window;
    int sale = -1;
    PlainLines lines;
    // What the sale comes to by the menu's prices when the page opened.
    qint64 dueCents = -1;
    // What the window was asked to load, kept past the window.
    QList<QUrl> loads;
    bool paid = false;
};

// The till and the back end behind it, one run of steps.
class PlainRun {
public:
    explicit PlainRun(int width)
        : m_till(PhoneTill::SignedIn{width}) {
        m_till.backend.setAnswerer(
            [this](const testsupport::RecordedRequest& r) { return answer(r); });
        scriptQuietReplies();
        afterStart();
    }
    ~PlainRun() { m_till.backend.setAnswerer({}); }

    // The first broken rule, empty while all hold.
    QString broken() const { return m_broken; }
    void fail(const QString& why) {
        if (m_broken.isEmpty())
            m_broken = why;
    }

    // ---- the steps

    void addLine(int dish) {
        closeDialogs();
        const PlainDish& d = kPlainDishes[dish % kPlainDishCount];
        model::ItemModel item;
        item.itemId = QString::fromLatin1(d.id);
        item.catId = QStringLiteral("7");
        item.itemName = QStringLiteral("Dish ") + item.itemId;
        item.discount = QString::fromLatin1(d.field);
        model::Price price = model::Price::empty();
        price.price = QString::fromLatin1(plainPrice(d, order().orderCategory()));
        if (const char* offer = plainOffer(d, order().orderCategory())) {
            price.discountPrice = QString::fromLatin1(offer).toDouble();
            price.formattedDiscountPrice = QStringLiteral("$") + QLatin1String(offer);
        }
        price.discount = QString::fromLatin1(d.field);
        price.size = QStringLiteral("Regular");
        price.sizeId = 1;
        item.prices = QList<model::Price>{price};
        apptest::await(order().retailAddToCart(item.catId, item, item.itemId));
        settle();
    }

    void removeLine(int which) {
        closeDialogs();
        const auto lines = order().onlineCartItems();
        if (lines.isEmpty())
            return;
        order().removeCartItemLocally(lines.at(which % lines.size()).rowId);
        settle();
    }

    void changeQuantity(int which, int qty) {
        closeDialogs();
        const auto lines = order().onlineCartItems();
        if (lines.isEmpty())
            return;
        order().updateCartItemQuantityLocally(lines.at(which % lines.size()).rowId, qty);
        settle();
    }

    void voucher(bool apply) {
        closeDialogs();
        if (order().onlineCartItems().isEmpty())
            return;
        if (apply) {
            order().setVoucherController(QStringLiteral("TENOFF"));
            const double subtotal = order().orderTotalModel().subtotal.value_or(0.0);
            apptest::await(order().applyVoucherOfflineCashierOnly(subtotal));
        } else {
            apptest::await(order().removeVoucher());
        }
        settle();
    }

    void points(bool redeem) {
        closeDialogs();
        if (order().onlineCartItems().isEmpty())
            return;
        if (redeem) {
            model::CustomerDetailsModel aroha;
            aroha.clientId = QStringLiteral("41");
            aroha.firstName = QStringLiteral("Aroha");
            aroha.availablePoints = 500;
            aroha.availablePointsLabel = QStringLiteral("Available points: 500");
            m_till.customers().setSelectedCustomer(aroha);
            const double subtotal = order().orderTotalModel().subtotal.value_or(0.0);
            apptest::await(order().redeemPointsOfflineCashierOnly(QStringLiteral("100"), subtotal));
        } else {
            apptest::await(order().removeRedeemPoints());
        }
        settle();
    }

    // "Pay Now" in the cart panel, the method's tile, the amount and Confirm. With lines on
    // screen Pay Now must be there, and it must lead somewhere: the payment dialog, the sale's
    // card page brought forward, an attempt sent again, or a message that says why not.
    void payNow(bool card, PlainReply reply) {
        closeDialogs();
        m_payAnswer = reply;
        m_methodsDrawn.insert(card ? QStringLiteral("card") : QStringLiteral("cash"));
        m_lastMethodCard = card;
        noteScreen();
        const PlainLines lines = screenLines();
        view::CartPanelBase* panel = cartPanel();
        QPushButton* pay =
            panel ? panel->findChild<QPushButton*>(QStringLiteral("payNowButton")) : nullptr;
        if (!pay || !pay->isVisible() || !pay->isEnabled()) {
            m_note = QStringLiteral("no Pay Now");
            if (!lines.isEmpty())
                fail(QStringLiteral("sale %1 is on screen (%2) and no Pay Now is offered")
                         .arg(m_current)
                         .arg(plainLinesText(lines)));
            return;
        }
        const int sale = m_current;
        m_lastPaySale = sale;
        const qint64 due = modelDue(sale);
        const qint64 asked = qRound64(order().orderTotalModel().total.value_or(0.0) * 100);
        if (sale >= 0 && due >= 0 && due != asked)
            return fail(QStringLiteral("sale %1 (%2) comes to %3 by the menu's prices, the till "
                                       "asks %4")
                            .arg(sale)
                            .arg(plainLinesText(lines), plainMoney(due), plainMoney(asked)));
        const qsizetype windowsBefore = m_pages.size();
        const qsizetype sentBefore =
            m_till.backend.requestsTo(QStringLiteral("/payNow_pos")).size();
        const int forwardBefore = broughtForward();
        m_stepSale = sale;
        m_stepLines = lines;
        m_stepDue = due;
        const auto leave = qScopeGuard([this] { m_stepSale = -1; });
        QTest::mouseClick(pay, Qt::LeftButton);
        view::PaymentDialog* dialog = nullptr;
        if (QTest::qWaitFor([&] { return (dialog = paymentDialog()) != nullptr; }, 2000)) {
            (void)QTest::qWaitFor([&] { return !dialog->methodTiles().isEmpty(); }, 2000);
            const QString code = card ? QStringLiteral("windcave") : QStringLiteral("cash");
            bool chosen = false;
            for (QPushButton* tile : dialog->methodTiles())
                if (tile->property("paymentCode").toString() == code) {
                    tile->click();
                    chosen = true;
                }
            if (!chosen) {
                m_note = QStringLiteral("no tile for ") + code;
                return;
            }
            settle();
            if (!card && dialog->receivedField())
                dialog->receivedField()->setText(plainMoney(due >= 0 ? due : asked));
            QPointer<view::PaymentDialog> open(dialog);
            dialog->confirmButton()->click();
            QTest::qWait(20);
            (void)QTest::qWaitFor([&] { return !open || !open->isPlacing(); },
                                  int(phonetest::kTillTimeout.count()) * 4);
        } else {
            // No dialog: an attempt sent again as it was, the card page brought forward, or a
            // refusal that says why.
            (void)QTest::qWaitFor(
                [&] {
                    return m_till.backend.requestsTo(QStringLiteral("/payNow_pos")).size() >
                               sentBefore ||
                           broughtForward() > forwardBefore || !m_till.told.texts.isEmpty() ||
                           shownButton(QStringLiteral("Keep for later")) != nullptr;
                },
                1000);
            if (m_till.backend.requestsTo(QStringLiteral("/payNow_pos")).size() > sentBefore)
                (void)QTest::qWaitFor(
                    [&] {
                        return !m_till.told.texts.isEmpty() || m_pages.size() > windowsBefore ||
                               order().onlineCartItems().isEmpty();
                    },
                    int(phonetest::kTillTimeout.count()) * 4);
            if (m_till.backend.requestsTo(QStringLiteral("/payNow_pos")).size() == sentBefore &&
                broughtForward() == forwardBefore && m_till.told.texts.isEmpty() &&
                !shownButton(QStringLiteral("Keep for later")))
                fail(QStringLiteral("Pay Now for sale %1 (%2) did nothing: no payment dialog, "
                                    "no card page, no message")
                         .arg(sale)
                         .arg(plainLinesText(lines)));
        }
        QTest::qWait(30);
        settle();
        // Without a connection an attempt in doubt by card is kept for later.
        bool keptForLater = false;
        if (QPushButton* keep = shownButton(QStringLiteral("Keep for later"))) {
            keep->click();
            keptForLater = true;
            QTest::qWait(30);
            settle();
        }
        m_note = m_till.told.texts.join(QStringLiteral(" | "));
        // What went out in this step, and by which method.
        const auto sent = m_till.backend.requestsTo(QStringLiteral("/payNow_pos"));
        QString provider;
        for (qsizetype i = sentBefore; i < sent.size(); ++i)
            provider = sent[i].queryValue(QStringLiteral("payment_provider"));
        const bool wentOut = sent.size() > sentBefore;
        if (sale >= 0 && wentOut && !plainSettles(reply) && reply != PlainReply::Refused &&
            reply != PlainReply::RefusedNoMsg && reply != PlainReply::Http4xx)
            m_sales[sale].inDoubt = true;
        // Made, or refused outright (nothing made): either answer settles what went out.
        if (sale >= 0 && wentOut &&
            (plainSettles(reply) || reply == PlainReply::Refused ||
             reply == PlainReply::RefusedNoMsg || reply == PlainReply::Http4xx))
            m_sales[sale].inDoubt = false;
        if (m_pages.size() > windowsBefore) {
            m_note += QStringLiteral(" [card page opened]");
            for (qsizetype i = windowsBefore; i < m_pages.size(); ++i) {
                m_pages[i].sale = sale;
                m_pages[i].lines = lines;
                m_pages[i].dueCents = due;
            }
            return;
        }
        if (wentOut && provider == QLatin1String("windcave") && plainSettles(reply) &&
            !keptForLater)
            return fail(QStringLiteral("Pay Now by card for sale %1 was answered %2 and no card "
                                       "page opened; told: %3")
                            .arg(sale)
                            .arg(QString::fromLatin1(plainReplyName(reply)), m_note));
        noteStoredOrders(sale);
        if (keptForLater) {
            if (sale >= 0)
                m_sales[sale].inDoubt = true;
            if (screenLines().isEmpty())
                m_current = -1;
            return;
        }
        if (sale >= 0 && screenLines().isEmpty() && !lines.isEmpty()) {
            // The cart went: the sale is over, paid in cash (or queued, by the method sent).
            finish(sale, due >= 0 ? due : asked, QStringLiteral("cash"), lines);
        }
    }

    // The card page's answer: paid, declined, closed by hand; "Retry Payment" or not after a
    // refusal.
    void cardAnswer(int which, int outcome, bool retry) {
        closeDialogs();
        QList<int> open;
        for (int i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].window && !m_pages[i].window->gone)
                open << i;
        if (open.isEmpty())
            return;
        const int index = open.at(which % open.size());
        keepPageLoads();
        PlainCardPage& page = m_pages[index];
        const qsizetype before = m_pages.size();
        m_stepSale = page.sale;
        static const char* const kPaths[] = {"/pos/api/windverify?token=T",
                                             "/pos/api/windcaveRespCardDeclined",
                                             "/pos/api/winderror", nullptr};
        if (kPaths[outcome % 4])
            page.window->reach(m_till.backend.baseAddress().prepend(QStringLiteral("https://")) +
                               QString::fromLatin1(kPaths[outcome % 4]));
        else
            page.window->closeByHand();
        QTest::qWait(30);
        settle();
        if (outcome % 4 == 0) {
            m_pages[index].paid = true;
            paidByCard(index);
        } else if (view::ConfirmDialogFrame* error = errorDialog()) {
            // "Retry Payment" is the first button; dismissing goes back to the payment dialog.
            if (retry) {
                for (QPushButton* b : error->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Retry Payment"))
                        b->click();
            } else {
                error->finish(true);
            }
            QTest::qWait(30);
            settle();
        }
        for (qsizetype i = before; i < m_pages.size(); ++i) {
            m_pages[i].sale = m_pages[index].sale;
            m_pages[i].lines = m_pages[index].lines;
        }
        m_stepSale = -1;
    }

    // The table lists load: Table orders opened from the drawer and left, or the status bar's
    // Refresh.
    void tableLists(bool fromDrawer) {
        closeDialogs();
        if (fromDrawer) {
            view::SidebarDrawer* drawer = openDrawer();
            if (!drawer)
                return;
            QTest::mouseClick(drawer->item(view::DrawerEntry::TableOrders), Qt::LeftButton);
            settle();
            waitTables();
            m_till.closePages();
        } else {
            for (auto* status : m_till.root->window()->findChildren<view::OnlineOfflineStatus*>())
                if (status->isVisible() && status->refreshButton() &&
                    status->refreshButton()->isVisible()) {
                    QTest::mouseClick(status->refreshButton(), Qt::LeftButton);
                    break;
                }
            QTest::qWait(50);
            settle();
            waitTables();
        }
    }

    // The settings page's offline switch.
    void offlineSwitch() {
        closeDialogs();
        auto* page = qobject_cast<view::Settings*>(app::buildSettingsPage(*m_till.root));
        if (!page)
            return;
        m_till.root->navigator().push(page);
        settle();
        if (page->offlineSwitch()) {
            m_syncAnswer = PlainReply::Accepted;
            QTest::mouseClick(page->offlineSwitch(), Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return !page->isOfflineToggleBusy(); }, 5000);
            QTest::qWait(30);
        }
        m_till.closePages();
    }

    // The Offline orders page's Sync.
    void sync(PlainReply reply) {
        closeDialogs();
        m_syncAnswer = reply;
        auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*m_till.root));
        m_till.root->navigator().push(page);
        settle();
        apptest::await(page->handleSync());
        QTest::qWait(30);
        m_till.closePages();
    }

    // Sync, the back end refusing one queued order (the newest one that waits), whatever the rest
    // of the batch. The others go; the refused one waits for the cashier, and is never listed as
    // awaiting an answer.
    void syncRefusingOne() {
        closeDialogs();
        const auto waiting = [] {
            for (const db::Order& row : LocalDatabase::getLocalOrders(false))
                if (row.status != QLatin1String(LocalDatabase::kRefusedStatus) &&
                    row.status != QLatin1String(LocalDatabase::kSetAsideStatus) &&
                    model::OfflineOrderViewModel::takenLocally(row))
                    return true;
            return false;
        };
        // Nothing queued: a cash sale is taken offline first.
        if (!waiting()) {
            if (!m_till.settings->isOfflineMode())
                offlineSwitch();
            if (m_till.settings->isOfflineMode()) {
                addLine(0);
                payNow(false, PlainReply::Accepted);
                closeDialogs();
            }
        }
        for (const db::Order& row : LocalDatabase::getLocalOrders(false))
            if (row.status != QLatin1String(LocalDatabase::kRefusedStatus) &&
                row.status != QLatin1String(LocalDatabase::kSetAsideStatus) &&
                model::OfflineOrderViewModel::takenLocally(row)) {
                m_refuseOne = plainTextOf(row.localOrderId);
                break;
            }
        m_note = QStringLiteral("refusing ") + (m_refuseOne.isEmpty() ? "none" : m_refuseOne);
        const qsizetype told = m_till.told.texts.size();
        sync(PlainReply::Accepted);
        // Back online: the refused order does not keep the till offline.
        if (m_till.settings->isOfflineMode())
            offlineSwitch();
        if (m_till.settings->isOfflineMode() && !m_till.links.current.isEmpty())
            return fail(QStringLiteral("the offline switch stayed on over the refused order %1")
                            .arg(m_refuseOne));
        if (m_refuseOne.isEmpty() || m_till.links.current.isEmpty())
            return;
        // The others went; the refused one is named with the back end's reason.
        for (const db::Order& row : LocalDatabase::getLocalOrders(false))
            if (plainTextOf(row.localOrderId) != m_refuseOne &&
                row.status != QLatin1String(LocalDatabase::kRefusedStatus) &&
                row.status != QLatin1String(LocalDatabase::kSetAsideStatus) &&
                model::OfflineOrderViewModel::takenLocally(row))
                return fail(QStringLiteral("the queued order %1 was held back by the refused "
                                           "order %2")
                                .arg(plainTextOf(row.localOrderId), m_refuseOne));
        bool named = false;
        for (qsizetype i = told; i < m_till.told.texts.size(); ++i)
            named = named || m_till.told.texts.at(i).contains(kPlainRefusalReason.chopped(1));
        if (!named)
            fail(QStringLiteral("the refusal of order %1 was not shown with its reason; told: %2")
                     .arg(m_refuseOne, m_till.told.texts.mid(told).join(QStringLiteral(" | "))));
    }

    // What the till says of a refused queued order, done: the back end no longer refuses it,
    // and each one listed is sent again from its details page. False when none is listed.
    bool sendRefusedAgain() {
        closeDialogs();
        m_refuseOne.clear();
        m_syncAnswer = PlainReply::Accepted;
        bool any = false;
        for (const db::Order& row : LocalDatabase::getLocalOrders(false)) {
            if (row.status != QLatin1String(LocalDatabase::kRefusedStatus))
                continue;
            any = true;
            const QString local = plainTextOf(row.localOrderId);
            view::OfflineOrdersPage* page = offlineOrdersPage();
            for (int i = 0; i < page->ordersModel()->rowCount(); ++i) {
                if (page->ordersModel()->orderAt(i).localOrderId != local)
                    continue;
                page->openDetails(i);
                QTest::qWait(30);
                settle();
                QPushButton* again = nullptr;
                for (QWidget* window : QApplication::topLevelWidgets())
                    for (QPushButton* b :
                         window->findChildren<QPushButton*>(QStringLiteral("sendAgainButton")))
                        if (b->isVisible() && b->isEnabled())
                            again = b;
                if (!again) {
                    fail(QStringLiteral("the refused order %1 offers no Send again").arg(local));
                    break;
                }
                again->click();
                (void)QTest::qWaitFor(
                    [&] {
                        const auto now =
                            LocalDatabase::database().ordersDao().getOrderByLocalOrderId(local);
                        return !now || now->synced;
                    },
                    int(phonetest::kTillTimeout.count()) * 4);
                QTest::qWait(30);
                settle();
                break;
            }
            m_till.closePages();
        }
        return any;
    }

    // Resume on the saved carts page, of one of the carts it offers.
    void resume(int which) {
        closeDialogs();
        const QStringList offered = resumable();
        if (offered.isEmpty())
            return;
        m_till.resumeSaved(offered.at(which % offered.size()));
        settle();
    }

    // The cart panel's Clear, confirmed.
    void clear() {
        closeDialogs();
        view::CartPanelBase* panel = cartPanel();
        QPushButton* button =
            panel ? panel->findChild<QPushButton*>(QStringLiteral("clearCartButton")) : nullptr;
        if (!button || !button->isVisible() || order().onlineCartItems().isEmpty())
            return;
        noteScreen();
        const int sale = m_current;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(30);
        // A sale whose answer never came is taken off the screen and stays listed; any other is
        // cleared, a card order nobody paid let go.
        bool takenOff = false;
        if (QPushButton* yes = shownButton(QStringLiteral("Yes"))) {
            yes->click();
        } else if (QPushButton* off = shownButton(QStringLiteral("Take it off"))) {
            off->click();
            takenOff = true;
        } else if (QPushButton* letGo = shownButton(QStringLiteral("Let it go"))) {
            // A card order nobody paid: the back end keeps it unpaid, the sale is dropped here.
            letGo->click();
        }
        QTest::qWait(30);
        settle();
        if (sale >= 0 && order().onlineCartItems().isEmpty()) {
            PlainSale& s = m_sales[sale];
            if (s.end == PlainSale::End::Open && !takenOff)
                s.end = PlainSale::End::Cleared;
            m_current = -1;
        }
    }

    // The order category selector: the other of dine-in and takeaway, as the cashier taps it
    // (the pill on a desktop, the drop-down's choice on a phone).
    void switchCategory() {
        closeDialogs();
        tapCategory(order().orderCategory() == OrderCategory::takeaway ? OrderCategory::dinein
                                                                       : OrderCategory::takeaway);
    }
    void tapCategory(OrderCategory target) {
        for (auto* option : m_till.root->window()->findChildren<view::RadioOption*>())
            if (option->isVisible() && option->category() == target) {
                QTest::mouseClick(option, Qt::LeftButton);
                break;
            }
        for (auto* dropdown : m_till.root->window()->findChildren<view::OrderCategoryDropdown*>())
            if (dropdown->isListEditable()) {
                const int index = dropdown->findData(static_cast<int>(target));
                dropdown->setCurrentIndex(index);
                emit dropdown->activated(index);
                break;
            }
        QTest::qWait(50);
        settle();
        waitMenu();
    }

    // A cart stored in the other order category loaded onto the screen, as the till loads a
    // stored cart (a table's or a phone order's restored here, a split's cart): one line of
    // dish 61 at that category's price.
    void loadStoredCart() {
        closeDialogs();
        if (!order().onlineCartItems().isEmpty())
            return;
        const OrderCategory other = order().orderCategory() == OrderCategory::takeaway
                                        ? OrderCategory::dinein
                                        : OrderCategory::takeaway;
        const QString id = QStringLiteral("stored-%1").arg(++m_storedCarts);
        model::CartHeaderSnapshot header;
        header.localCartId = id;
        header.orderCategory = lowerCaseName(other);
        header.status = QStringLiteral("active");
        header.itemCount = 1; // as the till writes it with its one line
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QString::fromLatin1(kPlainDishes[0].id);
        line.itemName = QStringLiteral("Dish ") + line.itemId;
        line.price =
            QString::fromLatin1(plainPrice(kPlainDishes[0], other)) + QStringLiteral("|Regular|1");
        line.qty = QStringLiteral("1");
        line.totalPrice = QString::fromLatin1(plainPrice(kPlainDishes[0], other));
        line.localCartId = id;
        line.localLineId = id + QStringLiteral("-61");
        QList<model::CartItem> lines{line};
        LocalDatabase::saveCartSnapshot(header, lines);
        order().loadCartLocally(id);
        settle();
        waitMenu();
    }

    // A line taken off and rung again as it was.
    void removeAndPutBack(int which) {
        closeDialogs();
        const auto lines = order().onlineCartItems();
        if (lines.isEmpty())
            return;
        const model::OnlineCartItem line = lines.at(which % lines.size());
        const QString item = line.itemId;
        const int qty = int(line.qty);
        order().removeCartItemLocally(line.rowId);
        settle();
        for (int d = 0; d < kPlainDishCount; ++d)
            if (item == QLatin1String(kPlainDishes[d].id))
                addLine(d);
        for (const model::OnlineCartItem& now : order().onlineCartItems())
            if (now.itemId == item && int(now.qty) != qty)
                order().updateCartItemQuantityLocally(now.rowId, qty);
        settle();
    }

    // After a restart, a sale whose answer never came is on screen or listed as awaiting one.
    void inDoubtInView(int sale) {
        if (sale < 0 || !m_sales.count(sale) || !m_sales[sale].inDoubt ||
            m_sales[sale].end != PlainSale::End::Open)
            return;
        noteScreen();
        if (m_current == sale)
            return;
        if (awaitingListed() > 0)
            return;
        fail(QStringLiteral("sale %1, whose answer never came, is neither on screen nor listed "
                            "as awaiting an answer after the restart")
                 .arg(sale));
    }

    // Whatever the last message told the cashier to do, done: Pay Now, Sync, the offline switch
    // off; nothing when it advised nothing.
    void followAdvice(PlainReply reply) {
        closeDialogs();
        const QStringList told = m_lastTold;
        QString advice;
        for (const QString& text : told)
            if (text.contains(QLatin1String("Pay Now")) || text.contains(QLatin1String("Sync")) ||
                text.contains(QLatin1String("online")) ||
                text.contains(QLatin1String("Send again")))
                advice = text;
        m_note = QStringLiteral("advice: ") + (advice.isEmpty() ? QStringLiteral("none") : advice);
        if (advice.contains(QLatin1String("Send again"))) {
            if (m_till.settings->isOfflineMode())
                offlineSwitch();
            sendRefusedAgain();
        } else if (advice.contains(QLatin1String("Pay Now once online"))) {
            if (m_till.settings->isOfflineMode())
                offlineSwitch();
            if (m_till.links.current.isEmpty())
                m_till.setOnline(true);
            payNow(m_lastMethodCard, reply);
        } else if (advice.contains(QLatin1String("Pay Now"))) {
            payNow(m_lastMethodCard, reply);
        } else if (advice.contains(QLatin1String("Sync"))) {
            sync(reply);
        } else if (advice.contains(QLatin1String("online")) &&
                   (m_till.settings->isOfflineMode() || m_till.links.current.isEmpty())) {
            if (m_till.settings->isOfflineMode())
                offlineSwitch();
            else
                m_till.setOnline(true);
        }
    }

    // The run's end: online, the till's own advice followed until nothing is on screen or
    // awaiting an answer; then every sale has ended in one order that carries the money
    // taken, and each method drawn has finished a sale.
    void finishEverything() {
        closeDialogs();
        if (!m_broken.isEmpty())
            return;
        if (m_till.links.current.isEmpty())
            m_till.setOnline(true);
        if (m_till.settings->isOfflineMode())
            offlineSwitch();
        check();
        QString lastTold;
        // Each sale left may take three rounds: Continue, Pay Now and its card page.
        for (int round = 0; round < 10 + 3 * salesSeen() && m_broken.isEmpty(); ++round) {
            keepPageLoads();
            int open = -1;
            for (int i = 0; i < m_pages.size(); ++i)
                if (m_pages[i].window && !m_pages[i].window->gone && !m_pages[i].paid)
                    open = i;
            noteScreen();
            if (open >= 0) {
                payPage(open);
            } else if (!screenLines().isEmpty()) {
                payNow(m_current >= 0 && m_sales[m_current].inDoubt && m_lastMethodCard,
                       PlainReply::Accepted);
            } else if (continueAwaiting()) {
            } else if (sendRefusedAgain()) {
            } else if (!LocalDatabase::getLocalOrders(false).isEmpty()) {
                sync(PlainReply::Accepted);
                if (!LocalDatabase::getLocalOrders(false).isEmpty() && round > 6)
                    break;
            } else {
                break;
            }
            lastTold = m_till.told.texts.join(QStringLiteral(" | "));
            check();
        }
        if (!m_broken.isEmpty())
            return;
        noteScreen();
        if (!screenLines().isEmpty())
            return fail(QStringLiteral("dead end: sale %1 (%2) stays on screen after the till's "
                                       "advice was followed; told: %3")
                            .arg(m_current)
                            .arg(plainLinesText(screenLines()), lastTold));
        if (const int waiting = awaitingListed(); waiting > 0)
            return fail(QStringLiteral("dead end: %1 sale(s) stay awaiting an answer online; "
                                       "told: %2")
                            .arg(waiting)
                            .arg(lastTold));
        if (const auto rows = LocalDatabase::getLocalOrders(false); !rows.isEmpty())
            return fail(QStringLiteral("dead end: %1 order(s) stay waiting for upload online")
                            .arg(rows.size()));
        for (const auto& [id, sale] : m_sales)
            if (sale.end == PlainSale::End::Open && sale.inDoubt)
                return fail(QStringLiteral("dead end: sale %1, whose answer never came, never "
                                           "ended")
                                .arg(id));
        // Each method drawn finishes a sale of its own.
        for (const QString& method : m_methodsDrawn) {
            if (m_methodsFinished.contains(method))
                continue;
            addLine(1);
            payNow(method == QLatin1String("card"), PlainReply::Accepted);
            keepPageLoads();
            for (int i = 0; i < m_pages.size(); ++i)
                if (m_pages[i].window && !m_pages[i].window->gone && !m_pages[i].paid)
                    payPage(i);
            check();
            if (!m_broken.isEmpty())
                return;
            if (!m_methodsFinished.contains(method))
                return fail(QStringLiteral("a sale paid by %1 online, answered accepted, did not "
                                           "finish; told: %2")
                                .arg(method, m_note));
        }
    }

    // The drawer's Logout (which uploads what waits), then the login page again.
    // False when the till stayed signed in; m_note then says what it told.
    bool signOutAndIn(PlainReply uploads) {
        closeDialogs();
        m_syncAnswer = uploads;
        view::SidebarDrawer* drawer = openDrawer();
        if (!drawer || !drawer->logoutButton())
            return false;
        QTest::mouseClick(drawer->logoutButton(), Qt::LeftButton);
        const auto signedOut = [this] {
            const auto screen = m_till.root->home()->currentScreen();
            return screen == app::FirstScreen::Login || screen == app::FirstScreen::LoginMobile;
        };
        (void)QTest::qWaitFor(signedOut, int(phonetest::kTillTimeout.count()) * 5);
        QTest::qWait(30);
        settle();
        if (!signedOut()) {
            m_note = QStringLiteral("still signed in; told: ") +
                     m_till.told.texts.join(QStringLiteral(" | "));
            return false;
        }
        m_current = -1;
        for (const PlainCardPage& page : m_pages)
            if (page.window && !page.window->gone && !page.paid)
                fail(QStringLiteral("the card page of sale %1 stays open after signing out")
                         .arg(page.sale));
        auto* login = qobject_cast<view::LoginPageBase*>(m_till.root->home()->currentPage());
        if (!login) {
            fail(QStringLiteral("no login page after signing out"));
            return true;
        }
        login->usernameField()->lineEdit()->setText(QStringLiteral("robin"));
        login->passwordField()->lineEdit()->setText(QStringLiteral("secret"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return cartPanel() != nullptr; }, 8000))
            fail(QStringLiteral("the home did not come back after signing in"));
        afterStart();
        return true;
    }

    // The till dies between two taps and starts again on the same file.
    void killAndRestart() {
        closeDialogs();
        m_till.kill();
        m_till.start();
        m_current = -1;
        afterStart();
    }
    // ---- the other ways a sale leaves the screen, or another cart takes its place

    enum class Way { ClearTable, TableProceed, PhoneOrder, ContinueSplit, Continue, Kiosk, Mode };

    // The way taken over whatever the till holds. The sale on screen stays there (its card page
    // open, or the way refused), or leaves it as the way's question said: taken off and listed
    // when its answer never came, let go when the back end keeps its card order unpaid, cleared
    // when it was open. A table's bill or a phone order that came on screen is put aside as the
    // cashier would, so the run goes on with its own sales.
    void wayOffTheScreen(Way way) {
        closeDialogs();
        noteScreen();
        const int sale = m_current;
        const std::optional<QString> cartBefore = order().currentLocalCartId();
        const OrderCategory categoryBefore = order().orderCategory();
        QString asked;
        switch (way) {
        case Way::ClearTable:
            waysoff::giveTable(m_till);
            asked = waysoff::clearTable(m_till);
            break;
        case Way::TableProceed:
        case Way::ContinueSplit:
            waysoff::serveTable3(m_till, way == Way::ContinueSplit);
            asked = waysoff::tableOrders(m_till, way == Way::ContinueSplit);
            if (way == Way::ContinueSplit)
                waysoff::forgetTable3Split();
            break;
        case Way::PhoneOrder:
            waysoff::servePhoneOrder(m_till);
            asked = waysoff::openPhoneOrder(m_till);
            break;
        case Way::Continue:
            if (!continueAwaiting())
                asked = QStringLiteral("no Continue");
            break;
        case Way::Kiosk:
            asked = waysoff::kioskEntry(m_till);
            break;
        case Way::Mode:
            asked = waysoff::modeSwitch(m_till);
            break;
        }
        QTest::qWait(30);
        settle();
        const QStringList told = m_till.told.texts;
        putAsideOtherCart();
        // A phone order leaves its category selected: the cashier taps the one the run sold in.
        if (screenLines().isEmpty() && order().orderCategory() != categoryBefore)
            tapCategory(categoryBefore);
        // The home's table lists go back to none, as before the table was served.
        m_till.backend.setReply("POST", "/ActiveTables",
                                FakeReply::envelope(2, QStringLiteral("No tables")));
        m_note = (asked.isEmpty() ? QStringLiteral("nothing asked")
                                  : QStringLiteral("asked: ") + asked) +
                 QStringLiteral("; told: ") + told.join(QStringLiteral(" | "));
        if (sale < 0 || m_sales[sale].end != PlainSale::End::Open)
            return;
        const bool left = screenLines().isEmpty() || order().currentLocalCartId() != cartBefore;
        if (!left)
            return;
        m_current = -1;
        PlainSale& s = m_sales[sale];
        if (asked.contains(QLatin1String("No answer yet")) || s.inDoubt) {
            // Taken off, never discarded: Offline Orders lists it with Continue.
            inDoubtInView(sale);
            return;
        }
        s.end = PlainSale::End::Cleared;
    }

    // Lines on screen the menu does not sell are another cart's: a table's bill or a phone
    // order. The table's is let go by its Clear table link, any other by Clear.
    bool otherCartOnScreen() {
        for (const auto& [item, qty] : screenLines())
            if (plainMenuCents(item, order().orderCategory()) < 0)
                return true;
        return false;
    }
    void putAsideOtherCart() {
        // A table left chosen over an empty screen (the split screen left by its back arrow)
        // would take the next sale: its Clear table link lets it go.
        const auto tableChosen = [this] {
            return TableProvider::isTableChosen(
                m_till.root->get<TableProvider>().selectedInactiveTableName());
        };
        if (screenLines().isEmpty() && tableChosen())
            (void)waysoff::clearTable(m_till);
        for (int i = 0; i < 3 && otherCartOnScreen(); ++i) {
            if (tableChosen())
                (void)waysoff::clearTable(m_till);
            if (!otherCartOnScreen())
                break;
            view::CartPanelBase* panel = cartPanel();
            QPushButton* button =
                panel ? panel->findChild<QPushButton*>(QStringLiteral("clearCartButton")) : nullptr;
            if (button && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::qWait(30);
                if (QPushButton* yes = shownButton(QStringLiteral("Yes")))
                    yes->click();
                QTest::qWait(30);
                settle();
            }
        }
        if (otherCartOnScreen())
            fail(QStringLiteral("another cart (%1) stays on screen: neither Clear table nor "
                                "Clear put it aside; told: %2")
                     .arg(plainLinesText(screenLines()),
                          m_till.told.texts.join(QStringLiteral(" | "))));
        m_current = -1;
        noteScreen();
    }

    // Pay Now by card, its page declined and the error dismissed, Clear (the unpaid card order
    // let go when asked), then the sign-out: nothing of that sale holds it back, and no card is
    // charged. Other sales may hold it back: a card page still open, or one listed awaiting an
    // answer or its payment.
    void declinedThenClearAndSignOut(PlainReply uploads) {
        const int othersAwaiting = awaitingListed();
        // With nothing on screen the cashier rings a sale first.
        if (screenLines().isEmpty())
            addLine(0);
        payNow(true, PlainReply::Accepted);
        const int sale = m_lastPaySale;
        int pageIndex = -1;
        for (int i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].window && !m_pages[i].window->gone && !m_pages[i].paid &&
                m_pages[i].sale == sale && sale >= 0)
                pageIndex = i;
        if (pageIndex < 0) {
            m_note += QStringLiteral(" [no card page: nothing to decline]");
            return;
        }
        int which = 0;
        for (int i = 0; i < pageIndex; ++i)
            if (m_pages[i].window && !m_pages[i].window->gone)
                ++which;
        cardAnswer(which, 1, false);
        check();
        clear();
        check();
        bool othersOpen = false;
        for (const PlainCardPage& page : m_pages)
            othersOpen = othersOpen ||
                         (page.window && !page.window->gone && !page.paid && page.sale != sale);
        const bool signedOut = signOutAndIn(uploads);
        if (m_sales.count(sale) && m_sales[sale].takenBy.contains(QStringLiteral("card")))
            return fail(QStringLiteral("sale %1's card page was declined and a card was charged "
                                       "for it")
                            .arg(sale));
        if (!signedOut && !othersOpen && othersAwaiting == 0 && plainSettles(uploads))
            fail(QStringLiteral("sale %1's card page was declined and the sale cleared, and the "
                                "sign-out did not go through; %2")
                     .arg(sale)
                     .arg(m_note));
    }
    int width() const { return m_till.home ? m_till.home->width : 1280; }

    int lastPaySale() const { return m_lastPaySale; }
    bool offline() const {
        return m_till.settings->isOfflineMode() || m_till.links.current.isEmpty();
    }

    // ---- what must always hold

    void check() {
        settle();
        keepPageLoads();
        noteScreen();
        noteStoredOrders(m_current);
        if (!m_broken.isEmpty())
            return;
        checkMenu();
        if (!m_broken.isEmpty())
            return;
        // While its card page is open, the sale does not change.
        for (const PlainCardPage& page : m_pages) {
            if (!page.window || page.window->gone || page.paid || page.sale < 0 ||
                page.sale != m_current)
                continue;
            if (screenLines() != page.lines)
                return fail(QStringLiteral("sale %1 changed while its card page is open: %2 "
                                           "became %3")
                                .arg(page.sale)
                                .arg(plainLinesText(page.lines), plainLinesText(screenLines())));
            const qint64 due = modelDue(page.sale);
            if (page.dueCents >= 0 && due >= 0 && due != page.dueCents)
                return fail(QStringLiteral("sale %1 changed while its card page is open: %2 "
                                           "became %3")
                                .arg(page.sale)
                                .arg(plainMoney(page.dueCents), plainMoney(due)));
        }
        // Every card page names an order the back end holds; one page at a time per sale.
        std::map<int, int> openPages;
        for (const PlainCardPage& page : m_pages) {
            if (page.window && !page.window->gone && !page.paid)
                if (++openPages[page.sale] > 1)
                    return fail(QStringLiteral("sale %1 has two card pages open").arg(page.sale));
            for (const QUrl& url : page.loads) {
                const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("order_id"));
                bool held = false;
                for (const auto& [local, o] : m_held)
                    held = held || (o.orderId == id && !id.isEmpty());
                if (!held)
                    return fail(
                        QStringLiteral("a card page of sale %1 names order \"%2\", which the "
                                       "back end does not hold")
                            .arg(page.sale)
                            .arg(id));
            }
        }
        // The orders made for each sale: on the back end, or recorded here to be uploaded. A
        // card order stays placed and unpaid until a page pays it; after a decline or a lost
        // answer the cashier may take another method or change the cart, which is a new order.
        // Such an order carries no money and is not counted beside it.
        std::map<int, QList<PlainBackEndOrder>> made;
        std::map<int, int> onBackEnd;
        for (const auto& [local, o] : m_held) {
            if (o.sale < 0)
                return fail(QStringLiteral("the back end holds order %1 (%2, %3) of no sale")
                                .arg(o.orderId, plainLinesText(o.lines), o.via));
            if (o.provider == QLatin1String("windcave") && !m_paidCardOrders.contains(o.orderId))
                continue;
            made[o.sale] << o;
            if (++onBackEnd[o.sale] > 1)
                return fail(QStringLiteral("the back end holds %1 orders for sale %2: %3")
                                .arg(onBackEnd[o.sale])
                                .arg(o.sale)
                                .arg(describe(made[o.sale])));
        }
        // While a sale's card page is open and unpaid, no other way pays that sale.
        for (const PlainCardPage& page : m_pages) {
            if (!page.window || page.window->gone || page.paid || page.sale < 0 ||
                !made.count(page.sale))
                continue;
            const QString pageOrder =
                page.loads.isEmpty()
                    ? QString()
                    : QUrlQuery(page.loads.first()).queryItemValue(QStringLiteral("order_id"));
            for (const PlainBackEndOrder& o : made[page.sale])
                if (o.orderId != pageOrder)
                    return fail(QStringLiteral("sale %1 was paid another way (%2) while its card "
                                               "page for order %3 is still open")
                                    .arg(page.sale)
                                    .arg(describe({o}), pageOrder));
        }
        for (const db::Order& row : LocalDatabase::getLocalOrders(false)) {
            const QString local = plainTextOf(row.localOrderId);
            if (row.status == QLatin1String(LocalDatabase::kRefusedStatus) &&
                model::OfflineOrderViewModel::fromOrder(row).statusLabel() !=
                    QLatin1String("Refused"))
                return fail(
                    QStringLiteral("the refused order %1 is listed as \"%2\"")
                        .arg(local, model::OfflineOrderViewModel::fromOrder(row).statusLabel()));
            if (m_held.count(local))
                continue;
            const int sale = saleOf(local, plainTextOf(row.localCartId));
            const FakeJson& payload = row.orderDataJson;
            if (sale < 0 || m_sales[sale].end != PlainSale::End::Finished)
                continue; // an attempt the cashier was told failed: it must never go out
            PlainBackEndOrder o;
            o.localOrderId = local;
            o.lines = plainPayloadLines(payload.is_object() ? payload.value("items", FakeJson())
                                                            : FakeJson());
            o.totalCents = plainCents(plainJsonText(payload, "grand_total"));
            o.provider = plainJsonText(payload, "payment_provider");
            o.via = QStringLiteral("waiting here for upload");
            o.sale = sale;
            made[sale] << o;
        }
        for (const auto& [id, sale] : m_sales) {
            if (sale.end != PlainSale::End::Finished)
                continue;
            const QList<PlainBackEndOrder> orders = made[id];
            if (orders.size() != 1)
                return fail(QStringLiteral("sale %1 was paid (%2 taken) and %3 orders were made "
                                           "for it: %4")
                                .arg(id)
                                .arg(plainMoney(sale.takenCents))
                                .arg(orders.size())
                                .arg(describe(orders)));
            const PlainBackEndOrder& o = orders.first();
            if (o.totalCents != sale.takenCents)
                return fail(QStringLiteral("sale %1: %2 was taken (%3), its order is for %4 (%5)")
                                .arg(id)
                                .arg(plainMoney(sale.takenCents),
                                     sale.takenBy.join(QLatin1Char('+')), plainMoney(o.totalCents),
                                     describe(orders)));
            if (o.lines != sale.paidLines)
                return fail(QStringLiteral("sale %1 was paid for %2, its order holds %3")
                                .arg(id)
                                .arg(plainLinesText(sale.paidLines), plainLinesText(o.lines)));
            const bool byCard = sale.takenBy.contains(QStringLiteral("card"));
            if (byCard != (o.provider == QLatin1String("windcave")))
                return fail(QStringLiteral("sale %1 was paid by %2, its order says \"%3\"")
                                .arg(id)
                                .arg(sale.takenBy.join(QLatin1Char('+')), o.provider));
        }
        // No finished sale can be paid again.
        for (const QString& id : resumable()) {
            const int sale = saleOf(QString(), id);
            if (sale >= 0 && m_sales[sale].end == PlainSale::End::Finished)
                return fail(
                    QStringLiteral("the paid sale %1 can be resumed from Saved carts").arg(sale));
        }
    }

    int salesSeen() const { return int(m_sales.size()); }
    // What the last step came to, for the trace.
    QString takeNote() {
        const QString out =
            QStringLiteral("sale %1, lines %2, orders %3 %4; menu %5 (%6 dishes); told: %7")
                .arg(m_current)
                .arg(plainLinesText(screenLines()))
                .arg(m_held.size())
                .arg(m_note, lowerCaseName(order().orderCategory()))
                .arg(m_till.root->get<CatItemProvider>().itemsList().size())
                .arg(m_till.told.texts.join(QStringLiteral(" | ")));
        m_note.clear();
        return out;
    }

private:
    OrderProvider& order() { return m_till.order(); }
    static void settle() { PhoneTill::settle(); }

    // What the back end answers besides the orders: the sign-in, the menu after it, the methods,
    // the voucher and the points.
    void scriptQuietReplies() {
        testsupport::FakeBackend& b = m_till.backend;
        b.setReply("POST", "/loadPaymentListOption",
                   FakeReply::envelope(
                       1, QStringLiteral("ok"),
                       FakeJson{{"data", FakeJson::array({FakeJson{{"payment_code", "cash"},
                                                                   {"payment_name", "Cash"},
                                                                   {"is_enabled_offline", 1}},
                                                          FakeJson{{"payment_code", "windcave"},
                                                                   {"payment_name", "Card"},
                                                                   {"is_enabled_offline", 0}}})}}));
        b.setReply("POST", "/inventorychk", FakeReply::envelope(1, QStringLiteral("ok")));
        b.setReply("POST", "/login",
                   FakeReply::envelope(1, QStringLiteral("Login successful"),
                                       apptest::user(QStringLiteral("cashier")).toJson()));
        // The menu that the first download after a sign-in takes.
        b.setReply("GET", "/loadCategory",
                   cataloguetest::dataReply(FakeJson::array(
                       {cataloguetest::categoryJson("7", QStringLiteral("Dishes"))})));
        b.setReply("GET", "/loadItemByCategory",
                   cataloguetest::dataReply(FakeJson::array(
                       {cataloguetest::itemJson("61", QStringLiteral("Dish 61"))})));
        b.setReply("GET", "/getAllCategory", cataloguetest::dataReply(FakeJson::array()));
        b.setReply("POST", "/applyVoucher_offline",
                   FakeReply::envelope(1, QStringLiteral("Voucher applied"),
                                       FakeJson{{"voucher",
                                                 {{"voucher_id", "9"},
                                                  {"merchant_id", "M-1"},
                                                  {"voucher_name", "TENOFF"},
                                                  {"voucher_type", "percentage"},
                                                  {"amount", 10},
                                                  {"min_order", "0"}}},
                                                {"discount_amount", "1.00"},
                                                {"can_use", 1}}));
        b.setReply("POST", "/applyRedeemPoints_posoffline",
                   FakeReply::envelope(1, QStringLiteral("Points applied"),
                                       FakeJson{{"can_apply", true},
                                                {"discount_amount", 1.0},
                                                {"redeem_value_one_point", 0.01},
                                                {"points_apply", "100"}}));
    }

    // After a start or a sign-in: the card page the test plays, the home's first table loads.
    void afterStart() {
        OrderProviderTestAccess::useCardWindows(
            order(), [this](const card::PaymentWindowSettings&) -> card::PaymentWindow* {
                auto* window = new splitapp::ShareCardWindow;
                PlainCardPage page;
                page.window = window;
                m_pages.append(page);
                return window;
            });
        (void)QTest::qWaitFor(
            [this] {
                return !m_till.backend.requestsTo(QStringLiteral("/ActiveTables")).isEmpty();
            },
            3000);
        waitTables();
        settle();
        // A cash sale the till was told an upload made is paid: a fresh till need not show it.
        noteScreen();
        for (auto& [id, sale] : m_sales) {
            if (sale.end != PlainSale::End::Open || sale.madeOnScreen.isEmpty() || id == m_current)
                continue;
            const auto attempt = m_attempts.find(sale.madeOnScreen);
            if (attempt != m_attempts.end())
                finish(id, attempt->second.second, QStringLiteral("cash"), attempt->second.first);
        }
    }

    void waitTables() {
        (void)QTest::qWaitFor(
            [this] {
                const auto& t = m_till.root->get<TableProvider>();
                return !t.isLoadingActiveTables() && !t.isLoadingInactiveTables();
            },
            3000);
        settle();
    }

    // The back end: it keeps every order it takes, under the local order id it came with, and
    // answers a repeated id with the order it already holds.
    std::optional<FakeReply> answer(const testsupport::RecordedRequest& r) {
        if (r.apiPath == QLatin1String("/loadItemByCategory"))
            return plainMenuReply(
                OrderProvider::parseOrderCategory(r.queryValue(QStringLiteral("order_type")))
                    .value_or(OrderCategory::dinein));
        if (r.apiPath == QLatin1String("/payNow_pos")) {
            QString local = r.queryValue(QStringLiteral("local_order_id"));
            if (local.isEmpty())
                local = QStringLiteral("none-%1").arg(m_unnamed++);
            const QString cart = r.queryValue(QStringLiteral("local_cart_id"));
            if (m_stepSale >= 0) {
                m_attempts.emplace(local, std::pair{m_stepLines, m_stepDue});
                m_orderSale.emplace(local, m_stepSale);
                if (!cart.isEmpty())
                    m_cartSale.emplace(cart, m_stepSale);
            }
            FakeJson details = FakeJson::object();
            FakeReply withDetail = FakeReply::envelope(1, QStringLiteral("Order placed"), details);
            // An id the back end already holds is answered with the order it holds: it cannot be
            // refused after it was made.
            const bool held = m_held.count(local) > 0;
            if (held &&
                (m_payAnswer == PlainReply::Refused || m_payAnswer == PlainReply::RefusedNoMsg ||
                 m_payAnswer == PlainReply::Http4xx))
                m_payAnswer = PlainReply::Accepted;
            // Refused outright: nothing was made, and nothing of the attempt may go out later.
            if (m_payAnswer == PlainReply::Refused || m_payAnswer == PlainReply::RefusedNoMsg ||
                m_payAnswer == PlainReply::Http4xx)
                m_refusedAttempts.insert(local);
            if (plainBackEndTakes(m_payAnswer)) {
                FakeJson query = FakeJson::object();
                for (const auto& [k, v] : r.query)
                    query[k.toStdString()] = v.toStdString();
                const FakeJson body = r.jsonBody();
                const PlainBackEndOrder& o =
                    take(local, cart, query,
                         body.is_object() ? body.value("items", FakeJson()) : FakeJson(),
                         QStringLiteral("Pay Now"));
                details["order_id"] = o.orderId.toStdString();
                details["order_number"] = ("N" + o.orderId).toStdString();
                withDetail = saletest::orderAnswer(o.orderId, QStringLiteral("N") + o.orderId,
                                                   plainMoney(o.totalCents), o.provider);
            }
            return plainWire(m_payAnswer, withDetail,
                             FakeReply::envelope(1, QStringLiteral("Order placed"), details));
        }
        if (r.apiPath == QLatin1String("/sync_offline_request")) {
            const FakeJson body = r.jsonBody();
            // The one queued order it refuses turns away every request that holds it, having
            // made none of it.
            if (!m_refuseOne.isEmpty() && body.is_object() && body.contains("orders"))
                for (const auto& sent : body["orders"])
                    if (plainJsonText(sent, "local_order_id") == m_refuseOne)
                        return FakeReply::envelope(2, kPlainRefusalReason);
            FakeJson results = FakeJson::array();
            if (plainBackEndTakes(m_syncAnswer) && body.is_object() && body.contains("orders"))
                for (const auto& sent : body["orders"]) {
                    const QString local = plainJsonText(sent, "local_order_id");
                    const PlainBackEndOrder& o =
                        take(local, plainJsonText(sent, "local_cart_id"), sent,
                             sent.value("items", FakeJson()), QStringLiteral("an upload"));
                    results.push_back({{"local_order_id", local.toStdString()},
                                       {"order_id", o.orderId.toStdString()},
                                       {"order_number", ("N" + o.orderId).toStdString()}});
                }
            return plainWire(m_syncAnswer,
                             FakeReply::envelope(1, QStringLiteral("Orders synced"),
                                                 FakeJson{{"orders", results}}),
                             FakeReply::envelope(1, QStringLiteral("Orders synced")));
        }
        return std::nullopt;
    }

    const PlainBackEndOrder& take(const QString& local, const QString& cart, const FakeJson& fields,
                                  const FakeJson& items, const QString& via) {
        // An order it already holds is answered as it is; its answer may still be the first
        // the till hears of it.
        const auto found = m_held.find(local);
        const bool held = found != m_held.end();
        PlainBackEndOrder o;
        if (held) {
            o = found->second;
        } else {
            o.localOrderId = local;
            o.localCartId = cart;
            o.orderId = QString::number(700 + int(m_held.size()));
            o.lines = plainPayloadLines(items);
            o.totalCents = plainCents(plainJsonText(fields, "grand_total"));
            o.provider = plainJsonText(fields, "payment_provider");
            o.via = via;
            o.sale = saleOf(local, cart);
        }
        if (o.sale >= 0) {
            const PlainSale& s = m_sales[o.sale];
            // A sale still open after a lost answer is in doubt: its attempt may have made the
            // order, so the upload under the same local order id settles it. A refused attempt,
            // or a sale the cashier cleared, never goes out.
            const bool inDoubt = s.end == PlainSale::End::Open && !m_refusedAttempts.count(local);
            if (via != QLatin1String("Pay Now") && inDoubt &&
                o.provider != QLatin1String("windcave") && o.sale != m_current &&
                plainSettles(m_syncAnswer)) {
                // The attempt in doubt, off the screen, was made as it was sent, and the till
                // was told: the cash taken for it is its. On screen, or with the answer lost, the
                // till finishes it at the next Pay Now.
                const auto attempt = m_attempts.find(local);
                if (attempt != m_attempts.end())
                    finish(o.sale, attempt->second.second, QStringLiteral("cash"),
                           attempt->second.first);
            } else if (via != QLatin1String("Pay Now") && inDoubt &&
                       o.provider != QLatin1String("windcave") && plainSettles(m_syncAnswer)) {
                m_sales[o.sale].madeOnScreen = local;
            } else if (via != QLatin1String("Pay Now") && inDoubt &&
                       o.provider == QLatin1String("windcave") && plainSettles(m_syncAnswer)) {
                // The card attempt in doubt was made as it was sent, and the till was told: the
                // back end holds its card order unpaid. Nothing is in doubt any more; Pay Now
                // pays it, or the cashier lets it go when a way off the screen asks.
                m_sales[o.sale].inDoubt = false;
            } else if (!held && via != QLatin1String("Pay Now") &&
                       s.end != PlainSale::End::Finished && !inDoubt)
                fail(QStringLiteral("%1 made an order (%2, %3) for sale %4, which the cashier "
                                    "was told %5")
                         .arg(via, plainLinesText(o.lines), plainMoney(o.totalCents))
                         .arg(o.sale)
                         .arg(s.end == PlainSale::End::Cleared ? QStringLiteral("was cleared")
                                                               : QStringLiteral("was not paid")));
        }
        return held ? found->second : m_held.emplace(local, o).first->second;
    }

    int saleOf(const QString& localOrderId, const QString& localCartId) const {
        if (!localOrderId.isEmpty())
            if (auto it = m_orderSale.find(localOrderId); it != m_orderSale.end())
                return it->second;
        if (!localCartId.isEmpty())
            if (auto it = m_cartSale.find(localCartId); it != m_cartSale.end())
                return it->second;
        return -1;
    }

    // The sale on screen: the same lines under a new id are still the same sale.
    void noteScreen() {
        const PlainLines lines = screenLines();
        const std::optional<QString> id = order().currentLocalCartId();
        if (lines.isEmpty()) {
            m_current = -1;
            return;
        }
        const bool currentOpen = m_current >= 0 && m_sales[m_current].end == PlainSale::End::Open;
        if (id && m_cartSale.count(*id)) {
            const int known = m_cartSale.at(*id);
            const PlainSale& k = m_sales[known];
            if (k.end == PlainSale::End::Open) {
                m_current = known;
            } else if (k.end == PlainSale::End::Finished && k.paidLines == lines) {
                fail(QStringLiteral("the paid sale %1 is on screen to be paid again (%2)")
                         .arg(known)
                         .arg(plainLinesText(lines)));
                m_current = known;
            } else if (k.end == PlainSale::End::Cleared) {
                // A cleared cart stays under Saved carts: resumed, it is that sale again.
                m_sales[known].end = PlainSale::End::Open;
                m_current = known;
            } else if (!currentOpen) {
                // New lines under the id of a sale that is over: a sale of their own.
                newSale();
            }
        } else if (!currentOpen) {
            newSale();
        }
        if (id)
            m_cartSale[*id] = m_current;
    }

    // An order recorded here during a step belongs to the sale of its cart, or of the step.
    void noteStoredOrders(int stepSale) {
        for (const db::Order& row : LocalDatabase::getLocalOrders(std::nullopt)) {
            const QString local = plainTextOf(row.localOrderId);
            if (local.isEmpty() || m_orderSale.count(local))
                continue;
            int sale = saleOf(QString(), plainTextOf(row.localCartId));
            if (sale < 0)
                sale = stepSale;
            if (sale >= 0)
                m_orderSale[local] = sale;
        }
    }

    void finish(int sale, qint64 cents, const QString& how, const PlainLines& lines) {
        PlainSale& s = m_sales[sale];
        s.takenCents += cents;
        s.takenBy << how;
        if (s.end != PlainSale::End::Finished)
            s.paidLines = lines;
        s.end = PlainSale::End::Finished;
        s.inDoubt = false;
        m_methodsFinished.insert(how);
        if (m_current == sale)
            m_current = -1;
    }

    void keepPageLoads() {
        for (PlainCardPage& page : m_pages)
            if (page.window)
                page.loads = page.window->loads;
    }

    void paidByCard(int index) {
        const PlainCardPage& page = m_pages[index];
        qint64 amount = 0;
        if (!page.loads.isEmpty())
            amount =
                plainCents(QUrlQuery(page.loads.first()).queryItemValue(QStringLiteral("amount")));
        if (page.sale < 0)
            return fail(QStringLiteral("a card page of no sale was paid"));
        if (page.dueCents >= 0 && amount != page.dueCents)
            return fail(QStringLiteral("the card page of sale %1 charged %2; by the menu's prices "
                                       "the sale comes to %3")
                            .arg(page.sale)
                            .arg(plainMoney(amount), plainMoney(page.dueCents)));
        const bool onScreen = m_current == page.sale;
        if (!page.loads.isEmpty())
            m_paidCardOrders.insert(
                QUrlQuery(page.loads.first()).queryItemValue(QStringLiteral("order_id")));
        finish(page.sale, amount, QStringLiteral("card"), page.lines);
        if (onScreen && !screenLines().isEmpty()) {
            if (screenLines() == page.lines)
                return fail(QStringLiteral("sale %1 was paid by card and stays on screen to be "
                                           "paid again")
                                .arg(page.sale));
            // Lines changed while the page was open: what is left is a sale of its own.
            newSale();
            if (const auto id = order().currentLocalCartId())
                m_cartSale[*id] = m_current;
        }
    }

    void newSale() {
        m_current = m_nextSale++;
        PlainSale sale;
        sale.category = order().orderCategory();
        m_sales[m_current] = sale;
    }

    // What the sale on screen comes to by the menu's prices: its lines at its category's prices,
    // less the voucher (10 %) and the points (1.00) the till has applied. -1 for a line the menu
    // does not sell.
    qint64 modelDue(int sale) {
        const OrderCategory category =
            sale >= 0 && m_sales.count(sale) ? m_sales[sale].category : order().orderCategory();
        qint64 subtotal = 0;
        for (const auto& [item, qty] : screenLines()) {
            const qint64 price = plainMenuCents(item, category);
            if (price < 0)
                return -1;
            subtotal += price * qty;
        }
        const model::OrderTotalModel& t = order().orderTotalModel();
        const qint64 voucher = t.lessVoucher.value_or(0.0) > 0 ? (subtotal + 5) / 10 : 0;
        const qint64 points =
            t.ptsRedeemAmt.value_or(0.0) > 0 ? std::min<qint64>(100, subtotal - voucher) : 0;
        return std::max<qint64>(0, subtotal - voucher - points);
    }

    int broughtForward() const {
        int n = 0;
        for (const PlainCardPage& page : m_pages)
            if (page.window)
                n += page.window->broughtForward;
        return n;
    }

    void waitMenu() {
        const CatItemProvider& menu = m_till.root->get<CatItemProvider>();
        (void)QTest::qWaitFor([&] { return !menu.isLoadingItems() && !menu.isLoadingCategories(); },
                              3000);
        settle();
    }
    // Where the menu beside the cart shows another order category's prices; empty when it
    // shows the cart's.
    QString menuMismatch() {
        const CatItemProvider& menu = m_till.root->get<CatItemProvider>();
        const OrderCategory category = order().orderCategory();
        for (const model::ItemModel& item : menu.itemsList()) {
            const qint64 want = plainMenuCents(item.itemId, category);
            if (want < 0)
                continue;
            // The price the menu sells it at: its offer price where it has one.
            const qint64 shown =
                item.prices.isEmpty()
                    ? -1
                    : item.prices.first().discountPrice.value_or(0) > 0
                    ? qint64(std::llround(*item.prices.first().discountPrice * 100))
                    : plainCents(item.prices.first().price.value_or(QString()));
            if (shown != want)
                return QStringLiteral("the menu sells dish %1 at %2 beside a %3 cart; its %3 "
                                      "price is %4")
                    .arg(item.itemId, plainMoney(shown), lowerCaseName(category), plainMoney(want));
        }
        for (auto* tile : m_till.root->window()->findChildren<view::ProductCard*>()) {
            if (!tile->isVisible() || tile->priceLabels().isEmpty())
                continue;
            QString item;
            for (QLabel* label : tile->findChildren<QLabel*>())
                if (label->text().startsWith(QLatin1String("Dish ")))
                    item = label->text().mid(5);
            const qint64 want = plainMenuCents(item, category);
            // The price the tile sells at: the one not struck through.
            QString shown;
            for (QLabel* label : tile->priceLabels())
                if (label->objectName() != QLatin1String("struckPrice"))
                    shown = label->text();
            if (want >= 0 && !shown.contains(plainMoney(want)))
                return QStringLiteral("the tile of dish %1 shows \"%2\" beside a %3 cart; its %3 "
                                      "price is %4")
                    .arg(item, shown, lowerCaseName(category), plainMoney(want));
        }
        return QString();
    }
    void checkMenu() {
        static const bool skip = qEnvironmentVariableIsSet("PLAIN_SEQ_NO_MENU");
        if (skip)
            return;
        QString why;
        if (!QTest::qWaitFor(
                [&] {
                    why = menuMismatch();
                    return why.isEmpty();
                },
                1500))
            fail(why);
    }

    // The Offline orders page as the drawer opens it, loaded.
    view::OfflineOrdersPage* offlineOrdersPage() {
        auto* page = new view::OfflineOrdersPage(app::drawerPagesDeps(*m_till.root));
        m_till.root->navigator().push(page);
        settle();
        apptest::await(page->refreshAll());
        settle();
        return page;
    }
    // A sale listed as awaiting the back end's answer, or made there and awaiting its card
    // payment: either is a sale not yet ended, which Continue brings back.
    static bool awaitingAnswer(const view::OfflineOrdersPage* page, int row) {
        const QString status = page->ordersModel()
                                   ->index(row)
                                   .data(view::OfflineOrdersListModel::StatusRole)
                                   .toString();
        return status == QLatin1String("Awaiting an answer") ||
               status == QLatin1String("Awaiting payment");
    }
    // How many sales the Offline orders page lists as awaiting an answer.
    int awaitingListed() {
        view::OfflineOrdersPage* page = offlineOrdersPage();
        int n = 0;
        for (int row = 0; row < page->ordersModel()->rowCount(); ++row)
            n += awaitingAnswer(page, row) ? 1 : 0;
        m_till.closePages();
        return n;
    }
    // Continue on the first sale the Offline orders page lists as awaiting an answer; false
    // when it lists none or offers no Continue.
    bool continueAwaiting() {
        view::OfflineOrdersPage* page = offlineOrdersPage();
        bool continued = false;
        for (int row = 0; row < page->ordersModel()->rowCount() && !continued; ++row) {
            if (!awaitingAnswer(page, row))
                continue;
            page->openDetails(row);
            QTest::qWait(30);
            settle();
            if (QPushButton* go = continueButton()) {
                go->click();
                continued = true;
                QTest::qWait(50);
                settle();
            }
        }
        m_till.closePages();
        closeDialogs();
        return continued;
    }
    QPushButton* continueButton() const {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QPushButton* b :
                 window->findChildren<QPushButton*>(QStringLiteral("continueAwaitingButton")))
                if (b->isVisible() && b->isEnabled())
                    return b;
        return nullptr;
    }
    void payPage(int index) {
        closeDialogs();
        keepPageLoads();
        m_stepSale = m_pages[index].sale;
        m_pages[index].window->reach(
            m_till.backend.baseAddress().prepend(QStringLiteral("https://")) +
            QStringLiteral("/pos/api/windverify?token=T"));
        QTest::qWait(30);
        settle();
        keepPageLoads();
        m_pages[index].paid = true;
        paidByCard(index);
        m_stepSale = -1;
    }

    QStringList resumable() const {
        QStringList out;
        for (const model::CartHeaderSnapshot& h : LocalDatabase::getCartHeaders())
            if (h.status == QLatin1String("active") && h.itemCount > 0 && !h.hasQueuedOrder)
                out << h.localCartId;
        return out;
    }

    PlainLines screenLines() {
        PlainLines out;
        for (const model::OnlineCartItem& line : order().onlineCartItems())
            out << std::pair{line.itemId, int(line.qty)};
        std::sort(out.begin(), out.end());
        return out;
    }

    QString describe(const QList<PlainBackEndOrder>& orders) const {
        QStringList out;
        for (const PlainBackEndOrder& o : orders)
            out << QStringLiteral("[%1 %2 %3 %4 by %5]")
                       .arg(o.orderId.isEmpty() ? o.localOrderId.left(8) : o.orderId,
                            plainLinesText(o.lines), plainMoney(o.totalCents), o.provider, o.via);
        return out.join(QLatin1Char(' '));
    }

    view::CartPanelBase* cartPanel() { return waysoff::cartPanel(m_till); }
    view::PaymentDialog* paymentDialog() const {
        for (auto* d : m_till.root->window()->findChildren<view::PaymentDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    view::ConfirmDialogFrame* errorDialog() const {
        for (auto* f : m_till.root->window()->findChildren<view::ConfirmDialogFrame*>())
            if (f->isVisible() && !f->isFinished())
                return f;
        return nullptr;
    }
    QPushButton* shownButton(const QString& text) const {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == text)
                    return b;
        return nullptr;
    }
    view::SidebarDrawer* openDrawer() {
        QWidget* page = m_till.root->home()->currentPage();
        if (auto* shell = qobject_cast<view::HomeShell*>(page)) {
            QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
            settle();
            return shell->drawer();
        }
        if (auto* bar = qobject_cast<view::BottomNavBarMobile*>(page)) {
            QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
            settle();
            return bar->drawer();
        }
        return nullptr;
    }

    // Dialogs left from the step before are closed as a cashier closes them; pages go back to
    // the home.
    void closeDialogs() {
        m_till.closeDialogs();
        for (int i = 0; i < 4; ++i) {
            if (view::ConfirmDialogFrame* frame = errorDialog())
                frame->finish(true);
            if (view::PaymentDialog* dialog = paymentDialog(); dialog && !dialog->isPlacing())
                if (dialog->closeButton())
                    dialog->closeButton()->click();
            settle();
        }
        m_till.closePages();
        if (qEnvironmentVariableIsSet("PLAIN_SEQ_TRACE"))
            qInfo().noquote() << "plain step: before it, lines" << plainLinesText(screenLines())
                              << "told:" << m_till.told.texts.join(QStringLiteral(" | "));
        m_lastTold = m_till.told.texts;
        m_till.told.texts.clear();
    }

    PhoneTill m_till;
    std::map<int, PlainSale> m_sales;
    std::map<QString, PlainBackEndOrder> m_held;
    // The back end's ids of the card orders a page paid.
    QSet<QString> m_paidCardOrders;
    std::map<QString, int> m_orderSale;
    // Each attempt Pay Now sent: the lines and what they came to by the menu's prices.
    std::map<QString, std::pair<PlainLines, qint64>> m_attempts;
    std::map<QString, int> m_cartSale;
    QList<PlainCardPage> m_pages;
    PlainReply m_payAnswer = PlainReply::Accepted;
    PlainReply m_syncAnswer = PlainReply::Accepted;
    // The queued order the back end refuses until the cashier mends what it named.
    QString m_refuseOne;
    int m_current = -1;
    int m_nextSale = 1;
    int m_stepSale = -1;
    int m_unnamed = 0;
    std::set<QString> m_refusedAttempts;
    QString m_broken;
    QString m_note;
    // What the last step told the cashier.
    QStringList m_lastTold;
    // The method of the last Pay Now.
    bool m_lastMethodCard = false;
    int m_lastPaySale = -1;
    int m_storedCarts = 0;
    QSet<QString> m_methodsDrawn;
    QSet<QString> m_methodsFinished;
    // The sale Pay Now is placing: its lines and what they come to by the menu's prices.
    PlainLines m_stepLines;
    qint64 m_stepDue = -1;
};

// ---- RapidCheck's commands: each a step the cashier may take at any moment; one that has
// nothing to act on does nothing, so that a shrunk run stays a run a cashier could make.

// What the drawing knows of the till: enough to offer the steps that have something to act on.
// The till itself decides what happens; a step it does not take is one the cashier could not
// take either.
struct PlainModel {
    int lines = 0;
    int cardPages = 0;
    bool offline = false;
    // The window's: the kiosk and the retail home are set up from a desktop's drawer.
    int width = 1280;
};
using PlainCommand = rc::state::Command<PlainModel, PlainRun>;

const PlainReply kPlainReplies[] = {
    PlainReply::Accepted, PlainReply::AcceptedBare, PlainReply::Accepted, PlainReply::Dropped,
    PlainReply::TimedOut, PlainReply::Http500,      PlainReply::Http4xx,  PlainReply::Unreadable,
    PlainReply::Refused,  PlainReply::RefusedNoMsg};
rc::Gen<PlainReply> anyPlainReply() {
    // PLAIN_SEQ_ANSWERS=lost draws only the answers after which the back end holds the order, to
    // look past what a refusal breaks first.
    if (qEnvironmentVariable("PLAIN_SEQ_ANSWERS") == QLatin1String("lost"))
        return rc::gen::elementOf(std::vector<PlainReply>{
            PlainReply::Accepted, PlainReply::AcceptedBare, PlainReply::Dropped,
            PlainReply::TimedOut, PlainReply::Unreadable});
    return rc::gen::elementOf(
        std::vector<PlainReply>(std::begin(kPlainReplies), std::end(kPlainReplies)));
}

// Runs the step, then what must hold. PLAIN_SEQ_TRACE=1 logs each step and its time.
// The rule the last failing run broke, and its steps: RapidCheck runs its smallest failing case
// once more to describe it, and that run may come after the time is up.
QString& plainLastFailure() {
    static QString text;
    return text;
}
QStringList& plainRunSteps() {
    static QStringList steps;
    return steps;
}

template <class Step> void plainStep(PlainRun& run, const QString& shown, Step step) {
    static const bool trace = qEnvironmentVariableIsSet("PLAIN_SEQ_TRACE");
    plainRunSteps() << shown;
    QElapsedTimer took;
    took.start();
    step();
    if (trace)
        qInfo().noquote() << "plain step:" << shown << took.elapsed() << "ms:" << run.takeNote();
    run.check();
    if (!run.broken().isEmpty()) {
        plainLastFailure() = run.broken() + QStringLiteral("\n  after: ") +
                             plainRunSteps().join(QStringLiteral("\n         "));
        RC_FAIL(run.broken().toStdString());
    }
}
template <class Step> void plainStep(PlainRun& run, const PlainCommand& command, Step step) {
    std::ostringstream shown;
    command.show(shown);
    plainStep(run, QString::fromStdString(shown.str()), step);
}
QString plainPayText(bool card, PlainReply reply) {
    return QStringLiteral("Pay Now by %1 (%2)")
        .arg(card ? QStringLiteral("card") : QStringLiteral("cash"),
             QString::fromLatin1(plainReplyName(reply)));
}
// The answers after which the back end may hold the order while the till does not know it.
rc::Gen<PlainReply> lostPlainReply() {
    return rc::gen::elementOf(
        std::vector<PlainReply>{PlainReply::Dropped, PlainReply::TimedOut, PlainReply::Unreadable});
}
// The answers that settle nothing: lost ones, and an HTTP 500 (nothing made, the till cannot
// know it).
rc::Gen<PlainReply> unsettledPlainReply() {
    return rc::gen::elementOf(std::vector<PlainReply>{PlainReply::Dropped, PlainReply::TimedOut,
                                                      PlainReply::Unreadable, PlainReply::Http500});
}
// An upload's answers: a Pay Now's, and code 1 without the orders' ids.
rc::Gen<PlainReply> anySyncReply() {
    return rc::gen::oneOf(anyPlainReply(), rc::gen::just(PlainReply::UploadNoIds));
}

struct PlainAddLine : PlainCommand {
    int dish = *rc::gen::inRange(0, kPlainDishCount);
    void apply(PlainModel& m) const override { ++m.lines; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.addLine(dish); });
    }
    void show(std::ostream& os) const override { os << "add dish " << kPlainDishes[dish].id; }
};
struct PlainRemoveLine : PlainCommand {
    int which = *rc::gen::inRange(0, 3);
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override { --m.lines; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.removeLine(which); });
    }
    void show(std::ostream& os) const override { os << "remove line " << which + 1; }
};
struct PlainChangeQuantity : PlainCommand {
    int which = *rc::gen::inRange(0, 3);
    int qty = *rc::gen::inRange(1, 4);
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.changeQuantity(which, qty); });
    }
    void show(std::ostream& os) const override {
        os << "line " << which + 1 << " quantity to " << qty;
    }
};
struct PlainVoucher : PlainCommand {
    bool on = *rc::gen::arbitrary<bool>();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.voucher(on); });
    }
    void show(std::ostream& os) const override {
        os << (on ? "apply voucher TENOFF" : "remove the voucher");
    }
};
struct PlainPoints : PlainCommand {
    bool on = *rc::gen::arbitrary<bool>();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.points(on); });
    }
    void show(std::ostream& os) const override {
        os << (on ? "redeem 100 points" : "undo the points");
    }
};
void plainPaid(PlainModel& m, bool card, PlainReply reply) {
    if (m.offline && !card)
        m.lines = 0;
    else if (!m.offline && card && plainBackEndTakes(reply))
        ++m.cardPages;
    else if (!m.offline && reply == PlainReply::Accepted)
        m.lines = 0;
}
struct PlainPayNow : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply reply = *anyPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override { plainPaid(m, card, reply); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.payNow(card, reply); });
    }
    void show(std::ostream& os) const override {
        os << "Pay Now by " << (card ? "card" : "cash") << " (" << plainReplyName(reply) << ")";
    }
};
// Pay Now again, by either method, while a card page is still open.
struct PlainPayAgain : PlainPayNow {
    void checkPreconditions(const PlainModel& m) const override {
        RC_PRE(m.lines > 0 && m.cardPages > 0);
    }
    void show(std::ostream& os) const override {
        os << "with a card page open, Pay Now again by " << (card ? "card" : "cash") << " ("
           << plainReplyName(reply) << ")";
    }
};
// Pay Now whose answer is lost, then Pay Now by the other method.
struct PlainPayOtherMethod : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply lost = *lostPlainReply();
    PlainReply reply = *anyPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        plainPaid(m, card, lost);
        plainPaid(m, !card, reply);
    }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, plainPayText(card, lost), [&] { r.payNow(card, lost); });
        plainStep(r, plainPayText(!card, reply), [&] { r.payNow(!card, reply); });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(card, lost).toStdString() << ", then "
           << plainPayText(!card, reply).toStdString();
    }
};
// Pay Now whose answer is lost, a line changed, the offline switch turned on, Pay Now again: the
// queued path must keep to the attempt the back end may already hold.
struct PlainLostThenOffline : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply lost = *lostPlainReply();
    int dish = *rc::gen::inRange(0, kPlainDishCount);
    bool cardAgain = *rc::gen::arbitrary<bool>();
    PlainReply reply = *anyPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        plainPaid(m, card, lost);
        ++m.lines;
        m.offline = true;
        plainPaid(m, cardAgain, reply);
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        if (m.offline)
            plainStep(r, QStringLiteral("the offline switch (off)"), [&] { r.offlineSwitch(); });
        plainStep(r, plainPayText(card, lost), [&] { r.payNow(card, lost); });
        plainStep(r, QStringLiteral("add dish ") + QLatin1String(kPlainDishes[dish].id),
                  [&] { r.addLine(dish); });
        plainStep(r, QStringLiteral("the offline switch (on)"), [&] { r.offlineSwitch(); });
        plainStep(r, plainPayText(cardAgain, reply), [&] { r.payNow(cardAgain, reply); });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(card, lost).toStdString() << ", add dish " << kPlainDishes[dish].id
           << ", the offline switch on, " << plainPayText(cardAgain, reply).toStdString();
    }
};
// Pay Now by card, its page opened, then Pay Now again by either method before the page ends.
struct PlainCardThenPayAgain : PlainCommand {
    bool cardAgain = *rc::gen::arbitrary<bool>();
    PlainReply reply = *anyPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        plainPaid(m, true, PlainReply::Accepted);
        plainPaid(m, cardAgain, reply);
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        if (m.offline)
            plainStep(r, QStringLiteral("the offline switch (off)"), [&] { r.offlineSwitch(); });
        plainStep(r, plainPayText(true, PlainReply::Accepted),
                  [&] { r.payNow(true, PlainReply::Accepted); });
        plainStep(r, QStringLiteral("with its card page open, ") + plainPayText(cardAgain, reply),
                  [&] { r.payNow(cardAgain, reply); });
    }
    void show(std::ostream& os) const override {
        os << "Pay Now by card (accepted), then with its page open "
           << plainPayText(cardAgain, reply).toStdString();
    }
};
// Pay Now refused (with or without a reason, or an HTTP 4xx), then whatever uploads what is
// stored: Sync, the sign-out's sync, or the offline switch on and off again.
struct PlainRefusedThenUpload : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply refusal = *rc::gen::elementOf(std::vector<PlainReply>{
        PlainReply::Refused, PlainReply::RefusedNoMsg, PlainReply::Http4xx});
    int upload = *rc::gen::inRange(0, 3);
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override { plainPaid(m, card, refusal); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, plainPayText(card, refusal), [&] { r.payNow(card, refusal); });
        switch (upload) {
        case 0:
            plainStep(r, QStringLiteral("Sync (accepted)"), [&] { r.sync(PlainReply::Accepted); });
            break;
        case 1:
            plainStep(r, QStringLiteral("sign out (uploads accepted) and in"),
                      [&] { r.signOutAndIn(PlainReply::Accepted); });
            break;
        default:
            plainStep(r, QStringLiteral("the offline switch"), [&] { r.offlineSwitch(); });
            plainStep(r, QStringLiteral("the offline switch"), [&] { r.offlineSwitch(); });
            break;
        }
    }
    void show(std::ostream& os) const override {
        static const char* const kUploads[] = {"Sync", "sign out and in",
                                               "the offline switch twice"};
        os << plainPayText(card, refusal).toStdString() << ", then " << kUploads[upload];
    }
};
struct PlainCardAnswer : PlainCommand {
    int which = *rc::gen::inRange(0, 2);
    int outcome = *rc::gen::inRange(0, 4);
    bool retry = *rc::gen::arbitrary<bool>();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.cardPages > 0); }
    void apply(PlainModel& m) const override {
        if (outcome == 0)
            m.lines = 0;
        if (outcome != 2 || !retry)
            --m.cardPages;
    }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.cardAnswer(which, outcome, retry); });
    }
    void show(std::ostream& os) const override {
        static const char* const kOutcomes[] = {"paid", "declined", "not processed (time-out)",
                                                "closed by hand"};
        os << "card page " << which + 1 << " " << kOutcomes[outcome];
        if (outcome != 0)
            os << (retry ? ", Retry Payment" : ", error dismissed");
    }
};
struct PlainTableLists : PlainCommand {
    bool fromDrawer = *rc::gen::arbitrary<bool>();
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.tableLists(fromDrawer); });
    }
    void show(std::ostream& os) const override {
        os << (fromDrawer ? "Table orders opened from the drawer and left"
                          : "the status bar's Refresh");
    }
};
struct PlainOfflineSwitch : PlainCommand {
    void apply(PlainModel& m) const override { m.offline = !m.offline; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.offlineSwitch(); });
    }
    void show(std::ostream& os) const override { os << "the offline switch"; }
};
struct PlainSync : PlainCommand {
    PlainReply reply = *anySyncReply();
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.sync(reply); });
    }
    void show(std::ostream& os) const override { os << "Sync (" << plainReplyName(reply) << ")"; }
};
struct PlainSyncRefusingOne : PlainCommand {
    // A cash sale may be taken offline first; the till ends online.
    void checkPreconditions(const PlainModel& m) const override {
        RC_PRE(m.lines == 0 && m.cardPages == 0);
    }
    void apply(PlainModel& m) const override { m.offline = false; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.syncRefusingOne(); });
    }
    void show(std::ostream& os) const override {
        os << "a cash sale queued when none is, Sync refusing one queued order, back online";
    }
};
struct PlainResume : PlainCommand {
    int which = *rc::gen::inRange(0, 3);
    void apply(PlainModel& m) const override { m.lines = std::max(m.lines, 1); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.resume(which); });
    }
    void show(std::ostream& os) const override { os << "resume saved cart " << which + 1; }
};
struct PlainClear : PlainCommand {
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override { m.lines = 0; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.clear(); });
    }
    void show(std::ostream& os) const override { os << "Clear"; }
};
struct PlainSignOutAndIn : PlainCommand {
    PlainReply reply = *anySyncReply();
    // The cart is kept across signing out and in, and so may the card pages be.
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.signOutAndIn(reply); });
    }
    void show(std::ostream& os) const override {
        os << "sign out (uploads " << plainReplyName(reply) << ") and in";
    }
};
struct PlainKillAndRestart : PlainCommand {
    // The cart may come back from the file; the card pages die with the till.
    void apply(PlainModel& m) const override { m.cardPages = 0; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.killAndRestart(); });
    }
    void show(std::ostream& os) const override { os << "the till is killed and started again"; }
};

// Steps online for what follows: the offline switch off, when it is on.
void plainOnline(const PlainModel& m, PlainRun& r) {
    if (m.offline)
        plainStep(r, QStringLiteral("the offline switch (off)"), [&] { r.offlineSwitch(); });
}
// Pay Now whose answer settles nothing, then Clear.
struct PlainLostThenClear : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply lost = *unsettledPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        m.lines = 0;
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        plainOnline(m, r);
        plainStep(r, plainPayText(card, lost), [&] { r.payNow(card, lost); });
        plainStep(r, QStringLiteral("Clear"), [&] { r.clear(); });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(card, lost).toStdString() << ", then Clear";
    }
};
// Pay Now whose answer settles nothing, the till killed and started again: the sale is on
// screen or listed as awaiting an answer.
struct PlainLostThenRestart : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply lost = *unsettledPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        m.cardPages = 0;
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        plainOnline(m, r);
        plainStep(r, plainPayText(card, lost), [&] { r.payNow(card, lost); });
        plainStep(r, QStringLiteral("the till is killed and started again; the sale in view?"),
                  [&] {
                      r.killAndRestart();
                      r.inDoubtInView(r.lastPaySale());
                  });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(card, lost).toStdString() << ", then the till killed and restarted";
    }
};
// Pay Now by card, its page open, then an edit of the sale: a line, a quantity, the voucher or
// the points.
struct PlainEditWhileCardOpen : PlainCommand {
    PlainReply reply = *rc::gen::elementOf(
        std::vector<PlainReply>{PlainReply::Accepted, PlainReply::AcceptedBare});
    int edit = *rc::gen::inRange(0, 5);
    int which = *rc::gen::inRange(0, 3);
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        ++m.cardPages;
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        plainOnline(m, r);
        plainStep(r, plainPayText(true, reply), [&] { r.payNow(true, reply); });
        static const char* const kEdits[] = {"add dish", "remove line", "line quantity to 3",
                                             "apply voucher TENOFF", "redeem 100 points"};
        plainStep(r, QStringLiteral("with its card page open, ") + QLatin1String(kEdits[edit]),
                  [&] {
                      switch (edit) {
                      case 0:
                          r.addLine(which);
                          break;
                      case 1:
                          r.removeLine(which);
                          break;
                      case 2:
                          r.changeQuantity(which, 3);
                          break;
                      case 3:
                          r.voucher(true);
                          break;
                      default:
                          r.points(true);
                          break;
                      }
                  });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(true, reply).toStdString() << ", then an edit (" << edit << ")";
    }
};
// Pay Now whose answer settles nothing, a line removed and put back, Pay Now again.
struct PlainLostThenPutBack : PlainCommand {
    bool card = *rc::gen::arbitrary<bool>();
    PlainReply lost = *unsettledPlainReply();
    int which = *rc::gen::inRange(0, 3);
    PlainReply reply = *anyPlainReply();
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines > 0); }
    void apply(PlainModel& m) const override {
        m.offline = false;
        plainPaid(m, card, lost);
        plainPaid(m, card, reply);
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        plainOnline(m, r);
        plainStep(r, plainPayText(card, lost), [&] { r.payNow(card, lost); });
        plainStep(r, QStringLiteral("line %1 removed and put back").arg(which + 1),
                  [&] { r.removeAndPutBack(which); });
        plainStep(r, plainPayText(card, reply), [&] { r.payNow(card, reply); });
    }
    void show(std::ostream& os) const override {
        os << plainPayText(card, lost).toStdString() << ", line " << which + 1
           << " removed and put back, " << plainPayText(card, reply).toStdString();
    }
};
// What the last message said to do, done.
struct PlainFollowAdvice : PlainCommand {
    PlainReply reply = *anySyncReply();
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.followAdvice(reply); });
    }
    void show(std::ostream& os) const override {
        os << "do what the last message says (answered " << plainReplyName(reply) << ")";
    }
};
struct PlainLoadStored : PlainCommand {
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines == 0); }
    void apply(PlainModel& m) const override { m.lines = 1; }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.loadStoredCart(); });
    }
    void show(std::ostream& os) const override {
        os << "a cart stored in the other order category loaded";
    }
};
struct PlainCategory : PlainCommand {
    void checkPreconditions(const PlainModel& m) const override { RC_PRE(m.lines == 0); }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.switchCategory(); });
    }
    void show(std::ostream& os) const override { os << "the other order category"; }
};

// The ways off the screen besides Clear, Resume, the sign-out and a restart, each over whatever
// the till holds: a sale in doubt, a card page open, an unpaid card order, an open sale, nothing.
const char* plainWayName(PlainRun::Way way) {
    switch (way) {
    case PlainRun::Way::ClearTable:
        return "the sale given table 4, then Clear table";
    case PlainRun::Way::TableProceed:
        return "Table orders, table 3, Proceed";
    case PlainRun::Way::PhoneOrder:
        return "Phone orders, the server phone order opened";
    case PlainRun::Way::ContinueSplit:
        return "Table orders, table 3, Continue Split, its split screen left";
    case PlainRun::Way::Continue:
        return "Offline Orders, Continue on a sale listed awaiting";
    case PlainRun::Way::Kiosk:
        return "Kiosk Setup, the switch, its password gate cancelled";
    case PlainRun::Way::Mode:
        return "the drawer's switch to the retail home, and back";
    }
    return "";
}
template <PlainRun::Way W> struct PlainWayOff : PlainCommand {
    void checkPreconditions(const PlainModel& m) const override {
        if constexpr (W == PlainRun::Way::Kiosk || W == PlainRun::Way::Mode)
            RC_PRE(m.width >= 1000);
    }
    // Continue may bring a listed sale back; any other way takes the sale off unless its card
    // page holds it.
    void apply(PlainModel& m) const override {
        if (W == PlainRun::Way::Continue)
            m.lines = std::max(m.lines, 1);
        else if (m.cardPages == 0)
            m.lines = 0;
    }
    void run(const PlainModel&, PlainRun& r) const override {
        plainStep(r, *this, [&] { r.wayOffTheScreen(W); });
    }
    void show(std::ostream& os) const override { os << plainWayName(W); }
};
using PlainClearTable = PlainWayOff<PlainRun::Way::ClearTable>;
using PlainTableProceed = PlainWayOff<PlainRun::Way::TableProceed>;
using PlainPhoneOrder = PlainWayOff<PlainRun::Way::PhoneOrder>;
using PlainContinueSplit = PlainWayOff<PlainRun::Way::ContinueSplit>;
using PlainContinueListed = PlainWayOff<PlainRun::Way::Continue>;
using PlainKioskEntry = PlainWayOff<PlainRun::Way::Kiosk>;
using PlainModeSwitch = PlainWayOff<PlainRun::Way::Mode>;

// Pay Now by card, its page declined, Clear (the unpaid card order let go), then the sign-out,
// which must go through with no card charged; the cashier signs back in.
struct PlainDeclinedClearSignOut : PlainCommand {
    void apply(PlainModel& m) const override {
        m.offline = false;
        m.lines = 0;
    }
    void run(const PlainModel& m, PlainRun& r) const override {
        plainOnline(m, r);
        plainStep(r, *this, [&] { r.declinedThenClearAndSignOut(PlainReply::Accepted); });
    }
    void show(std::ostream& os) const override {
        os << "Pay Now by card (accepted; a dish rung first on an empty screen), its page "
              "declined, Clear, then sign out and in";
    }
};

} // namespace

// A step as a search once drew it, its choices set by hand.
template <class C, class Set> std::shared_ptr<const PlainCommand> plainKept(Set set) {
    auto command = std::make_shared<C>();
    set(*command);
    return command;
}
template <class C> std::shared_ptr<const PlainCommand> plainKept() {
    return std::make_shared<C>();
}
using PlainSteps = std::vector<std::shared_ptr<const PlainCommand>>;

// The shortest runs the searches failed at, kept step for step.
const char* const kPlainKeptRuns[] = {
    "an upload answered HTTP 500 over a card sale in doubt",
    "a stored cart's card sale in doubt kept for later",
    "a cash sale in doubt made by the sign-out's upload",
    "another saved cart resumed over a cash sale in doubt",
    "a cash sale in doubt made by uploads whose answers were lost",
    "a card page declined, then a cash attempt in doubt, then Pay Now by card",
    "a card page paid while a saved cart is on screen",
    "an upload dropped over a card sale in doubt",
    "an upload timed out over a card sale in doubt",
    "an upload answered unreadably over a card sale in doubt",
    "a card page declined, a cash attempt in doubt made by the switch back online, Pay Now",
    "a card page declined, then Clear and sign-out",
    "cash sales in doubt, then a table's Proceed, a phone order, Continue and Continue Split",
    "a card page open, then Clear table; declined, then a table's Proceed and sign-out",
    "a phone order opened and put aside, then a sale in the category sold before",
    "a card sale in doubt made by an upload answered without ids, let go at a table's Proceed",
};
PlainSteps plainKeptRun(int run) {
    const auto pay = [](bool card, PlainReply reply) {
        return plainKept<PlainPayNow>([=](PlainPayNow& c) {
            c.card = card;
            c.reply = reply;
        });
    };
    const auto add = [] { return plainKept<PlainAddLine>([](PlainAddLine& c) { c.dish = 0; }); };
    const auto sync = [](PlainReply reply) {
        return plainKept<PlainSync>([=](PlainSync& c) { c.reply = reply; });
    };
    const auto lostThenRestart = [](bool card, PlainReply lost) {
        return plainKept<PlainLostThenRestart>([=](PlainLostThenRestart& c) {
            c.card = card;
            c.lost = lost;
        });
    };
    const auto tables = [](bool fromDrawer) {
        return plainKept<PlainTableLists>([=](PlainTableLists& c) { c.fromDrawer = fromDrawer; });
    };
    const auto resume = [] { return plainKept<PlainResume>([](PlainResume& c) { c.which = 0; }); };
    // A card sale in doubt over a restart, its page opened by Pay Now, then an upload that fails.
    const auto failedUpload = [&](PlainReply upload) -> PlainSteps {
        return {plainKept<PlainLoadStored>(),
                plainKept<PlainOfflineSwitch>(),
                lostThenRestart(true, PlainReply::Unreadable),
                plainKept<PlainCardThenPayAgain>([](PlainCardThenPayAgain& c) {
                    c.cardAgain = false;
                    c.reply = PlainReply::Accepted;
                }),
                tables(false),
                sync(upload)};
    };
    switch (run) {
    case 0:
        return failedUpload(PlainReply::Http500);
    case 7:
        return failedUpload(PlainReply::Dropped);
    case 8:
        return failedUpload(PlainReply::TimedOut);
    case 9:
        return failedUpload(PlainReply::Unreadable);
    case 1:
        return {plainKept<PlainLoadStored>(),
                plainKept<PlainLostThenOffline>([](PlainLostThenOffline& c) {
                    c.card = true;
                    c.lost = PlainReply::Unreadable;
                    c.dish = 0;
                    c.cardAgain = false;
                    c.reply = PlainReply::Accepted;
                })};
    case 2:
        return {add(), lostThenRestart(false, PlainReply::Http500),
                plainKept<PlainSignOutAndIn>(
                    [](PlainSignOutAndIn& c) { c.reply = PlainReply::Accepted; })};
    case 3:
        return {add(),
                plainKept<PlainClear>(),
                add(),
                pay(false, PlainReply::Dropped),
                add(),
                plainKept<PlainOfflineSwitch>(),
                pay(true, PlainReply::Refused),
                resume()};
    case 5:
        return {add(), pay(true, PlainReply::Accepted),
                plainKept<PlainCardAnswer>([](PlainCardAnswer& c) {
                    c.which = 0;
                    c.outcome = 1;
                    c.retry = false;
                }),
                pay(false, PlainReply::TimedOut), pay(true, PlainReply::Dropped)};
    case 6:
        return {plainKept<PlainAddLine>([](PlainAddLine& c) { c.dish = 1; }),
                plainKept<PlainClear>(),
                add(),
                pay(true, PlainReply::Accepted),
                resume(),
                plainKept<PlainCardAnswer>([](PlainCardAnswer& c) {
                    c.which = 0;
                    c.outcome = 0;
                    c.retry = false;
                })};
    case 10:
        return {tables(true), plainKept<PlainAddLine>([](PlainAddLine& c) { c.dish = 1; }),
                plainKept<PlainEditWhileCardOpen>([](PlainEditWhileCardOpen& c) {
                    c.reply = PlainReply::AcceptedBare;
                    c.edit = 0;
                }),
                plainKept<PlainCardAnswer>([](PlainCardAnswer& c) {
                    c.which = 0;
                    c.outcome = 1;
                    c.retry = true;
                }),
                plainKept<PlainLostThenOffline>([](PlainLostThenOffline& c) {
                    c.card = false;
                    c.lost = PlainReply::Unreadable;
                    c.dish = 1;
                    c.cardAgain = true;
                    c.reply = PlainReply::Refused;
                })};
    case 11:
        return {add(), plainKept<PlainDeclinedClearSignOut>()};
    case 14:
        return {plainKept<PlainPhoneOrder>(), add()};
    case 12:
        return {add(),
                pay(false, PlainReply::Http500),
                plainKept<PlainTableProceed>(),
                add(),
                pay(false, PlainReply::Dropped),
                plainKept<PlainPhoneOrder>(),
                plainKept<PlainContinueListed>(),
                plainKept<PlainContinueSplit>()};
    case 13:
        return {add(),
                pay(true, PlainReply::Accepted),
                plainKept<PlainClearTable>(),
                plainKept<PlainCardAnswer>([](PlainCardAnswer& c) {
                    c.which = 0;
                    c.outcome = 1;
                    c.retry = false;
                }),
                plainKept<PlainTableProceed>(),
                plainKept<PlainSignOutAndIn>(
                    [](PlainSignOutAndIn& c) { c.reply = PlainReply::Accepted; })};
    case 15:
        return {plainKept<PlainContinueListed>(),
                plainKept<PlainTableProceed>(),
                add(),
                plainKept<PlainAddLine>([](PlainAddLine& c) { c.dish = 1; }),
                plainKept<PlainVoucher>([](PlainVoucher& c) { c.on = true; }),
                pay(true, PlainReply::Unreadable),
                sync(PlainReply::Http500),
                plainKept<PlainFollowAdvice>(
                    [](PlainFollowAdvice& c) { c.reply = PlainReply::UploadNoIds; }),
                add(),
                plainKept<PlainSignOutAndIn>(
                    [](PlainSignOutAndIn& c) { c.reply = PlainReply::Refused; }),
                plainKept<PlainTableProceed>()};
    case 4:
        return {resume(),
                add(),
                sync(PlainReply::Dropped),
                lostThenRestart(false, PlainReply::Http500),
                sync(PlainReply::Dropped),
                tables(true),
                pay(false, PlainReply::Accepted),
                tables(false)};
    }
    return {};
}

class TestPlainSequences : public QObject {
    Q_OBJECT
private slots:
    // One RapidCheck search per window width: its runs, then the shrinking of the first failure.
    void holdsAfterEveryStep_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 400;
    }
    void keptRuns_data() {
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("width");
        for (int run = 0; run < int(std::size(kPlainKeptRuns)); ++run)
            for (const auto& [name, width] : {std::pair{"desktop", 1280}, std::pair{"phone", 400}})
                QTest::addRow("%s, %s", kPlainKeptRuns[run], name) << run << width;
    }
    void keptRuns() {
        QFETCH(int, run);
        QFETCH(int, width);
        plainRunSteps().clear();
        plainLastFailure().clear();
        // The steps are set by hand; RapidCheck only runs them, once, as it ran the search.
        const auto property = [&] {
            PlainRun till(width);
            PlainModel start;
            start.width = width;
            rc::state::runAll(plainKeptRun(run), start, till);
            plainStep(till, QStringLiteral("online, the till's advice followed to the end"),
                      [&] { till.finishEverything(); });
        };
        rc::detail::TestParams params;
        params.maxSuccess = 1;
        params.disableShrinking = true;
        rc::detail::TestMetadata metadata;
        metadata.id = "kept plain run";
        const rc::detail::TestResult result =
            rc::detail::checkProperty(rc::detail::toProperty(property), metadata, params);
        if (!result.is<rc::detail::SuccessResult>()) {
            std::ostringstream told;
            rc::detail::printResultMessage(result, told);
            QFAIL(qPrintable(plainLastFailure().isEmpty() ? QString::fromStdString(told.str())
                                                          : plainLastFailure()));
        }
    }
    void holdsAfterEveryStep() {
        QFETCH(int, width);
        bool replay = false;
        const quint64 seed = qEnvironmentVariableIntValue("PLAIN_SEQ_SEED", &replay);
        rc::detail::TestParams params;
        params.seed = replay ? seed : 2026;
        params.maxSuccess = qEnvironmentVariableIsSet("PLAIN_SEQ_RUNS")
                                ? qEnvironmentVariableIntValue("PLAIN_SEQ_RUNS")
                                : 25;
        params.maxSize = qEnvironmentVariableIsSet("PLAIN_SEQ_STEPS")
                             ? qEnvironmentVariableIntValue("PLAIN_SEQ_STEPS")
                             : 40;
        params.maxDiscardRatio = 10;
        // The whole search, shrinking included, keeps to a few minutes: once the time is up,
        // each further run passes at once, so the shrinking settles on the shortest failure
        // found so far. A search that made fewer real runs than its floor proves too little
        // and fails.
        const qint64 budgetMs = qEnvironmentVariableIsSet("PLAIN_SEQ_BUDGET_S")
                                    ? qEnvironmentVariableIntValue("PLAIN_SEQ_BUDGET_S") * 1000LL
                                    : 70000LL;
        QElapsedTimer clock;
        clock.start();
        const int floor = qEnvironmentVariableIsSet("PLAIN_SEQ_MIN_RUNS")
                              ? qEnvironmentVariableIntValue("PLAIN_SEQ_MIN_RUNS")
                              : 12;
        int runs = 0;
        int skipped = 0;
        const auto property = [&] {
            if (clock.elapsed() > budgetMs) {
                ++skipped;
                return;
            }
            ++runs;
            plainRunSteps().clear();
            if (qEnvironmentVariableIsSet("PLAIN_SEQ_TRACE"))
                qInfo().noquote() << "plain run" << runs;
            PlainRun run(width);
            PlainModel start;
            start.width = width;
            rc::state::check(
                start, run,
                rc::state::gen::execOneOfWithArgs<
                    PlainAddLine, PlainAddLine, PlainRemoveLine, PlainChangeQuantity, PlainVoucher,
                    PlainPoints, PlainPayNow, PlainPayNow, PlainPayNow, PlainPayNow, PlainPayNow,
                    PlainPayAgain, PlainPayAgain, PlainPayOtherMethod, PlainLostThenOffline,
                    PlainLostThenOffline, PlainRefusedThenUpload, PlainCardThenPayAgain,
                    PlainCardAnswer, PlainCardAnswer, PlainCardAnswer, PlainTableLists,
                    PlainTableLists, PlainOfflineSwitch, PlainSync, PlainSync, PlainSyncRefusingOne,
                    PlainResume, PlainClear, PlainSignOutAndIn, PlainKillAndRestart,
                    PlainLostThenClear, PlainLostThenRestart, PlainEditWhileCardOpen,
                    PlainLostThenPutBack, PlainFollowAdvice, PlainFollowAdvice, PlainCategory,
                    PlainLoadStored, PlainClearTable, PlainTableProceed, PlainPhoneOrder,
                    PlainContinueSplit, PlainContinueListed, PlainKioskEntry, PlainModeSwitch,
                    PlainDeclinedClearSignOut>());
            // The end of the run: online, the till's own advice followed to the end.
            plainStep(run, QStringLiteral("online, the till's advice followed to the end"),
                      [&] { run.finishEverything(); });
        };
        rc::detail::TestMetadata metadata;
        metadata.id = "plain sales";
        metadata.description = "plain sales";
        const rc::detail::TestResult result =
            rc::detail::checkProperty(rc::detail::toProperty(property), metadata, params);
        std::ostringstream told;
        rc::detail::printResultMessage(result, told);
        qInfo().noquote() << QStringLiteral("plain sales: %1 runs in %2 s (%3 after the time "
                                            "was up)")
                                 .arg(runs)
                                 .arg(clock.elapsed() / 1000)
                                 .arg(skipped);
        if (result.is<rc::detail::SuccessResult>() && runs < floor)
            QFAIL(qPrintable(QStringLiteral("seed %1: only %2 real runs before the time was up, "
                                            "fewer than the floor of %3 (PLAIN_SEQ_BUDGET_S, "
                                            "PLAIN_SEQ_MIN_RUNS)")
                                 .arg(params.seed)
                                 .arg(runs)
                                 .arg(floor)));
        if (!result.is<rc::detail::SuccessResult>())
            QFAIL(qPrintable(
                QStringLiteral("seed %1 (PLAIN_SEQ_SEED=%1 to replay):\n").arg(params.seed) +
                QString::fromStdString(told.str()) + QStringLiteral("\nThe last failing run: ") +
                plainLastFailure()));
    }
};

POS_TEST_CLASS(TestPlainSequences)
#include "tst_plain_sequences.moc"
