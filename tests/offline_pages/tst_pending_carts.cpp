// The saved-carts list and page over a real SQLite file: which carts are listed, their cards, and
// resuming and deleting them.
#include "pages_fixture.h"

#include "test_registry.h"

#include "view/drawer_pages/pending_carts_page.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace pagetest;
using model::Json;

namespace {

struct CartSeed {
    QString id;
    QString status = QStringLiteral("active");
    qint64 itemCount = 2;
    bool queued = false;
    QString currency = QStringLiteral("$");
    QString qty = QStringLiteral("2");
    QString total = QStringLiteral("9.00");
    std::optional<QDateTime> updatedAt;
};

void storeCart(const CartSeed& seed) {
    model::CartHeaderSnapshot header;
    header.localCartId = seed.id;
    header.status = seed.status;
    header.itemCount = seed.itemCount;
    header.itemSubtotal = 9.0;
    header.grandTotal = 10.35;
    header.hasQueuedOrder = seed.queued;
    header.currency = seed.currency;
    header.tableNumber = QStringLiteral("7");
    header.updatedAt = seed.updatedAt;
    model::CartItem line;
    line.categoryId = QStringLiteral("7");
    line.itemId = QStringLiteral("42");
    line.itemName = QStringLiteral("Fish &amp; chips");
    line.price = QStringLiteral("4.5|Regular|1");
    line.qty = seed.qty;
    line.totalPrice = seed.total;
    line.notes = QStringLiteral("No salt");
    QList<model::CartItem> lines{line};
    LocalDatabase::saveCartSnapshot(header, lines);
}

QStringList listedIds(const PendingCartsProvider& carts) {
    QStringList ids;
    for (const model::PendingCartSummary& summary : carts.summaries())
        ids.append(summary.localCartId);
    return ids;
}

} // namespace

