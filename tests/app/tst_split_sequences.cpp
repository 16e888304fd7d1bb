// Seeded random runs of a cashier's split bill through the application as its root wires it: the
// cart panel's "Split Payment" and "Open" (a panel of the test's, or the signed-in restaurant or
// retail home the root builds), the Offline Orders continuation and the saved carts, shares paid
// in cash and by card with every answer (some arriving late, after other taps), the balance in
// cash or by card, the order's placement answered with every kind of failure (HTTP 500, HTTP 400
// with a code-1 body, dropped, unreadable, refused), the ways of leaving the screen, resets, mode
// and people changes, table-list loads (Table orders opened and left, the status bar's Refresh),
// offline mode and a lost connection with shares stored, sign-out, a cart edit while the
// placement is out, and a till killed and started again. After every step what must always hold
// is checked; a run that breaks it prints its seed and its steps.
#include "app/drawer_pages_wiring.h"
#include "database/tables/orders_table.h"
#include "providers/offline_orders/pending_carts_provider.h"
#include "providers/split_bill/stored_split.h"
#include "split_root.h"
#include "table_bill.h"
#include "test_registry.h"
#include "view/cart/cart.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/connectivity/online_offline_status.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/drawer_pages/pending_carts_page.h"
#include "view/home/bottom_nav_bar_mobile.h"
#include "view/home/drawer_entries.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QSet>

using namespace splitapp;

