// Seeded random runs of a cashier's split bill through the application as its root wires it: the
// cart panel's "Split Payment" and "Open", the Offline Orders continuation, shares paid in cash
// and by card with every answer (some arriving late, after other taps), the ways of leaving the
// screen, resets, mode and people changes, a till killed and started again. After every step
// what must always hold is checked; a run that breaks it prints its seed and its steps.
#include "app/drawer_pages_wiring.h"
#include "split_root.h"
#include "test_registry.h"
#include "view/cart/cart.h"
#include "view/cart/confirm_dialog_frame.h"
#include "view/drawer_pages/drawer_pages_deps.h"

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

struct StoredShare {
    qint64 person = 0;
    Cents amount = 0;
};

QList<StoredShare> storedShares() {
    QList<StoredShare> out;
    const model::Json payload = payloadOf(kOwnCart);
    if (!payload.is_object() || !payload.contains("split_payments"))
        return out;
    for (const auto& share : payload["split_payments"])
        out.append({share.value("person_id", qint64(-1)),
                    split::roundedCents(share.value("amount", 0.0))});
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
    SplitSequence(quint32 seed, SplitRoot& root)
        : m_rng(seed)
        , m_r(root) {}

    // Empty when every step kept what must hold; otherwise what broke.
    QString run(int steps) {
        m_r.backend.setReply("POST", "/payNow_pos", placedReply());
        m_r.loadOwnCart();
        makePanel();
        for (int i = 0; i < steps && m_placed == 0; ++i) {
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
        return m_r.order().currentLocalCartId().value_or(QString()) == kOwnCart &&
               !m_r.order().onlineCartItems().isEmpty();
    }

    void makePanel() {
        if (phone())
            m_panel = new view::CartMobile(app::cartDeps(*m_r.root), m_r.host);
        else
            m_panel = new view::Cart(app::cartDeps(*m_r.root), m_r.host, m_r.host);
        m_panel->resize(m_r.width, 700);
        m_panel->show();
        SplitRoot::settle();
    }

    QPushButton* panelButton(const QString& what) const {
        if (!m_panel)
            return nullptr;
        if (what == QLatin1String("Split Payment"))
            return m_panel->findChild<QPushButton*>(QStringLiteral("splitPaymentButton"));
        if (QWidget* banner = m_panel->findChild<QWidget*>(QStringLiteral("splitBanner")))
            for (auto* b : banner->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Open"))
                    return b;
        return nullptr;
    }

    // ---- the steps

    QString step() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int kind = pick(11);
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
            case 6:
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
                if (h.localCartId == kOwnCart)
                    listed = h;
            if (!listed)
                return std::nullopt;
            note(QStringLiteral("Offline Orders Continue"));
            const view::DrawerPagesDeps pages = app::drawerPagesDeps(*m_r.root);
            m_continued = apptest::start(pages.continueSplit(m_r.host, *listed));
        }
        if (!spinUntil([this] { return screen() != nullptr; }, 3000))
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
        const auto payer = nextPayer();
        if (!payer)
            return std::nullopt;
        const auto [s, id] = *payer;
        const Cents due = s->state().getDueAmount(*s->state().person(id));
        note(QStringLiteral("card for Person %1 (%2)").arg(id).arg(split::centsText(due)));
        ShareCardWindow* window = m_r.payByCard(s, id);
        if (!window)
            return QStringLiteral("no card window for Person %1").arg(id);
        m_card = window;
        m_cardPerson = QStringLiteral("Person %1").arg(id);
        m_cardDue = due;
        return QString();
    }

    std::optional<QString> payCash() {
        const auto payer = nextPayer();
        if (!payer)
            return std::nullopt;
        const auto [s, id] = *payer;
        return takeCash(s, id, s->state().getDueAmount(*s->state().person(id)));
    }

    std::optional<QString> payBalance() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s || cardInFlight())
            return std::nullopt;
        auto* button = s->findChild<QPushButton*>(QStringLiteral("payBalanceButton"));
        if (!button || !button->isEnabled())
            return std::nullopt;
        return takeCash(s, 0, s->state().remaining());
    }

    // The due in cash, for a person or (0) the balance.
    QString takeCash(view::SplitBillCheckoutBase* s, qint64 person, Cents due) {
        const QString who = person ? QStringLiteral("Person %1").arg(person)
                                   : QStringLiteral("the balance");
        note(QStringLiteral("cash for %1 (%2)").arg(who, split::centsText(due)));
        if (!m_r.payByCash(s, person))
            return QStringLiteral("cash for %1 not taken").arg(who);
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
        m_placed = int(m_r.backend.requestsTo("/payNow_pos").size());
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
        if (cardInFlight()) {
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
        m_r.backend.setReply("POST", "/payNow_pos", placedReply());
        makePanel();
        // The cashier opens the cart again from the saved carts.
        if (LocalDatabase::getCartHeaderById(kOwnCart) && pick(2) == 0) {
            note(QStringLiteral("cart reopened"));
            m_r.order().loadCartLocally(kOwnCart);
            SplitRoot::settle();
        }
        return QString();
    }

    std::optional<QString> placeByHand() {
        view::SplitBillCheckoutBase* s = screen();
        if (!s)
            return std::nullopt;
        auto* place = s->findChild<QPushButton*>(QStringLiteral("placeOrderButton"));
        if (!place || !place->isVisible() || !place->isEnabled())
            return std::nullopt;
        note(QStringLiteral("Place order"));
        place->click();
        settleAfterShare();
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

        const QList<StoredShare> stored = storedShares();
        const auto sent = m_r.backend.requestsTo("/payNow_pos");
        Cents storedSum = 0;
        QSet<qint64> persons;
        for (const auto& share : stored) {
            storedSum += share.amount;
            if (share.person > 0 && persons.contains(share.person))
                return QStringLiteral("Person %1 paid twice").arg(share.person);
            persons.insert(share.person);
        }
        if (sent.size() > 1)
            return QStringLiteral("the order was placed %1 times").arg(sent.size());
        Cents accounted = storedSum;
        if (sent.size() == 1) {
            const Cents detailSum = centsOf(sentPaymentDetail(m_r.backend));
            if (detailSum != kBill)
                return QStringLiteral("the order was placed with payments of %1, not the bill")
                    .arg(split::centsText(detailSum));
            accounted = detailSum;
        } else if (storedSum > kBill) {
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
            if (unknown.told)
                continue;
            const model::Json payload = payloadOf(kOwnCart);
            const auto noteIt =
                payload.is_object() ? payload.find("split_pending_card") : payload.end();
            if (noteIt == payload.end() ||
                noteIt->value("person_name", std::string()) != unknown.person.toStdString())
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
        } else if (!stored.isEmpty() && ownCartOnScreen()) {
            // From the first stored share the cart is a split in progress.
            if (m_panel) {
                m_panel->update();
                SplitRoot::settle();
            }
            QPushButton* green = m_panel ? m_panel->greenButton() : nullptr;
            if (!m_r.order().isSplitInProgress() ||
                (green && green->text() == QLatin1String("Pay Now")))
                return QStringLiteral("the cart offers Pay Now with %1 already taken")
                    .arg(split::centsText(storedSum));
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
    QList<UnknownCharge> m_unknowns;
    std::shared_ptr<apptest::Watched> m_continued;
    int m_placed = 0;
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
        for (const auto& [name, width] : {std::pair{"desktop", 1280}, std::pair{"phone", 400}})
            for (int from = 0; from < total; from += kBlock)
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
            SplitRoot root(width);
            SplitSequence sequence(seed, root);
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