class PendingCartsTest : public QObject {
    Q_OBJECT
private slots:
    // Only active carts with items are listed; queued, split and empty ones are not.
    void summaryRule_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("itemCount");
        QTest::addColumn<bool>("listed");
        QTest::newRow("active with items") << "active" << qint64(2) << true;
        QTest::newRow("active with 0 items") << "active" << qint64(0) << false;
        QTest::newRow("queued") << "queued" << qint64(3) << false;
        QTest::newRow("split in progress") << "split_in_progress" << qint64(3) << false;
        QTest::newRow("Active in capitals") << "Active" << qint64(3) << false;
    }
    void summaryRule() {
        QFETCH(QString, status);
        QFETCH(qint64, itemCount);
        QFETCH(bool, listed);
        PagesFixture f;
        storeCart(
            {.id = QStringLiteral("cart-under-test"), .status = status, .itemCount = itemCount});
        testsupport::await(f.pendingCarts.refresh());
        QCOMPARE(listedIds(f.pendingCarts).contains(QStringLiteral("cart-under-test")), listed);
    }

    void titles_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("short id whole") << "abc"
                                        << "Cart abc";
        QTest::newRow("eight characters") << "0123456789abcdef"
                                          << "Cart 01234567";
        QTest::newRow("working cart") << "active_cart"
                                      << "Current cart";
    }
    void titles() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QCOMPARE(model::PendingCartSummary::titleFor(id), title);
    }

    // A header without a change time counts as changed now, so it comes first; an empty queue
    // reason is no reason; the totals have two decimals and only the grand total a sign.
    void summaryFields() {
        const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
        model::CartHeaderSnapshot older;
        older.localCartId = QStringLiteral("older");
        older.itemCount = 1;
        older.updatedAt = now.addSecs(-60);
        older.queueReason = QString();
        older.grandTotal = 4;
        older.currency = QStringLiteral("NZ$");
        model::CartHeaderSnapshot undated = older;
        undated.localCartId = QStringLiteral("undated");
        undated.updatedAt.reset();
        undated.queueReason = QStringLiteral("offline");
        undated.currency = QString();
        const QList<model::PendingCartSummary> summaries =
            model::buildPendingCartSummaries({older, undated}, now);
        QCOMPARE(summaries.size(), 2);
        QCOMPARE(summaries.at(0).localCartId, QStringLiteral("undated"));
        QCOMPARE(summaries.at(0).updatedAt, now);
        QCOMPARE(summaries.at(0).queueReason, std::optional<QString>(QStringLiteral("offline")));
        QVERIFY(!summaries.at(1).queueReason.has_value());
        QCOMPARE(summaries.at(1).grandTotalWithCurrency(), QStringLiteral("NZ$ 4.00"));
        QCOMPARE(summaries.at(0).grandTotalWithCurrency(), QStringLiteral("4.00"));
        QCOMPARE(summaries.at(1).formattedSubtotal(), QStringLiteral("0.00"));
    }

    // The card's resume button is off for a cart whose order was queued or that is not active.
    void resumeEnabled_data() {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("active") << false << true;
        QTest::newRow("queued order") << true << false;
    }
    void resumeEnabled() {
        QFETCH(bool, queued);
        QFETCH(bool, enabled);
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1"), .queued = queued});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        view::PendingCartCard* card = page->card(QStringLiteral("c1"));
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QVERIFY(card->resumeButton());
        QCOMPARE(card->resumeButton()->isEnabled(), enabled);
        QVERIFY(card->deleteButton()->isEnabled());
    }

    // Resume loads the stored cart into the cart engine and closes the page; a cart deleted
    // meanwhile is refused and the page stays.
    void resume_data() {
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::newRow("stored") << false;
        QTest::newRow("deleted meanwhile") << true;
    }
    void resume() {
        QFETCH(bool, deletedMeanwhile);
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1")});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        if (deletedMeanwhile)
            LocalDatabase::deleteCartSnapshot(QStringLiteral("c1"));
        testsupport::await(page->handleResume(QStringLiteral("c1")));
        QVERIFY(f.snack());
        if (deletedMeanwhile) {
            QCOMPARE(f.snack()->text(), QStringLiteral("Unable to resume cart."));
            QCOMPARE(f.snack()->background().rgba(), view::pagestyle::kRed);
            QCOMPARE(f.pops, 0);
            QVERIFY(f.order->cartItemList().isEmpty());
        } else {
            QCOMPARE(f.snack()->text(), QStringLiteral("Cart loaded into checkout."));
            QCOMPARE(f.pops, 1);
            QCOMPARE(f.order->cartItemList().size(), 1);
            QCOMPARE(f.order->currentLocalCartId(), std::optional<QString>(QStringLiteral("c1")));
        }
    }

    // A second tap on Resume while the first runs is dropped.
    void resumeIgnoresSecondTap() {
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1")});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        // The cart engine announces the restored cart while the resume still runs: tap again then.
        bool tapped = false;
        QObject::connect(f.order.get(), &OrderProvider::changed, page, [&] {
            if (!tapped) {
                tapped = true;
                page->handleResume(QStringLiteral("c1"));
            }
        });
        QSignalSpy loads(&f.pendingCarts, &PendingCartsProvider::changed);
        testsupport::await(page->handleResume(QStringLiteral("c1")));
        QVERIFY(tapped);
        QCOMPARE(loads.size(), 2); // one resume: loading on, loading off
        QCOMPARE(f.pops, 1);
    }

    // Delete asks first ("Current cart" gets its own question); only a confirmed delete removes
    // the stored cart and says so.
    void deleteAsksFirst_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::newRow("confirmed") << "0123456789" << true
                                   << "Remove saved cart?: This will permanently remove Cart "
                                      "01234567.";
        QTest::newRow("cancelled") << "0123456789" << false
                                   << "Remove saved cart?: This will permanently remove Cart "
                                      "01234567.";
        QTest::newRow("working cart") << "active_cart" << true
                                      << "Remove saved cart?: This will clear the items "
                                         "currently in the cart.";
    }
    void deleteAsksFirst() {
        QFETCH(QString, id);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        PagesFixture f;
        storeCart({.id = id});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        f.feedback().confirmAnswers.push_back(confirm);
        const model::PendingCartSummary summary = page->card(id)->summary();
        testsupport::await(page->confirmDelete(summary));
        QCOMPARE(f.feedback().confirmations, QStringList{question});
        QCOMPARE(LocalDatabase::getCartHeaderById(id).has_value(), !confirm);
        if (confirm) {
            QCOMPARE(f.snack()->text(), summary.title + QStringLiteral(" deleted."));
            QTRY_COMPARE(page->cards().size(), 0);
            QVERIFY(page->showsNoCarts());
            QCOMPARE(page->noCartsLabel()->text(), view::PendingCartsPage::kNoCarts);
        } else {
            QVERIFY(!f.snack());
        }
    }

    // A delete the database refuses is told in red and the cart stays listed.
    void failedDeleteIsTold() {
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1")});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        LocalDatabase::database().executor().sqlite().exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON cart_headers BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END;");
        testsupport::await(page->confirmDelete(page->card(QStringLiteral("c1"))->summary()));
        QVERIFY(f.snack());
        QCOMPARE(f.snack()->text(), QStringLiteral("Unable to delete cart."));
        QCOMPARE(f.snack()->background().rgba(), view::pagestyle::kRed);
        QVERIFY(LocalDatabase::getCartHeaderById(QStringLiteral("c1")).has_value());
        QCOMPARE(page->cards().size(), 1);
    }

    // While the delete question is open, further taps on Delete (or Resume) do nothing.
    void deleteIgnoresSecondTap() {
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1")});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        const model::PendingCartSummary summary = page->card(QStringLiteral("c1"))->summary();
        // The first question is answered only after the second tap came in.
        int asked = 0;
        QObject::connect(&f.pendingCarts, &PendingCartsProvider::changed, page, [&] {
            if (asked++ == 0) {
                page->confirmDelete(summary);
                page->handleResume(QStringLiteral("c1"));
            }
        });
        testsupport::await(page->confirmDelete(summary));
        QCOMPARE(f.feedback().confirmations.size(), 1);
        QCOMPARE(f.pops, 0);
        QVERIFY(!LocalDatabase::getCartHeaderById(QStringLiteral("c1")).has_value());
    }

    // A card reads its lines at its first expansion only; what it shows of them.
    void linesReadOnce() {
        PagesFixture f;
        storeCart({.id = QStringLiteral("c1"),
                   .qty = QStringLiteral("two"),
                   .total = QStringLiteral("n/a")});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 1);
        view::PendingCartCard* card = page->card(QStringLiteral("c1"));
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QTRY_VERIFY(card->lines().has_value());
        QCOMPARE(card->lines()->size(), 1);
        QStringList texts = labelTexts(card);
        // Named with its size, as on the cart and the printouts.
        QVERIFY2(texts.contains(QStringLiteral("Fish & chips (Regular)")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Qty: 0")));
        QVERIFY(texts.contains(QStringLiteral("$ 0.00")));
        QVERIFY(texts.contains(QStringLiteral("Notes: No salt")));
        savePicture(f.window, QStringLiteral("pending-carts-expanded.png"));

        // The cart changes on the till meanwhile: the card keeps what it read, also after
        // collapsing and expanding again.
        model::CartHeaderSnapshot header = *LocalDatabase::getCartHeaderById(QStringLiteral("c1"));
        model::CartItem other = card->lines()->first();
        other.itemName = QStringLiteral("Lemonade");
        QList<model::CartItem> changed{other};
        LocalDatabase::saveCartSnapshot(header, changed);
        QCOMPARE(LocalDatabase::getCartSnapshotBundle(QStringLiteral("c1"))->items.first().itemName,
                 QStringLiteral("Lemonade"));
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QVERIFY(!card->isExpanded());
        QTest::mouseClick(card->expandButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(page->card(QStringLiteral("c1")), card);
        QVERIFY(!card->isLoadingLines());
        QCOMPARE(card->lines()->first().itemName, QStringLiteral("Fish &amp; chips"));
        QVERIFY(labelTexts(card).contains(QStringLiteral("Fish & chips (Regular)")));
    }

    void lineValues_data() {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("amount");
        QTest::newRow("numbers") << "3"
                                 << "12.5" << 3 << 12.5;
        QTest::newRow("unreadable") << "x"
                                    << "" << 0 << 0.0;
        QTest::newRow("decimal quantity") << "1.5"
                                          << "NaN" << 0 << 0.0;
    }
    void lineValues() {
        QFETCH(QString, qty);
        QFETCH(QString, total);
        QFETCH(int, quantity);
        QFETCH(double, amount);
        model::CartItem line;
        line.qty = qty;
        line.totalPrice = total;
        QCOMPARE(view::pendingLineQuantity(line), quantity);
        QCOMPARE(view::pendingLineTotal(line), amount);
    }

    // A saved line reads as on the cart: a counted line with its size, a weighed one with its
    // weight and unit.
    void lineNames_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("beside");
        QTest::newRow("sized") << "4.5|Regular|1" << "" << "Fish & chips (Regular)" << "";
        QTest::newRow("no size") << "4.5||0" << "0" << "Fish & chips" << "";
        QTest::newRow("weighed") << "10.00|kg|5" << "0.50" << "Fish & chips" << "0.50 kg";
    }
    void lineNames() {
        QFETCH(QString, price);
        QFETCH(QString, weight);
        model::CartItem line;
        line.itemName = QStringLiteral("Fish &amp; chips");
        line.qty = QStringLiteral("1");
        line.price = price;
        line.variablePrice = weight;
        const model::LineNaming naming = view::pendingLineNaming(line);
        QTEST(naming.name, "name");
        QTEST(naming.weighed ? naming.amount : QString(), "beside");
    }

    void statusColours() {
        QCOMPARE(view::pendingCartStatusColor(QStringLiteral("queued")),
                 view::pagestyle::kOrange600);
        QCOMPARE(view::pendingCartStatusColor(QStringLiteral("submitted")),
                 view::pagestyle::kOrange600);
        QCOMPARE(view::pendingCartStatusColor(QStringLiteral("synced")),
                 view::pagestyle::kGreen600);
        QCOMPARE(view::pendingCartStatusColor(QStringLiteral("active")),
                 view::pagestyle::kBlueGrey600);
    }

    // The page at desktop and phone widths with two carts, one expanded.
    void pictures_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 412;
    }
    void pictures() {
        QFETCH(int, width);
        PagesFixture f(width);
        storeCart({.id = QStringLiteral("7d41c0aa-31"), .updatedAt = QDateTime::currentDateTime()});
        storeCart({.id = QStringLiteral("active_cart"),
                   .itemCount = 1,
                   .currency = QString(),
                   .updatedAt = QDateTime::currentDateTime().addSecs(-600)});
        auto* page = f.show(new view::PendingCartsPage(f.deps()));
        QTRY_COMPARE(page->cards().size(), 2);
        QCOMPARE(page->cards().at(0)->summary().localCartId, QStringLiteral("7d41c0aa-31"));
        QCOMPARE(page->cards().at(1)->titleLabel()->text(), QStringLiteral("Current cart"));
        QTest::mouseClick(page->cards().at(0)->expandButton(), Qt::LeftButton);
        QTRY_VERIFY(page->cards().at(0)->lines().has_value());
        savePicture(f.window, QStringLiteral("pending-carts-%1.png").arg(width));
    }
};

POS_TEST_CLASS(PendingCartsTest)
#include "tst_pending_carts.moc"