namespace {

using split::Cents;

constexpr Cents kBill = 9000;

// Runs the event loop until `done` holds or the time is up.
template <typename Pred> bool spinUntil(Pred done, int ms = 4000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// What the back end answers the order's placement with.
enum class Placement { Placed, Dropped, Http500, Http400Code1, Unreadable, Refused };
const Placement kPlacements[] = {Placement::Placed,     Placement::Placed,  Placement::Placed,
                                 Placement::Dropped,    Placement::Http500, Placement::Http400Code1,
                                 Placement::Unreadable, Placement::Refused};
const char* placementName(Placement p) {
    switch (p) {
    case Placement::Placed:
        return "placed";
    case Placement::Dropped:
        return "dropped";
    case Placement::Http500:
        return "HTTP 500";
    case Placement::Http400Code1:
        return "HTTP 400 with code 1";
    case Placement::Unreadable:
        return "unreadable";
    case Placement::Refused:
        return "refused";
    }
    return "";
}
FakeReply placementReply(Placement p) {
    switch (p) {
    case Placement::Placed:
        return placedReply();
    case Placement::Dropped:
        return FakeReply::dropped();
    case Placement::Http500: {
        FakeReply r = placedReply();
        r.status = 500;
        return r;
    }
    case Placement::Http400Code1: {
        FakeReply r = placedReply();
        r.status = 400;
        return r;
    }
    case Placement::Unreadable:
        return FakeReply::raw("<html>busy</html>", "text/html");
    case Placement::Refused:
        return FakeReply::envelope(0, QStringLiteral("Order not accepted"));
    }
    return {};
}
// Whether the back end may hold the order after this answer.
bool mayHoldOrder(Placement p) {
    return p == Placement::Placed || p == Placement::Dropped || p == Placement::Unreadable;
}

// Which home the cashier is on.
enum class HomeKind { TestPanel, Restaurant, Retail };

struct StoredShare {
    qint64 person = 0;
    Cents amount = 0;
};

QList<StoredShare> storedShares(const QString& record) {
    QList<StoredShare> out;
    const model::Json payload = payloadOf(record);
    if (!payload.is_object() || !payload.contains("split_payments"))
        return out;
    for (const auto& share : payload["split_payments"])
        out.append({share.value("person_id", qint64(-1)),
                    split::roundedCents(share.value("amount", 0.0))});
    return out;
}

// The persons whose card charge the record notes as unknown: the note of the attempt, and the
// notes kept for the cashier to settle.
QStringList notedCardPersons(const model::Json& payload) {
    QStringList out;
    if (!payload.is_object())
        return out;
    const auto add = [&out](const model::Json& note) {
        if (note.is_object())
            out << QString::fromStdString(note.value("person_name", std::string()));
    };
    if (const auto it = payload.find("split_pending_card"); it != payload.end())
        add(*it);
    if (const auto it = payload.find("split_card_notes"); it != payload.end() && it->is_array())
        for (const auto& note : *it)
            add(note);
    return out;
}

// A card charge whose till died before its answer: whether the guest's card was charged, and
// whether a resumed split has named it to the cashier.
struct UnknownCharge {
    QString person;
    Cents due = 0;
    bool charged = false;
    bool told = false;
};

class SplitSequence {
public:
    // table: the sale is table 3's bill taken over from Table orders, not the device's own cart.
    SplitSequence(quint32 seed, SplitRoot& root, HomeKind home, bool table = false)
        : m_rng(seed)
        , m_r(root)
        , m_home(home)
        , m_table(table)
        , m_record(table ? kTableSession : kOwnCart) {
        // Which answer each placement request got: the chosen one, except that the back end
        // answers an order id it may already hold with the order it holds.
        m_r.backend.setAnswerer(
            [this](const testsupport::RecordedRequest& r) -> std::optional<FakeReply> {
                if (r.apiPath == QLatin1String("/sync_offline_request"))
                    return uploadReply(r);
                if (r.apiPath != QLatin1String("/payNow_pos"))
                    return std::nullopt;
                const QString id = r.queryValue(QStringLiteral("local_order_id"));
                const Placement p = m_held.contains(id) ? Placement::Placed : m_placement;
                if (mayHoldOrder(p))
                    m_held.insert(id);
                m_answers << p;
                return placementReply(p);
            });
    }
    ~SplitSequence() { m_r.backend.setAnswerer({}); }

    // An upload is taken whole, as the back end takes one: each order it names is held, an id
    // it already holds answered with the order it holds (this sale has one order).
    FakeReply uploadReply(const testsupport::RecordedRequest& r) {
        const testsupport::FakeJson body = r.jsonBody();
        testsupport::FakeJson entries = testsupport::FakeJson::array();
        if (body.is_object() && body.contains("orders") && body["orders"].is_array())
            for (const auto& o : body["orders"]) {
                const std::string id = o.value("local_order_id", std::string());
                m_held.insert(QString::fromStdString(id));
                m_uploaded.insert(QString::fromStdString(id));
                entries.push_back(
                    {{"local_order_id", id}, {"order_id", "501"}, {"order_number", "1001"}});
            }
        return FakeReply::envelope(1, QStringLiteral("Orders synced"),
                                   testsupport::FakeJson{{"orders", entries}});
    }

    // Empty when every step kept what must hold; otherwise what broke.
    QString run(int steps) {
        m_r.backend.setReply("POST", "/payNow_pos", placedReply());
        if (!m_table)
            m_r.loadOwnCart();
        else if (!takeOverTable3(m_r))
            return QStringLiteral("table 3's bill was not taken over from Table orders");
        makePanel();
        for (int i = 0; i < steps && !m_placed; ++i) {
            const QString error = step();
            if (!error.isEmpty())
                return error;
            const QString broken = check();
            if (!broken.isEmpty())
                return broken;
        }
        return {};
    }
    const QStringList& steps() const { return m_steps; }

private:
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    bool phone() const { return m_r.width < 600; }
    bool queued() const { return m_r.settings->isOfflineMode() || m_r.links.current.isEmpty(); }
    QWidget* window() const { return m_r.root->window(); }

    view::SplitBillCheckoutBase* screen() const {
        QList<view::SplitBillCheckoutBase*> open;
        for (auto* s : m_r.root->navigator().findChildren<view::SplitBillCheckoutBase*>())
            if (!s->isFinished())
                open << s;
        return open.size() == 1 ? open.first() : nullptr;
    }
    int screensOpen() const {
        int n = 0;
        for (auto* s : m_r.root->navigator().findChildren<view::SplitBillCheckoutBase*>())
            n += s->isFinished() ? 0 : 1;
        return n;
    }
    bool cardInFlight() const { return m_card && !m_card->gone; }
    bool ownCartOnScreen() const {
        if (m_table)
            return m_r.order().currentCartId().value_or(QString()) == QLatin1String("srv-9") &&
                   !m_r.order().onlineCartItems().isEmpty();
        return m_r.order().currentLocalCartId().value_or(QString()) == kOwnCart &&
               !m_r.order().onlineCartItems().isEmpty();
    }

    // The cart the cashier works on: a panel of the test's, or the home's own (at phone width
    // its cart tab).
    void makePanel() {
        if (m_home != HomeKind::TestPanel) {
            if (phone())
                if (auto* bar = window()->findChild<view::BottomNavBarMobile*>())
                    bar->cartTab()->click();
            SplitRoot::settle();
            return;
        }
        if (phone())
            m_panel = new view::CartMobile(app::cartDeps(*m_r.root), m_r.host);
        else
            m_panel = new view::Cart(app::cartDeps(*m_r.root), m_r.host, m_r.host);
        m_panel->resize(m_r.width, 700);
        m_panel->show();
        SplitRoot::settle();
    }

    QList<QPushButton*> shown(const QString& text) const {
        QList<QPushButton*> out;
        for (QPushButton* b : window()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                out << b;
        return out;
    }

    QPushButton* panelButton(const QString& what) const {
        if (what == QLatin1String("Split Payment")) {
            for (QPushButton* b :
                 window()->findChildren<QPushButton*>(QStringLiteral("splitPaymentButton")))
                if (b->isVisible())
                    return b;
            return nullptr;
        }
        for (QWidget* banner : window()->findChildren<QWidget*>(QStringLiteral("splitBanner")))
            if (banner->isVisible())
                for (auto* b : banner->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Open"))
                        return b;
        return nullptr;
    }

    // The answer the next placement gets, at random.
    void choosePlacement() {
        m_placement = kPlacements[pick(int(std::size(kPlacements)))];
        m_r.backend.setReply("POST", "/payNow_pos", placementReply(m_placement));
        note(QStringLiteral("  (a placement now answers %1)").arg(placementName(m_placement)));
    }

    // ---- the steps

    QString step() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int kind = pick(20);
            std::optional<QString> outcome;
            switch (kind) {
            case 0:
                outcome = open();
                break;
            case 1:
                outcome = leave();
                break;
            case 2:
            case 3:
                outcome = payCard();
                break;
            case 4:
                outcome = payCash();
                break;
            case 5:
                outcome = answer();
                break;
            case 6:
                outcome = settleNote();
                if (!outcome)
                    outcome = answer();
                break;
            case 7:
                outcome = reshape();
                break;
            case 8:
                outcome = kill();
                break;
            case 9:
                outcome = payBalance();
                break;
            case 10:
                outcome = placeByHand();
                break;
            case 11:
                // On a table's bill a second till may change the bill instead.
                outcome = m_table && pick(3) == 0 ? secondTill() : tableLoad();
                break;
            case 12:
                outcome = switchLinks();
                break;
            case 13:
                outcome = signOut();
                break;
            case 14:
                outcome = resumeSaved();
                break;
            case 15:
            case 16:
                outcome = payLastShareEditingMeanwhile();
                break;
            case 17:
            case 18:
                outcome = balanceShare();
                break;
            case 19:
                outcome = killDuringCardShare();
                break;
            }
            if (outcome)
                return *outcome;
        }
        return {};
    }

    void note(const QString& what) { m_steps << what; }

    // Opens the split from the panel's button or banner, or from the Offline Orders list (none of
    // them can be reached while a split screen covers the window).
    std::optional<QString> open() {
        if (screensOpen() > 0)
            return std::nullopt;
        const int entry = pick(3);
        if (entry < 2) {
            QPushButton* button =
                panelButton(entry == 0 ? QStringLiteral("Split Payment") : QStringLiteral("Open"));
            if (!ownCartOnScreen() || !button || !button->isVisible())
                return std::nullopt;
            note(entry == 0 ? QStringLiteral("Split Payment") : QStringLiteral("banner Open"));
            button->click();
        } else {
            std::optional<model::CartHeaderSnapshot> listed;
            for (const auto& h : LocalDatabase::getSplitInProgressCarts())
                if (h.localCartId == m_record)
                    listed = h;
            if (!listed)
                return std::nullopt;
            note(QStringLiteral("Offline Orders Continue"));
            const view::DrawerPagesDeps pages = app::drawerPagesDeps(*m_r.root);
            m_continued = apptest::start(pages.continueSplit(m_r.host, *listed));
        }
        // The launch ends with a screen or with its refusal.
        spinUntil([this] { return screen() != nullptr; }, 100);
        spinUntil(
            [this] {
                return screen() != nullptr || (!view::CartHelper::isOpeningSplitCheckout() &&
                                               (!m_continued || m_continued->done));
            },
            3000);
        if (!screen())
            return QString(); // the launch refused: a step like any other
        SplitRoot::settle();
        for (UnknownCharge& unknown : m_unknowns) {
            if (unknown.told)
                continue;
            auto* banner = screen()->findChild<QWidget*>(QStringLiteral("pendingCardBanner"));
            const QString text =
                banner ? banner->findChild<QLabel*>(QStringLiteral("bannerText"))->text()
                       : QString();
            if (!text.contains(unknown.person) ||
                !text.contains(QStringLiteral("$") + split::centsText(unknown.due)))
                return QStringLiteral("the resumed split does not name the card charge whose "
                                      "result is unknown (%1, %2): \"%3\"")
                    .arg(unknown.person, split::centsText(unknown.due), text);
            unknown.told = true;
        }
        return QString();
    }

    std::optional<QString> leave() {
        QPointer<view::SplitBillCheckoutBase> s = screen();
        if (!s)
            return std::nullopt;
        QStringList ways{QStringLiteral("Escape"), QStringLiteral("window close")};
        ways << (phone() ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
        const QString how = ways[pick(int(ways.size()))];
        note(QStringLiteral("leave by ") + how);
        const bool paying = s->state().isProcessingPayment();
        const bool finalizing = s->state().isFinalizing();
        m_r.leave(s, how);
        spinUntil([] { return false; }, 10);
        if (!m_r.root->window()->isVisible()) {
            if (paying)
                return QStringLiteral("the window closed while a share was being paid");
            m_r.root->window()->show();
        }
        if (paying || finalizing) {
            if (!s || s->isFinished())
                return QStringLiteral("the split screen went while a share was being paid");
            return QString();
        }
        // The window's close, while nothing is being paid, ends the program: not a way back.
        if (how == QLatin1String("window close"))
            return QString();
        if (!spinUntil([&] { return !s || s->isFinished(); }))
            return QStringLiteral("the split screen stayed after ") + how;
        spinUntil([] { return !view::CartHelper::isOpeningSplitCheckout(); });
        return QString();
    }

    // A person whose Pay is offered, at random.
    std::optional<qint64> payable(view::SplitBillCheckoutBase* s) {
        QList<qint64> ids;
        for (const auto& p : s->state().splitPersons()) {
            auto* pay = s->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(p.id));
            if (pay && pay->isEnabled())
                ids << p.id;
        }
        if (ids.isEmpty())
            return std::nullopt;
        return ids[pick(int(ids.size()))];
    }

    // The open screen and a person whose share can be started now.
    std::optional<std::pair<view::SplitBillCheckoutBase*, qint64>> nextPayer() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight())
            return std::nullopt;
        const auto id = payable(s);
        if (!id)
            return std::nullopt;
        return std::pair{s, *id};
    }

    std::optional<QString> payCard() {
        // The share dialog takes no card while orders queue.
        if (queued())
            return std::nullopt;
        const auto payer = nextPayer();
        if (!payer)
            return std::nullopt;
        const auto [s, id] = *payer;
        choosePlacement();
        const Cents due = s->state().getDueAmount(*s->state().person(id));
        note(QStringLiteral("card for Person %1 (%2)").arg(id).arg(split::centsText(due)));
        const Cents before = storedNow();
        const QString who = QStringLiteral("Person %1").arg(id);
        ShareCardWindow* window = m_r.payByCard(s, id);
        if (!window)
            return m_table ? nothingCharged(who)
                           : QStringLiteral("no card window for Person %1").arg(id);
        if (const QString above = charged(who, m_r.lastDue, before); !above.isEmpty())
            return above;
        m_card = window;
        m_cardPerson = who;
        m_cardDue = m_r.lastDue;
        return QString();
    }

    std::optional<QString> payCash() {
        const auto payer = nextPayer();
        if (!payer)
            return std::nullopt;
        const auto [s, id] = *payer;
        choosePlacement();
        return takeCash(s, id, s->state().getDueAmount(*s->state().person(id)));
    }

    // The balance banner's share, in cash or by card.
    std::optional<QString> payBalance() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight())
            return std::nullopt;
        auto* button = s->findChild<QPushButton*>(QStringLiteral("payBalanceButton"));
        if (!button || !button->isEnabled())
            return std::nullopt;
        choosePlacement();
        if (queued() || pick(2) == 0)
            return takeCash(s, 0, s->state().remaining());
        return balanceByCard(s);
    }

    // The Balance share by card: its page opened and left to a later step.
    QString balanceByCard(view::SplitBillCheckoutBase* s) {
        const Cents due = s->state().remaining();
        note(QStringLiteral("card for the balance (%1)").arg(split::centsText(due)));
        const Cents before = storedNow();
        ShareCardWindow* window = m_r.payByCard(s, 0);
        if (!window)
            return m_table ? nothingCharged(QStringLiteral("the balance"))
                           : QStringLiteral("no card window for the balance");
        if (const QString above = charged(QStringLiteral("the balance"), m_r.lastDue, before);
            !above.isEmpty())
            return above;
        m_card = window;
        m_cardPerson = QStringLiteral("Balance");
        m_cardDue = m_r.lastDue;
        return QString();
    }

    // A person's card share started, and the till killed while its page is open.
    std::optional<QString> killDuringCardShare() {
        if (m_kills >= 2 || queued() || !nextPayer())
            return std::nullopt;
        if (const std::optional<QString> started = payCard(); !started || !started->isEmpty())
            return started;
        if (const QString broken = check(); !broken.isEmpty())
            return broken;
        return kill();
    }

    // The bill brought to its Balance share (items mode, Person 1 and Person 2 each given one
    // line and paid in cash, the third line left), and the Balance paid in one of the states a
    // share has: by card with its page left open, by card and the till killed on the page, in
    // cash with the placement unanswered and the screen left or the till killed, or in cash with
    // the orders queued offline.
    std::optional<QString> balanceShare() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight() || s->state().isLocked() || s->state().peopleCount() < 2 ||
            s->state().isProcessingPayment())
            return std::nullopt;
        auto* items = s->findChild<QPushButton*>(QStringLiteral("modeTile_items"));
        if (!items || !items->isEnabled())
            return std::nullopt;
        const int state = pick(5);
        static const char* const kStates[] = {
            "by card, its page left open", "by card, the till killed on its page",
            "in cash, the placement unanswered, the screen left",
            "in cash, the placement unanswered, the till killed", "in cash, queued offline"};
        note(QStringLiteral("the Balance share %1:").arg(QLatin1String(kStates[state])));
        items->click();
        SplitRoot::settle();
        QPointer<view::SplitBillCheckoutBase> shownScreen(s);
        if (auto* tabs = s->findChild<QTabBar*>(QStringLiteral("itemsTabBar")))
            tabs->setCurrentIndex(0);
        SplitRoot::settle();
        for (const char* name : {"assign_1_1", "assign_2_2"}) {
            if (!shownScreen)
                return QStringLiteral("the split screen went while its items were assigned");
            auto* assign = shownScreen->findChild<QPushButton*>(QLatin1String(name));
            if (!assign || !assign->isEnabled())
                return QString(); // fewer lines or people than that: a step like any other
            assign->click();
            SplitRoot::settle();
        }
        if (auto* tabs = shownScreen->findChild<QTabBar*>(QStringLiteral("itemsTabBar")))
            tabs->setCurrentIndex(1);
        SplitRoot::settle();
        if (state == 4 && !queued()) {
            note(QStringLiteral("offline mode on"));
            m_r.settings->setIsOfflineMode(true);
            SplitRoot::settle();
        }
        m_placement = Placement::Placed;
        m_r.backend.setReply("POST", "/payNow_pos", placementReply(m_placement));
        for (qint64 person : {1, 2}) {
            if (!shownScreen || !shownScreen->state().person(person) ||
                shownScreen->state().person(person)->paid)
                continue;
            // A person whose card charge is noted as unknown pays only once it is settled.
            shownScreen->redrawNow();
            SplitRoot::settle();
            if (auto* pay = shownScreen->findChild<QPushButton*>(
                    QStringLiteral("payButton_%1").arg(person));
                !pay || !pay->isEnabled())
                return QString();
            const QString error =
                takeCash(shownScreen, person,
                         shownScreen->state().getDueAmount(*shownScreen->state().person(person)));
            if (!error.isEmpty())
                return error;
            if (m_placed)
                return QString(); // the people covered the bill: no balance is left
            if (const QString broken = check(); !broken.isEmpty())
                return broken;
        }
        if (!shownScreen || !shownScreen->state().canPayBalance())
            return QString();
        const Cents due = shownScreen->state().remaining();
        if (state <= 1 && !queued()) {
            choosePlacement();
            if (const QString error = balanceByCard(shownScreen); !error.isEmpty())
                return error;
            if (state == 1) {
                if (const QString broken = check(); !broken.isEmpty())
                    return broken;
                m_kills = std::min(m_kills, 1);
                return kill().value_or(QString());
            }
            return QString();
        }
        if (state == 2 || state == 3) {
            static const Placement kUnanswered[] = {Placement::Dropped, Placement::Http500,
                                                    Placement::Unreadable};
            m_placement = kUnanswered[pick(3)];
            m_r.backend.setReply("POST", "/payNow_pos", placementReply(m_placement));
            note(QStringLiteral("  (a placement now answers %1)").arg(placementName(m_placement)));
        }
        if (const QString error = takeCash(shownScreen, 0, due); !error.isEmpty())
            return error;
        if (const QString broken = check(); !broken.isEmpty())
            return broken;
        if (state == 2) {
            if (const auto left = leave(); left && !left->isEmpty())
                return *left;
            if (const QString broken = check(); !broken.isEmpty())
                return broken;
            return open().value_or(QString());
        }
        if (state == 3) {
            m_kills = std::min(m_kills, 1);
            if (const auto killed = kill(); killed && !killed->isEmpty())
                return *killed;
            if (const QString broken = check(); !broken.isEmpty())
                return broken;
            return open().value_or(QString());
        }
        return QString();
    }

    // The share that completes the bill, its placement answered late; meanwhile the cart is
    // edited. What was placed is what the split took, and nothing of the sale stays behind.
    std::optional<QString> payLastShareEditingMeanwhile() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight() || queued())
            return std::nullopt;
        const auto id = payable(s);
        if (!id)
            return std::nullopt;
        const Cents due = s->state().getDueAmount(*s->state().person(*id));
        if (due < s->state().remaining() || s->state().unpaidCount() != 1)
            return std::nullopt;
        m_placement = kPlacements[pick(int(std::size(kPlacements)))];
        m_r.backend.setReply("POST", "/payNow_pos",
                             placementReply(m_placement).delayed(std::chrono::milliseconds(400)));
        const int before = int(m_r.backend.requestsTo("/payNow_pos").size());
        note(QStringLiteral("cash for Person %1 (%2), the placement answering %3 late, a line's "
                            "delete tapped meanwhile")
                 .arg(*id)
                 .arg(split::centsText(due), placementName(m_placement)));
        if (!m_r.confirmShare(s, *id, QStringLiteral("cash")))
            return m_table ? nothingCharged(QStringLiteral("Person %1").arg(*id))
                           : QStringLiteral("cash for Person %1 not taken").arg(*id);
        m_taken += m_r.lastDue;
        if (!spinUntil([&] { return m_r.backend.requestsTo("/payNow_pos").size() > before; }))
            return QString(); // nothing went out: a step like any other
        // The cashier taps a line's delete in the cart, where the screen lets a tap through.
        for (view::CartPanelBase* panel : window()->findChildren<view::CartPanelBase*>()) {
            if (!panel->isVisible() || panel->lineWidgets().isEmpty())
                continue;
            auto* remove = panel->lineWidgets().first()->findChild<QPushButton*>(
                QStringLiteral("deleteLineButton"));
            if (remove && remove->isVisible() && !remove->visibleRegion().isEmpty())
                QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                                  remove->mapTo(window(), remove->rect().center()));
            break;
        }
        settleAfterShare();
        if (m_placed) {
            if (!m_r.order().onlineCartItems().isEmpty())
                return QStringLiteral("the placed sale's lines stay in the cart");
            if (LocalDatabase::getCartHeaderById(m_record))
                return QStringLiteral("the placed sale stays stored as a cart");
        }
        m_r.backend.setReply("POST", "/payNow_pos", placementReply(m_placement));
        return QString();
    }

    // A second till removes a line of the table's bill or adds one, between the shares: the
    // back end answers the bill as it now stands.
    std::optional<QString> secondTill() {
        if (m_placed || cardInFlight())
            return std::nullopt;
        if (view::SplitBillCheckoutBase* s = screen(); s && s->state().isFinalizing())
            return std::nullopt;
        const bool remove = m_lines > 1 && pick(2) == 0;
        m_lines += remove ? -1 : 1;
        m_bill = Cents(3000) * m_lines;
        note(QStringLiteral("a second till %1 a line: the bill is %2")
                 .arg(remove ? QStringLiteral("removes") : QStringLiteral("adds"),
                      split::centsText(m_bill)));
        m_r.backend.setReply("POST", "/loadCart_cashier", table3Bill(m_lines));
        m_r.backend.setReply("POST", "/loadCart", table3Bill(m_lines));
        return QString();
    }

    // The shares stored so far, in cents.
    Cents storedNow() const {
        Cents sum = 0;
        for (const auto& share : storedShares(m_record))
            sum += share.amount;
        return sum;
    }

    // A share charged: never above what was left of the bill as it stood.
    QString charged(const QString& who, Cents due, Cents storedBefore) {
        const Cents left = std::max<Cents>(0, m_bill - storedBefore);
        if (due > left + 1)
            return QStringLiteral("%1 charged %2 with %3 left of a bill of %4")
                .arg(who, split::centsText(due), split::centsText(left), split::centsText(m_bill));
        return QString();
    }

    // Pay pressed and no dialog came: the till read the bill and charged nothing, saying why,
    // or placed what was already taken.
    QString nothingCharged(const QString& who) {
        settleAfterShare();
        view::SplitBillCheckoutBase* s = screen();
        if (m_placed || !s || s->state().isFullyPaid() ||
            (s->state().paymentError() && !s->state().paymentError()->isEmpty())) {
            note(QStringLiteral("  (nothing charged for %1)").arg(who));
            return QString();
        }
        return QStringLiteral("%1 was neither charged nor refused with a reason").arg(who);
    }

    // A table-list load: the drawer's Table orders opened and left, or the status bar's Refresh.
    std::optional<QString> tableLoad() {
        if (screensOpen() > 0)
            return std::nullopt;
        view::OnlineOfflineStatus* pill = nullptr;
        for (auto* p : window()->findChildren<view::OnlineOfflineStatus*>())
            if (p->isVisible() && p->refreshButton())
                pill = p;
        if (pill && pick(2) == 0) {
            note(QStringLiteral("status bar Refresh"));
            pill->refreshButton()->click();
            spinUntil([] { return false; }, 200);
            return QString();
        }
        note(QStringLiteral("Table orders opened and left"));
        QWidget* page = app::makeDrawerPage(*m_r.root, view::DrawerEntry::TableOrders);
        m_r.root->navigator().push(page);
        spinUntil([] { return false; }, 150);
        m_r.root->navigator().close(page);
        SplitRoot::settle();
        return QString();
    }

    // Offline mode on or off, the connection lost or back.
    std::optional<QString> switchLinks() {
        if (cardInFlight())
            return std::nullopt;
        if (pick(2) == 0) {
            const bool on = !m_r.settings->isOfflineMode();
            note(on ? QStringLiteral("offline mode on") : QStringLiteral("offline mode off"));
            m_r.settings->setIsOfflineMode(on);
        } else {
            const bool lose = !m_r.links.current.isEmpty();
            note(lose ? QStringLiteral("connection lost") : QStringLiteral("connection back"));
            m_r.links.report(lose ? QList<platform::LinkKind>{}
                                  : QList<platform::LinkKind>{platform::LinkKind::wifi});
        }
        SplitRoot::settle();
        return QString();
    }

    // The split's own order attempt is in doubt and waits on this device for an upload.
    bool ownOrderAwaitsUpload() const {
        const auto header = LocalDatabase::getCartHeaderById(m_record);
        const QString linked = header ? header->linkedLocalOrderId.value_or(QString()) : QString();
        if (linked.isEmpty())
            return false;
        const auto order = LocalDatabase::database().ordersDao().getOrderByLocalOrderId(linked);
        return order && !order->synced;
    }
    bool signedOut() const {
        return m_r.root->home()->currentScreen() == app::FirstScreen::Login ||
               m_r.root->home()->currentScreen() == app::FirstScreen::LoginMobile;
    }

    // The drawer's Logout with shares stored. A split whose placement is not yet made refuses
    // it, naming the split; nothing is lost. A split whose own order attempt is in doubt goes
    // up with the sign-out's upload, which settles it: the split finishes and the till signs out.
    std::optional<QString> signOut() {
        // The drawer offers Logout only while the till has a connection.
        if (m_home == HomeKind::TestPanel || screensOpen() > 0 ||
            storedShares(m_record).isEmpty() || m_r.links.current.isEmpty())
            return std::nullopt;
        note(QStringLiteral("sign-out"));
        view::DrawerHost* host = nullptr;
        if (auto* shell = window()->findChild<view::HomeShell*>(); shell && shell->isVisible())
            host = shell->drawerHost();
        else if (auto* bar = window()->findChild<view::BottomNavBarMobile*>())
            host = bar->drawerHost();
        if (!host)
            return QStringLiteral("no drawer on the home");
        host->open();
        SplitRoot::settle();
        QPushButton* logout = nullptr;
        spinUntil([&] {
            for (auto* b : window()->findChildren<QPushButton*>(QStringLiteral("logoutButton")))
                if (b->isVisible())
                    logout = b;
            return logout != nullptr;
        });
        if (!logout)
            return QStringLiteral("no Logout in the drawer");
        const bool goesUp = ownOrderAwaitsUpload();
        const QString linked =
            LocalDatabase::getCartHeaderById(m_record)->linkedLocalOrderId.value_or(QString());
        if (goesUp)
            note(QStringLiteral("  (the split's own order waits for upload)"));
        logout->click();
        if (goesUp) {
            if (!spinUntil([this] { return signedOut(); }, 10000))
                return QStringLiteral("sign-out with the split's own order waiting for upload "
                                      "did not go through: \"%1\"")
                    .arg(m_r.shownMessage());
            if (!m_uploaded.contains(linked))
                return QStringLiteral("the sign-out went through without uploading the split's "
                                      "order");
            if (!storedShares(m_record).isEmpty())
                return QStringLiteral("the split's shares are still stored after its order was "
                                      "uploaded");
            // The sale is over: its one order is with the back end.
            m_placed = true;
            return QString();
        }
        if (!spinUntil([this] {
                return signedOut() ||
                       m_r.shownMessage().contains(QLatin1String("split payments in progress"));
            }, 10000) ||
            signedOut())
            return QStringLiteral("sign-out with a split's shares stored was not refused by "
                                  "naming the split: \"%1\"%2")
                .arg(m_r.shownMessage(),
                     signedOut() ? QStringLiteral(" (the till signed out)") : QString());
        if (host)
            host->close();
        SplitRoot::settle();
        return QString();
    }

    // The saved carts page: a split with shares stored is not resumed from it as a plain cart;
    // a cart it does offer is resumed.
    std::optional<QString> resumeSaved() {
        if (screensOpen() > 0 || cardInFlight())
            return std::nullopt;
        const view::DrawerPagesDeps pages = app::drawerPagesDeps(*m_r.root);
        auto* page = new view::PendingCartsPage(pages);
        m_r.root->navigator().push(page);
        SplitRoot::settle();
        bool offered = false;
        if (pages.pendingCarts)
            for (const auto& summary : pages.pendingCarts->summaries())
                offered = offered || (summary.localCartId == m_record && summary.canResume());
        note(offered ? QStringLiteral("resumed from the saved carts")
                     : QStringLiteral("saved carts looked at"));
        if (offered) {
            auto resumed = apptest::start(page->handleResume(m_record));
            spinUntil([&] { return resumed->done; });
        }
        m_r.root->navigator().close(page);
        SplitRoot::settle();
        makePanel();
        return QString();
    }

    // The due in cash, for a person or (0) the balance.
    QString takeCash(view::SplitBillCheckoutBase* s, qint64 person, Cents due) {
        const QString who =
            person ? QStringLiteral("Person %1").arg(person) : QStringLiteral("the balance");
        note(QStringLiteral("cash for %1 (%2)").arg(who, split::centsText(due)));
        const Cents before = storedNow();
        if (!m_r.payByCash(s, person))
            return m_table ? nothingCharged(who) : QStringLiteral("cash for %1 not taken").arg(who);
        due = m_r.lastDue;
        if (const QString above = charged(who, due, before); !above.isEmpty())
            return above;
        m_taken += due;
        settleAfterShare();
        return QString();
    }

    // A share that completes the bill places the order; its answer comes over the network.
    void settleAfterShare() {
        spinUntil([this] {
            view::SplitBillCheckoutBase* s = screen();
            return !s || !s->state().isFinalizing();
        });
        SplitRoot::settle();
        updatePlaced();
    }

    // The sale is over once the back end took its order, or it was completed on this device.
    void updatePlaced() {
        const bool accepted = m_answers.contains(Placement::Placed);
        const bool local = !LocalDatabase::getLocalOrders(std::nullopt).isEmpty() &&
                           !LocalDatabase::getCartHeaderById(m_record);
        m_placed = accepted || local;
    }

    // The card's answer, whenever it comes: paid, declined, cancelled, or the window closed.
    std::optional<QString> answer() {
        if (!cardInFlight())
            return std::nullopt;
        const int outcome = pick(4);
        static const char* const kPaths[] = {"/pos/api/windverify_cart?token=T",
                                             "/pos/api/windcaveRespCardDeclined",
                                             "/pos/api/windcaveRespCancelled", nullptr};
        note(QStringLiteral("card answer: ") +
             (outcome == 3 ? QStringLiteral("window closed")
                           : QString::fromLatin1(kPaths[outcome]).section(u'?', 0, 0)));
        if (outcome == 3) {
            m_card->closeByHand();
        } else {
            m_card->reach(m_r.base() + QString::fromLatin1(kPaths[outcome]));
            if (outcome > 0) {
                view::ConfirmDialogFrame* error = nullptr;
                if (!spinUntil([&] {
                        return (error =
                                    m_r.root->window()->findChild<view::ConfirmDialogFrame*>()) !=
                               nullptr;
                    }))
                    return QStringLiteral("no error dialog after a refused card");
                error->finish(true);
            }
        }
        if (outcome == 0)
            m_taken += m_cardDue;
        m_card.clear();
        if (!spinUntil([this] {
                view::SplitBillCheckoutBase* s = screen();
                return !s || !s->state().isProcessingPayment();
            }))
            return QStringLiteral("the share stayed in flight after its answer");
        settleAfterShare();
        // Every unpaid answer brings the controls back.
        if (view::SplitBillCheckoutBase* s = screen(); s && outcome > 0) {
            s->redrawNow();
            if (const auto id = payable(s); !id && s->state().remaining() > 1 &&
                                            s->state().unpaidCount() > 0 &&
                                            s->state().splitMode() == split::kModeEqual)
                return QStringLiteral("no Pay offered after an unpaid card answer");
        }
        return QString();
    }

    // Reset, a mode tile or the people count: refused while a share is paid.
    std::optional<QString> reshape() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s)
            return std::nullopt;
        static const char* const kControls[] = {"resetSplit",     "modeTile_equal",
                                                "modeTile_items", "modeTile_amount",
                                                "peoplePlus",     "peopleMinus"};
        const QString name = QString::fromLatin1(kControls[pick(6)]);
        auto* control = s->findChild<QPushButton*>(name);
        if (!control)
            return std::nullopt;
        note(QStringLiteral("tap ") + name);
        const int people = s->state().peopleCount();
        const QString mode = s->state().splitMode();
        const bool paying = s->state().isProcessingPayment();
        control->click();
        SplitRoot::settle();
        if (paying && (s->state().peopleCount() != people || s->state().splitMode() != mode))
            return QStringLiteral("the split changed shape while a share was being paid");
        return QString();
    }

    // The till dies; a card on its page may or may not have been charged.
    std::optional<QString> kill() {
        if (m_kills >= 2)
            return std::nullopt;
        ++m_kills;
        if (cardInFlight() && pick(3) == 0) {
            // The page reached its paid address and the till stopped before anything else ran.
            note(QStringLiteral("%1's card paid, the till killed at once").arg(m_cardPerson));
            m_card->reach(m_r.base() + QStringLiteral("/pos/api/windverify_cart?token=T"));
            m_taken += m_cardDue;
        } else if (cardInFlight()) {
            const bool charged = pick(2) == 0;
            note(QStringLiteral("till killed while %1's card was on its page (%2)")
                     .arg(m_cardPerson,
                          charged ? QStringLiteral("charged") : QStringLiteral("not charged")));
            m_unknowns.append(UnknownCharge{m_cardPerson, m_cardDue, charged, false});
            if (charged)
                m_taken += m_cardDue;
        } else {
            note(QStringLiteral("till killed"));
        }
        m_card.clear();
        m_continued.reset();
        m_r.killAndRestart();
        m_r.backend.setReply("POST", "/payNow_pos", placementReply(m_placement));
        makePanel();
        // The cashier opens the cart again from the saved carts.
        if (LocalDatabase::getCartHeaderById(m_record) && pick(2) == 0) {
            if (m_table) {
                // Table orders lists the tables only with a connection; a table the till refuses
                // to take over is a step like any other.
                if (!queued())
                    note(takeOverTable3(m_r) ? QStringLiteral("table 3 taken over again")
                                             : QStringLiteral("table 3 not taken over again"));
            } else {
                note(QStringLiteral("cart reopened"));
                m_r.order().loadCartLocally(kOwnCart);
            }
            SplitRoot::settle();
        }
        return QString();
    }

    // The cashier checks the terminal and answers a noted card charge as it was.
    std::optional<QString> settleNote() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight() || s->state().isProcessingPayment() || s->state().isFinalizing())
            return std::nullopt;
        s->redrawNow();
        SplitRoot::settle();
        for (qsizetype i = 0; i < m_unknowns.size(); ++i) {
            const UnknownCharge unknown = m_unknowns[i];
            const QString name = unknown.charged ? QStringLiteral("cardNoteCharged")
                                                 : QStringLiteral("cardNoteNotCharged");
            for (auto* b : s->findChildren<QPushButton*>(name)) {
                if (b->property("person").toString() != unknown.person || !b->isEnabled())
                    continue;
                const QString expected = unknown.charged
                                             ? QStringLiteral("Charged: record $%1 by card")
                                                   .arg(split::centsText(unknown.due))
                                             : QStringLiteral("Not charged: take it again");
                if (b->text() != expected)
                    return QStringLiteral("the note of %1 offers \"%2\", not \"%3\"")
                        .arg(unknown.person, b->text(), expected);
                note(QStringLiteral("%1's note answered: %2").arg(unknown.person, b->text()));
                if (!unknown.charged)
                    choosePlacement();
                m_unknowns.removeAt(i);
                b->click();
                settleAfterShare();
                return QString();
            }
        }
        return std::nullopt;
    }

    // A placement whose answer was lost, and the split screen left for the home: its buttons
    // name the step that sends it again (no Pay Now is there), and the record stays.
    QString leaveAfterLostPlacement() {
        if (m_placed || m_answers.isEmpty() || mayHoldOrder(m_answers.last()) == false ||
            m_answers.last() == Placement::Placed || m_home == HomeKind::TestPanel)
            return QString();
        QPointer<view::SplitBillCheckoutBase> s = screen();
        if (!s || s->state().isFinalizing())
            return QString();
        note(QStringLiteral("the screen left after the lost placement"));
        m_r.leave(s, phone() ? QStringLiteral("app bar back") : QStringLiteral("back arrow"));
        if (!spinUntil([&] { return !s || s->isFinished(); }))
            return QStringLiteral("the split screen stayed after a lost placement");
        spinUntil([] { return !view::CartHelper::isOpeningSplitCheckout(); });
        makePanel();
        const Cents stored = [this] {
            Cents sum = 0;
            for (const auto& share : storedShares(m_record))
                sum += share.amount;
            return sum;
        }();
        for (const char* name : {"resetButton", "clearCartButton"}) {
            QPushButton* b = nullptr;
            for (auto* candidate : window()->findChildren<QPushButton*>(QLatin1String(name)))
                if (candidate->isVisible())
                    b = candidate;
            if (!b)
                continue;
            note(QStringLiteral("home ") + b->text());
            b->click();
            SplitRoot::settle();
            spinUntil([] { return false; }, 30);
            for (auto* frame : window()->findChildren<view::ConfirmDialogFrame*>())
                if (frame->isVisible() && !frame->isFinished())
                    frame->finish(false);
            SplitRoot::settle();
            if (m_r.shownMessage().contains(QLatin1String("Pay Now")))
                return QStringLiteral("after a lost split placement the home names Pay Now: ") +
                       m_r.shownMessage();
        }
        Cents after = 0;
        for (const auto& share : storedShares(m_record))
            after += share.amount;
        if (after != stored && LocalDatabase::getLocalOrders(std::nullopt).isEmpty())
            return QStringLiteral("the record of the shares changed on the home");
        return QString();
    }

    std::optional<QString> placeByHand() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s)
            return std::nullopt;
        auto* place = s->findChild<QPushButton*>(QStringLiteral("placeOrderButton"));
        if (!place || !place->isVisible() || !place->isEnabled())
            return std::nullopt;
        choosePlacement();
        note(QStringLiteral("Place order"));
        place->click();
        settleAfterShare();
        if (pick(2) == 0)
            return leaveAfterLostPlacement();
        return QString();
    }

    // ---- what must always hold

    QString check() {
        SplitRoot::settle();
        if (screensOpen() > 1)
            return QStringLiteral("two split screens are open");
        int windowsOpen = 0;
        for (const auto& w : m_r.windows)
            windowsOpen += w && !w->gone ? 1 : 0;
        if (windowsOpen > 1)
            return QStringLiteral("two shares are being charged at once");

        const QList<StoredShare> stored = storedShares(m_record);
        const auto sent = m_r.backend.requestsTo("/payNow_pos");
        Cents storedSum = 0;
        QSet<qint64> persons;
        for (const auto& share : stored) {
            storedSum += share.amount;
            if (share.person > 0 && persons.contains(share.person))
                return QStringLiteral("Person %1 paid twice").arg(share.person);
            persons.insert(share.person);
        }
        // Every attempt goes out with the bill's payments, and the back end and this device hold
        // at most one order for the sale, whatever became of the attempts.
        QSet<QString> orders;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const model::Json detail = model::Json::parse(
                sent[i].queryValue(QStringLiteral("payment_detail")).toStdString(), nullptr, false);
            const Cents detailSum = centsOf(detail);
            if (detailSum != m_bill)
                return QStringLiteral("the order was placed with payments of %1, not the bill")
                    .arg(split::centsText(detailSum));
            if (i < m_answers.size() && mayHoldOrder(m_answers[i]))
                orders.insert(sent[i].queryValue(QStringLiteral("local_order_id")));
        }
        const QList<db::Order> kept = LocalDatabase::getLocalOrders(std::nullopt);
        for (const db::Order& row : kept)
            orders.insert(row.localOrderId.value_or(QStringLiteral("(none)")));
        orders.unite(m_uploaded);
        if (orders.size() > 1)
            return QStringLiteral("the sale was placed as %1 orders").arg(orders.size());
        Cents accounted = storedSum;
        if (!sent.isEmpty() || !kept.isEmpty() || !m_uploaded.isEmpty()) {
            accounted = m_bill;
        } else if (storedSum > m_bill && m_bill == kBill) {
            // Only a bill that fell on another till after the shares is below them.
            return QStringLiteral("the shares stored come to %1, more than the bill")
                .arg(split::centsText(storedSum));
        }
        // Money taken but not stored is only a charge whose till died: noted until a resumed
        // split names it to the cashier.
        Cents unstored = m_taken - accounted;
        for (const UnknownCharge& unknown : m_unknowns) {
            if (!unknown.charged)
                continue;
            unstored -= unknown.due;
            if (!notedCardPersons(payloadOf(m_record)).contains(unknown.person))
                return QStringLiteral("the card charge of %1 in the killed till is noted nowhere")
                    .arg(unknown.person);
        }
        if (unstored != 0)
            return QStringLiteral("money taken %1, shares stored %2")
                .arg(split::centsText(m_taken), split::centsText(accounted));

        if (view::SplitBillCheckoutBase* s = screen()) {
            for (const auto& share : stored) {
                if (share.person <= 0)
                    continue;
                const auto* p = s->state().person(share.person);
                auto* pay =
                    s->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(share.person));
                if (p && (!p->paid || (pay && pay->isEnabled())))
                    return QStringLiteral("Person %1 paid and is offered again").arg(share.person);
            }
            if (s->state().totalPaid() != storedSum && sent.isEmpty())
                return QStringLiteral("the screen shows %1 paid, the shares stored %2")
                    .arg(split::centsText(s->state().totalPaid()), split::centsText(storedSum));
            if (const QString offered = screenOffers(s, stored, storedSum); !offered.isEmpty())
                return offered;
        } else if (!stored.isEmpty() && !m_r.order().onlineCartItems().isEmpty()) {
            // From the first stored share no home offers the whole bill.
            SplitRoot::settle();
            const QList<QPushButton*> whole =
                shown(QStringLiteral("Pay Now")) + shown(QStringLiteral("Proceed"));
            if (!split::wholeBillRefused(m_r.order()) || !whole.isEmpty())
                return QStringLiteral("the home offers the whole bill with %1 already taken")
                    .arg(split::centsText(storedSum));
        }
        return QString();
    }

    // What the open screen offers, after whatever share came last: nothing more to pay once the
    // shares cover the bill or the Balance was taken, Pay only for those still owing, and the
    // banner of a card charge whose result is unknown for as long as it is noted.
    QString screenOffers(view::SplitBillCheckoutBase* s, const QList<StoredShare>& stored,
                         Cents storedSum) const {
        if (s->state().isProcessingPayment() || s->state().isFinalizing())
            return QString();
        s->redrawNow();
        bool balanceTaken = false;
        for (const StoredShare& share : stored)
            balanceTaken = balanceTaken || share.person == 0;
        auto* balance = s->findChild<QPushButton*>(QStringLiteral("payBalanceButton"));
        const bool balanceOffered = balance && balance->isVisible() && balance->isEnabled();
        QStringList payOffered;
        for (const auto& p : s->state().splitPersons()) {
            auto* pay = s->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(p.id));
            if (pay && pay->isEnabled())
                payOffered << QStringLiteral("Person %1").arg(p.id);
        }
        // The screen judges by the bill as it last read it: a second till's change is read when
        // the next share is asked for.
        const Cents bill = s->state().billTotal();
        if ((balanceTaken || storedSum >= bill) && (balanceOffered || !payOffered.isEmpty()))
            return QStringLiteral("with %1 of %2 stored%3, the open screen still offers %4")
                .arg(split::centsText(storedSum), split::centsText(bill),
                     balanceTaken ? QStringLiteral(" (the Balance among it)") : QString(),
                     balanceOffered ? QStringLiteral("Pay balance")
                                    : payOffered.join(QStringLiteral(", ")));
        if (balanceOffered && s->state().remaining() != bill - storedSum)
            return QStringLiteral("the open screen offers a balance of %1 with %2 of %3 stored")
                .arg(split::centsText(s->state().remaining()), split::centsText(storedSum),
                     split::centsText(bill));
        // Each noted charge keeps its person's banner, whoever paid since, and that person's
        // Pay waits for the cashier's answer.
        QStringList banners;
        for (auto* banner : s->findChildren<QWidget*>(QStringLiteral("pendingCardBanner")))
            if (auto* label = banner->findChild<QLabel*>(QStringLiteral("bannerText")))
                banners << label->text();
        for (const QString& person : notedCardPersons(payloadOf(m_record))) {
            if (person.isEmpty())
                continue;
            if (!banners.join(QLatin1Char('|')).contains(person))
                return QStringLiteral("the card charge of %1 whose result is unknown is noted, "
                                      "and the open screen's banners say \"%2\"")
                    .arg(person, banners.join(QStringLiteral("\", \"")));
            for (const auto& p : s->state().splitPersons())
                if (p.name == person)
                    if (auto* pay =
                            s->findChild<QPushButton*>(QStringLiteral("payButton_%1").arg(p.id));
                        pay && pay->isEnabled())
                        return QStringLiteral("%1's card charge is unknown and Pay offers it again")
                            .arg(person);
        }
        return QString();
    }

    QRandomGenerator m_rng;
    SplitRoot& m_r;
    QStringList m_steps;
    QPointer<view::CartPanelBase> m_panel;
    QPointer<ShareCardWindow> m_card;
    QString m_cardPerson;
    Cents m_cardDue = 0;
    Cents m_taken = 0;
    // Table 3's bill as the back end holds it, moved by a second till.
    int m_lines = 3;
    Cents m_bill = kBill;
    QList<UnknownCharge> m_unknowns;
    std::shared_ptr<apptest::Watched> m_continued;
    HomeKind m_home;
    bool m_table = false;
    QString m_record;
    QSet<QString> m_held;     // the order ids the back end may hold
    QSet<QString> m_uploaded; // the order ids an upload brought to the back end
    Placement m_placement = Placement::Placed;
    QList<Placement> m_answers;
    bool m_placed = false;
    int m_kills = 0;
};

} // namespace

class TstSplitSequences : public QObject {
    Q_OBJECT
private slots:
    // Blocks of seeds, each a row of its own: a broken seed fails its block, and the other
    // blocks still run.
    void randomRuns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        const int total = qEnvironmentVariableIsSet("SPLIT_SEQUENCE_RUNS")
                              ? qEnvironmentVariableIntValue("SPLIT_SEQUENCE_RUNS")
                              : 150;
        constexpr int kBlock = 10;
        int row = 0;
        for (const auto& [name, width] : {std::pair{"desktop", 1280}, std::pair{"phone", 400}})
            for (int from = 0; from < total; from += kBlock)
                if (testsupport::inThisPart(row++))
                    QTest::addRow("%s, seeds %d-%d", name, 1000 + from,
                                  1000 + std::min(total, from + kBlock) - 1)
                        << width << from << std::min(kBlock, total - from);
    }
    void randomRuns() {
        QFETCH(int, width);
        QFETCH(int, from);
        QFETCH(int, count);
        const quint32 first = qEnvironmentVariableIntValue("SPLIT_SEQUENCE_SEED");
        if (first && from != 0)
            QSKIP("one seed replayed, in the first block");
        const int runs = first ? 1 : count;
        for (int i = 0; i < runs; ++i) {
            const quint32 seed = first ? first : quint32(1000 + from + i);
            // A panel of the test's, the signed-in restaurant home or the retail home, by seed.
            const auto home = HomeKind(seed % 3);
            // Every other seed on the restaurant home takes table 3's bill over instead.
            const bool table = home == HomeKind::Restaurant && (seed / 3) % 2 == 1;
            SplitRoot root(width, home == HomeKind::TestPanel
                                      ? std::nullopt
                                      : std::optional(SplitRoot::Home{home == HomeKind::Retail}));
            SplitSequence sequence(seed, root, home, table);
            const QString error = sequence.run(24);
            if (!error.isEmpty())
                QFAIL(
                    qPrintable(QStringLiteral("seed %1 (SPLIT_SEQUENCE_SEED=%1 to replay): %2\n  ")
                                   .arg(seed)
                                   .arg(error) +
                               sequence.steps().join(QStringLiteral("\n  "))));
        }
    }
};

POS_TEST_CLASS(TstSplitSequences)
#include "tst_split_sequences.moc"
