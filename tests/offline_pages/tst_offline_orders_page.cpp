// The offline orders page: its rules, and the page over a real SQLite file with the upload going
// to FakeBackend over HTTPS.
#include "pages_fixture.h"

#include "test_registry.h"

#include "view/drawer_pages/date_range_dialog.h"
#include "view/drawer_pages/drawer_pages_style.h"
#include "view/drawer_pages/offline_order_details_page.h"
#include "view/drawer_pages/offline_orders_page.h"
#include "view/drawer_pages/offline_orders_rules.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>
#include <QToolButton>

#include <SQLiteCpp/Statement.h>

using namespace pagetest;
using namespace synctest;
using testsupport::FakeReply;
using Banner = view::offline::SyncBanner;

// Qt Test stores the values of a data table as QVariant, so a column type such as Banner::Kind has
// to be known to QMetaType. The macro specialises a Qt template, so it stays at global scope,
// outside the anonymous namespace, and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(Banner::Kind)
Q_DECLARE_METATYPE(OfflineOrderSyncFilter)
Q_DECLARE_METATYPE(std::optional<model::OfflineSyncResponseModel>)

namespace {

// Finishes at the timer's next timeout signal. The task begins running as soon as it is called, so
// the wait is already in place when the caller gets the task back; a timeout emitted before the
// call would not be seen. The timer must stay alive until the task has finished.
QCoro::Task<void> untilTimeout(QTimer* timer) {
    co_await qCoro(timer, &QTimer::timeout);
}

// Only code and msg are set, the other fields keep their defaults. The rule tests below treat code
// 1 as success and use code 2 for a refusal.
model::OfflineSyncResponseModel answer(qint64 code, const QString& msg) {
    model::OfflineSyncResponseModel a;
    a.code = code;
    a.msg = msg;
    return a;
}

// Moves a stored order's creation time.
void setCreatedAt(const QString& localId, const QDateTime& when) {
    // Writes straight to the table through the connection the rest of LocalDatabase uses, because
    // an order snapshot as filled in here has no creation time to set.
    SQLite::Statement update(LocalDatabase::database().executor().sqlite(),
                             "UPDATE orders SET created_at = ? WHERE local_order_id = ?");
    // The column holds whole seconds since the epoch, so milliseconds in the given time are lost.
    // The cast selects the 64-bit overload of bind.
    update.bind(1, static_cast<int64_t>(when.toSecsSinceEpoch()));
    update.bind(2, localId.toStdString());
    // Exactly one row must change, so a mistyped local id is reported instead of leaving the order
    // at its original time. A failing QCOMPARE returns from this helper only: the test is marked
    // as failed, but its next lines still run.
    QCOMPARE(update.exec(), 1);
}

// Stores one queued order. Leaving orderNumber out stores no number at all, while passing
// QString() stores a number that is present but empty; tilesAndDetails uses the second form.
void queueWith(const QString& localId, const QString& customer,
               std::optional<QString> orderNumber = std::nullopt) {
    LocalDatabase::OrderSnapshot order;
    order.localOrderId = localId;
    order.orderType = QStringLiteral("pickup");
    order.orderCategory = QStringLiteral("takeaway");
    order.customer = customer;
    order.status = QStringLiteral("queued");
    order.totalWithTax = QStringLiteral("12.50");
    order.orderNumber = std::move(orderNumber);
    order.payload = orderPayload(localId);
    // The customer stands both in the snapshot and in the payload. Setting it here keeps the two
    // in agreement whatever orderPayload put there.
    order.payload["customer_name"] = customer.toStdString();
    LocalDatabase::saveOrUpdateOrderSnapshot(order);
}

// Every row of the orders tab as its tiles and details read it.
QStringList listedRows(const view::OfflineOrdersListModel& model) {
    // Each row becomes one line of text, so two lists can be compared with a single QCOMPARE that
    // covers row order, row count and content, and a failure prints readable rows.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        QStringList cells;
        for (const int role : {int(view::OfflineOrdersListModel::TitleRole),
                               int(view::OfflineOrdersListModel::CustomerRole),
                               int(view::OfflineOrdersListModel::CreatedRole),
                               int(view::OfflineOrdersListModel::TotalRole),
                               int(view::OfflineOrdersListModel::StatusRole),
                               int(view::OfflineOrdersListModel::SyncedRole)})
            cells << model.data(at, role).toString();
        // These fields come from the order itself and not from a display role. Dumping the whole
        // payload makes a change to any value in it visible, even one that no tile shows.
        const model::OfflineOrderViewModel& order = model.orderAt(row);
        cells << order.localOrderId << order.orderId << order.orderNumber << order.orderCategory
              << QString::fromStdString(order.payload.dump());
        // A missing time gets its own marker, so an order that was never tried cannot look the
        // same as one whose time turns into an empty string.
        for (const std::optional<QDateTime>& when : {order.syncAttemptedAt, order.syncedAt})
            cells << (when ? when->toString(Qt::ISODate) : QStringLiteral("(none)"));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A change made to the table behind the list's back: only a full refresh brings it in.
void changeQuietly(const char* sql) {
    // The statement must touch at least one row. A WHERE clause that matches nothing would leave
    // the table as it was, and the caller would then compare two unchanged lists.
    SQLite::Statement change(LocalDatabase::database().executor().sqlite(), sql);
    QVERIFY(change.exec() >= 1);
}

} // namespace

// Checks the functions of view::offline with plain values: no page, database or back end takes
// part. Each slot ending in _data fills the table for the slot of the same name without that
// ending, which then runs once for each row.
class OfflineOrdersRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The banner shows a running upload first, then its error, then its answer.
    void bannerPrecedence_data() {
        // The values of each row must follow in the order of these columns and have exactly their
        // types, which is why the optionals are spelled out. A bare string literal is the
        // exception: Qt Test stores it as a QString.
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<model::OfflineSyncResponseModel>>("response");
        QTest::addColumn<Banner::Kind>("kind");
        QTest::addColumn<QString>("text");
        const std::optional<model::OfflineSyncResponseModel> none;
        const std::optional<QString> noError;
        // All three inputs are set here, so the row proves that a running upload hides both the
        // old error and the old answer. The next row only turns syncing off, and the error comes
        // to the front.
        QTest::newRow("all three: syncing")
            << true << std::optional<QString>(QStringLiteral("Timed out"))
            << std::optional(answer(1, QStringLiteral("Done"))) << Banner::Kind::Syncing
            << "Syncing offline orders...";
        QTest::newRow("error over answer")
            << false << std::optional<QString>(QStringLiteral("Timed out"))
            << std::optional(answer(1, QStringLiteral("Done"))) << Banner::Kind::Error
            << "Timed out";
        // The optional has a value, but the string in it is empty. That counts as no error, so the
        // banner moves on to the answer and shows "3 orders synced".
        QTest::newRow("empty error is none")
            << false << std::optional<QString>(QString())
            << std::optional(answer(1, QStringLiteral("3 orders synced"))) << Banner::Kind::Success
            << "3 orders synced";
        // A success without a message falls back to a fixed text. The snack bar has a different
        // fallback for the same answer, see syncOutcome_data.
        QTest::newRow("answer without msg")
            << false << noError << std::optional(answer(1, QString())) << Banner::Kind::Success
            << "Offline orders synced successfully.";
        // With no upload, error or answer the kind is None and the text is empty.
        QTest::newRow("nothing yet") << false << noError << none << Banner::Kind::None << "";
    }
    void bannerPrecedence() {
        QFETCH(bool, syncing);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<model::OfflineSyncResponseModel>, response);
        QFETCH(Banner::Kind, kind);
        QFETCH(QString, text);
        const Banner banner = view::offline::syncBanner(syncing, error, response);
        QCOMPARE(banner.kind, kind);
        QCOMPARE(banner.text, text);
    }

    // Two conditions must hold together: something is pending and no upload is running. With 2
    // pending the result is true when idle and false while syncing; with 0 pending it is false
    // even when idle.
    void syncOrdersEnabled_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing pending") << 0 << false << false;
        QTest::newRow("pending") << 2 << false << true;
        QTest::newRow("pending while syncing") << 2 << true << false;
    }
    void syncOrdersEnabled() {
        QFETCH(int, pending);
        QFETCH(bool, syncing);
        QFETCH(bool, enabled);
        QCOMPARE(view::offline::syncOrdersEnabled(pending, syncing), enabled);
    }

    // What a press of "Sync orders" ends with.
    void syncOutcome_data() {
        QTest::addColumn<std::optional<model::OfflineSyncResponseModel>>("response");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        const std::optional<QString> noError;
        QTest::newRow("code 1 with msg")
            << std::optional(answer(1, QStringLiteral("2 orders synced"))) << noError
            << "2 orders synced" << false;
        QTest::newRow("code 1 without msg") << std::optional(answer(1, QString())) << noError
                                            << "Offline orders queued for syncing." << false;
        // A recorded error outranks the answer: code 1 with "ok" still ends as an error showing
        // "Order 7 was refused". Judging by the code alone would report success for an upload in
        // which an order was refused.
        QTest::newRow("code 1 but an error recorded")
            << std::optional(answer(1, QStringLiteral("ok")))
            << std::optional<QString>(QStringLiteral("Order 7 was refused"))
            << "Order 7 was refused" << true;
        // Without a recorded error, the answer's own message becomes the error text.
        QTest::newRow("code 2") << std::optional(answer(2, QStringLiteral("Day is closed")))
                                << noError << "Day is closed" << true;
        // An empty optional stands for an upload that brought no answer. It counts as a failure
        // with a fixed text, so the user is told something even when there is neither a message
        // nor an error.
        QTest::newRow("no answer") << std::optional<model::OfflineSyncResponseModel>() << noError
                                   << "Unable to sync offline orders." << true;
    }
    void syncOutcome() {
        QFETCH(std::optional<model::OfflineSyncResponseModel>, response);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        const view::offline::SyncOutcome outcome = view::offline::syncOutcome(response, error);
        QCOMPARE(outcome.text, text);
        QCOMPARE(outcome.isError, isError);
    }

    // A chosen range runs from its first day's midnight to the very end of its last day.
    void wholeDays_data() {
        // The rows sit on both sides of each edge of the range March 1 to March 3: midnight of the
        // 1st is in and one second earlier is out; 23:59:59 of the 3rd is in and midnight of the
        // 4th is out.
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("inside");
        QTest::newRow("first day midnight") << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << true;
        QTest::newRow("last day 18:00") << QDateTime(QDate(2026, 3, 3), QTime(18, 0)) << true;
        QTest::newRow("last day 23:59:59")
            << QDateTime(QDate(2026, 3, 3), QTime(23, 59, 59)) << true;
        QTest::newRow("next day midnight") << QDateTime(QDate(2026, 3, 4), QTime(0, 0)) << false;
        QTest::newRow("day before") << QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)) << false;
    }
    void wholeDays() {
        QFETCH(QDateTime, when);
        QFETCH(bool, inside);
        // Given in reverse, as a picker may hand them.
        const LocalDatabase::DateRange range =
            view::offline::wholeDaysRange(QDate(2026, 3, 3), QDate(2026, 3, 1));
        // Both ends are inclusive, so the end has to lie before the next midnight. An end equal to
        // March 4 00:00 would let the "next day midnight" row in.
        QCOMPARE(when >= range.start && when <= range.end, inside);
        // The label shows the earlier day first although the later one was passed first, so the
        // range was put in order when it was made. Without a range the label is the button's
        // resting text.
        QCOMPARE(view::offline::dateRangeLabel(range), QStringLiteral("Mar 1 - Mar 3"));
        QCOMPARE(view::offline::dateRangeLabel(std::nullopt), QStringLiteral("Date range"));
    }

    // Each row after the first changes a single input, which shows that any one of them is enough
    // to switch the text. Only filter all, with no range and no search, may claim that no orders
    // are saved; otherwise there may be orders that are merely filtered out.
    void emptyState_data() {
        QTest::addColumn<OfflineOrderSyncFilter>("filter");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("all, nothing set") << OfflineOrderSyncFilter::all << false << "" << false;
        QTest::newRow("pending") << OfflineOrderSyncFilter::pending << false << "" << true;
        QTest::newRow("range") << OfflineOrderSyncFilter::all << true << "" << true;
        QTest::newRow("search") << OfflineOrderSyncFilter::all << false << "ab" << true;
    }
    void emptyState() {
        QFETCH(OfflineOrderSyncFilter, filter);
        QFETCH(bool, range);
        QFETCH(QString, search);
        QFETCH(bool, narrowed);
        QCOMPARE(view::offline::emptyStateText(filter, range, search),
                 narrowed ? QStringLiteral("No offline orders match the current filters.")
                          : QStringLiteral("No offline orders saved yet."));
    }
};

// Runs the page against stored orders. Each test builds its own PagesFixture, and the expected row
// counts hold only when that fixture starts with no orders. The filter, the search and the date
// range live in the fixture's offlineOrders provider and not in the page, so they are checked
// there and outlast a deleted page.
class OfflineOrdersPageTest : public QObject {
    Q_OBJECT
private slots:
    // "Sync orders" is off with nothing pending in the loaded list, or while the filter shows
    // synced orders only; on as soon as a pending order is listed.
    void syncButtonStates() {
        PagesFixture f;
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        // The list is already loaded when show returns, so the checks that follow need no waiting.
        QVERIFY(f.offlineOrders.isInitialized());
        QVERIFY(page->showsOrdersEmptyState());
        // Nothing is stored, yet the text speaks of filters: a page opens with a filter other than
        // all, and by the rule in emptyState that already counts as narrowing.
        QCOMPARE(page->emptyLabel()->text(),
                 QStringLiteral("No offline orders match the current filters."));
        QVERIFY(!page->syncButton()->isEnabled());

        // The order is stored while the page is open and nothing asks the page to refresh. It has
        // to notice by itself, which may take some turns of the event loop, hence the waiting form
        // of the check.
        queueOrder(QStringLiteral("a1"));
        QTRY_VERIFY(page->syncButton()->isEnabled());
        QCOMPARE(page->ordersModel()->rowCount(), 1);

        // The order a1 is still pending in the database, but under this filter it is not in the
        // loaded list, and the button goes by that list. The chips exclude each other, so choosing
        // one unchecks the other.
        QTest::mouseClick(page->filterChip(OfflineOrderSyncFilter::synced), Qt::LeftButton);
        QCOMPARE(f.offlineOrders.syncFilter(), OfflineOrderSyncFilter::synced);
        QVERIFY(page->filterChip(OfflineOrderSyncFilter::synced)->isChecked());
        QVERIFY(!page->filterChip(OfflineOrderSyncFilter::pending)->isChecked());
        QVERIFY(!page->syncButton()->isEnabled());
        QVERIFY(page->showsOrdersEmptyState());
    }

    // The search narrows the tiles only: a pending order it hides is still uploaded.
    void searchHiddenOrderIsSent() {
        PagesFixture f;
        // The scripted answer names both orders as accepted, so the upload ends as a full success
        // only if the hidden order is part of it.
        f.s.backend.setReply(
            "POST", QStringLiteral("/sync_offline_request"),
            FakeReply::envelope(1, QStringLiteral("2 orders synced"), okDetails({"a1", "b2"})));
        queueWith(QStringLiteral("a1"), QStringLiteral("Aroha"));
        queueWith(QStringLiteral("b2"), QStringLiteral("Ben"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QTest::mouseClick(page->filterChip(OfflineOrderSyncFilter::all), Qt::LeftButton);
        // The blanks around the text are trimmed before it becomes the query, and the match
        // ignores case: "  aro " becomes "aro" and finds "Aroha" but not "Ben".
        QTest::keyClicks(page->searchField(), QStringLiteral("  aro "));
        QCOMPARE(f.offlineOrders.searchQuery(), QStringLiteral("aro"));
        QCOMPARE(page->ordersModel()->rowCount(), 1);
        QVERIFY(page->clearSearchButton()->isVisible());

        testsupport::await(page->handleSync());
        // Sorted first, because this test is about which orders are sent and not about their order
        // in the request.
        QStringList sent = sentLocalIds(f.s.backend);
        sent.sort();
        QCOMPARE(sent, (QStringList{"a1", "b2"}));
        QVERIFY(f.snack());
        QCOMPARE(f.snack()->text(), QStringLiteral("2 orders synced"));
        QCOMPARE(f.snack()->background().rgba(), view::pagestyle::kGreen);
        QCOMPARE(page->banner().kind, Banner::Kind::Success);
        QCOMPARE(page->bannerLabel()->text(), QStringLiteral("2 orders synced"));
    }

    // A chosen range keeps an order taken at 18:00 on its last day, and only the pending orders
    // inside it are uploaded.
    void rangeKeepsTheLastDay() {
        PagesFixture f;
        f.s.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                             FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"late"})));
        // With yesterday as the last day, the chosen range runs from two days before it up to its
        // end. The order "after" is created today at 00:00:01, one second past the range, and
        // "before" at 23:00 three days before the last day, one hour ahead of the range's start.
        const QDate last = QDate::currentDate().addDays(-1);
        queueWith(QStringLiteral("late"), QStringLiteral("Late"));
        queueWith(QStringLiteral("after"), QStringLiteral("After"));
        queueWith(QStringLiteral("before"), QStringLiteral("Before"));
        setCreatedAt(QStringLiteral("late"), QDateTime(last, QTime(18, 0)));
        setCreatedAt(QStringLiteral("after"), QDateTime(last.addDays(1), QTime(0, 0, 1)));
        setCreatedAt(QStringLiteral("before"), QDateTime(last.addDays(-3), QTime(23, 0)));
        // The page is opened after the creation times have been moved, so its first load already
        // reads the new times. Without a range all three orders are listed.
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QCOMPARE(page->ordersModel()->rowCount(), 3);

        // Through the chooser, as a person picks the two days.
        QTest::mouseClick(page->dateRangeButton(), Qt::LeftButton);
        // The chooser opens without blocking the click that opened it, so the test can look it up
        // in the window and work its calendars.
        auto* chooser = f.window.findChild<view::DateRangeDialog*>();
        QVERIFY(chooser);
        chooser->fromCalendar()->setSelectedDate(last.addDays(-2));
        chooser->toCalendar()->setSelectedDate(last);
        QTest::mouseClick(chooser->saveButton(), Qt::LeftButton);

        QCOMPARE(page->ordersModel()->rowCount(), 1);
        QCOMPARE(page->ordersModel()->orderAt(0).localOrderId, QStringLiteral("late"));
        QVERIFY(page->clearDateButton()->isVisible());
        // The label formats days in English whatever the system language is, so the expected text
        // is built with an English locale. Only the end is compared, since the label begins with
        // the first day.
        QVERIFY(page->dateRangeButton()->text().endsWith(
            QLocale(QLocale::English).toString(last, QStringLiteral("MMM d"))));
        testsupport::await(page->handleSync());
        // The range limits the upload, unlike the search: "after" and "before" are pending as well
        // but stay behind.
        QCOMPARE(sentLocalIds(f.s.backend), QStringList{QStringLiteral("late")});

        QTest::mouseClick(page->clearDateButton(), Qt::LeftButton);
        QVERIFY(!f.offlineOrders.dateRange().has_value());
        QCOMPARE(page->dateRangeButton()->text().endsWith(QStringLiteral("Date range")), true);
    }

    // Only unreadable payloads pending: nothing is sent and the page says so, not as an error.
    void onlyUnreadablePayloads() {
        PagesFixture f;
        // The payload remains valid JSON, but items is a string where a list belongs, so the order
        // can be stored and listed but not turned into an upload.
        Json broken = orderPayload(QStringLiteral("bad"));
        broken["items"] = "not a list";
        queueOrder(QStringLiteral("bad"), broken);
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        // The button counts pending rows without judging their payloads, so it is on here. The bad
        // payload only comes to light once the upload is being put together.
        QVERIFY(page->syncButton()->isEnabled());
        testsupport::await(page->handleSync());
        QVERIFY(f.snack());
        QCOMPARE(f.snack()->text(), QStringLiteral("There are no pending offline orders to sync."));
        QCOMPARE(f.snack()->background().rgba(), view::pagestyle::kGreen);
        QVERIFY(f.s.backend.requestsTo(QStringLiteral("/sync_offline_request")).isEmpty());
    }

    // A refused upload is told twice: a red snack bar and the red banner that stays, both with
    // the back end's reason and the steps that settle the order.
    void refusedUpload() {
        PagesFixture f;
        // The request itself succeeds and the refusal is in the envelope: code 2 with a reason.
        // The checks below expect that reason inside a longer text, so they use contains and not
        // equality.
        f.s.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                             FakeReply::envelope(2, QStringLiteral("The day is closed")));
        queueOrder(QStringLiteral("a1"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        testsupport::await(page->handleSync());
        QVERIFY(f.snack());
        QCOMPARE(f.snack()->background().rgba(), view::pagestyle::kRed);
        QCOMPARE(page->banner().kind, Banner::Kind::Error);
        QCOMPARE(page->bannerLabel()->text(), f.snack()->text());
        QVERIFY(page->bannerLabel()->isVisible());
        QVERIFY(f.snack()->text().contains(QStringLiteral("The day is closed")));
        QVERIFY(f.snack()->text().contains(QStringLiteral("Send again")));
        // The refused order remains pending, so the button must come back on for another try.
        QVERIFY(page->syncButton()->isEnabled());
    }

    // While the upload runs the button is off, and a second press sends nothing more.
    void syncRunsOnce() {
        PagesFixture f;
        // The delayed answer keeps the first upload open long enough for the checks and the second
        // press to fall inside it. With an immediate answer the upload could be over before
        // isSyncing is seen as true.
        f.s.backend.setReply("POST", QStringLiteral("/sync_offline_request"),
                             FakeReply::envelope(1, QStringLiteral("ok"), okDetails({"a1"}))
                                 .delayed(std::chrono::milliseconds(300)));
        queueOrder(QStringLiteral("a1"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        // The task is kept and not awaited, so the upload is under way while the test goes on. The
        // wait on the next line runs the event loop until the service reports it.
        QCoro::Task<void> first = page->handleSync();
        QTRY_VERIFY(f.s.sync.isSyncing());
        QVERIFY(!page->syncButton()->isEnabled());
        QCOMPARE(page->banner().kind, Banner::Kind::Syncing);
        // The second call has to finish without a request of its own. The first task is awaited
        // after it, so that no upload is still running when the page and the fixture are torn
        // down.
        testsupport::await(page->handleSync());
        testsupport::await(std::move(first));
        QCOMPARE(f.s.backend.requestsTo(QStringLiteral("/sync_offline_request")).size(), 1);
    }

    // A tile's title and customer, and where a tap leads at each width.
    void tilesAndDetails_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mobile");
        QTest::newRow("desktop") << 1280 << false;
        QTest::newRow("phone") << 412 << true;
    }
    void tilesAndDetails() {
        QFETCH(int, width);
        QFETCH(bool, mobile);
        PagesFixture f(width);
        // Customer and order number are both empty. The title then falls back to the local id with
        // a prefix, "n1" giving "local_n1", and the customer to a fixed text.
        queueWith(QStringLiteral("n1"), QString(), QString());
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QCOMPARE(page->ordersModel()->rowCount(), 1);
        const QModelIndex tile = page->ordersModel()->index(0);
        QCOMPARE(tile.data(view::OfflineOrdersListModel::TitleRole).toString(),
                 QStringLiteral("local_n1"));
        QCOMPARE(tile.data(view::OfflineOrdersListModel::CustomerRole).toString(),
                 QStringLiteral("No customer"));
        QCOMPARE(tile.data(view::OfflineOrdersListModel::StatusRole).toString(),
                 QStringLiteral("Queued"));
        // A list view receives its mouse events on the viewport, and visualRect gives coordinates
        // in that same viewport, so the centre of the tile can be used as it is.
        QTest::mouseClick(page->ordersList()->viewport(), Qt::LeftButton, {},
                          page->ordersList()->visualRect(tile).center());
        // The tap pushes exactly one page. Both widths push an OfflineOrderDetailsPage, but only
        // the phone width gets the mobile subclass, so the second cast must succeed exactly when
        // mobile is true.
        QCOMPARE(f.pushed.size(), 1);
        auto* details = qobject_cast<view::OfflineOrderDetailsPage*>(f.pushed.first());
        QVERIFY(details);
        QCOMPARE(details->isMobile(), mobile);
        QCOMPARE(qobject_cast<view::OfflineOrderDetailsPageMobile*>(details) != nullptr, mobile);
    }

    // Two split payments left unfinished: the badge counts them; without a split screen to resume
    // on, "Continue" stays greyed.
    void splitPayments() {
        PagesFixture f;
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QVERIFY(page->splitBadge()->isHidden());
        QCOMPARE(page->splitEmptyLabel()->text(), QStringLiteral("No incomplete split payments."));
        // Each cart gets a session of 60.00 split three ways with a single payment of 20.00, so
        // 40.00 is still open and the session counts as incomplete.
        for (const char* cart : {"901", "902"}) {
            const model::CartHeaderSnapshot header = LocalDatabase::ensureSplitSessionHeader(
                QString::fromLatin1(cart), QStringLiteral("$"), QStringLiteral("4"), 60.0);
            LocalDatabase::saveSplitPaymentToCart(header.localCartId,
                                                  Json{{"person_id", 1},
                                                       {"person_name", "Guest 1"},
                                                       {"amount", 20.0},
                                                       {"payment_type", "cash"},
                                                       {"paid_at", "2026-03-02T12:00:00"}},
                                                  QStringLiteral("$"), QStringLiteral("equal"), 3,
                                                  QStringLiteral("4"), 60.0);
        }
        // The sessions were saved after the page had opened, so a full refresh is needed before
        // the tiles and the badge are checked.
        testsupport::await(page->refreshAll());
        QCOMPARE(page->splitCarts().size(), 2);
        QVERIFY(!page->splitBadge()->isHidden());
        QCOMPARE(page->splitBadge()->text(), QStringLiteral("2"));
        QCOMPARE(page->continueButtons().size(), 2);
        for (QPushButton* button : page->continueButtons())
            QVERIFY(!button->isEnabled());
        // Index 1 is the tab with the split payments; it is brought to the front so that the
        // picture shows the tiles.
        page->tabBar()->setCurrentIndex(1);
        savePicture(f.window, QStringLiteral("offline-orders-split.png"));
    }

    // The split tiles read the session; "Continue" resumes one split at a time and the list is
    // read again once the split screen has closed.
    void continueSplit() {
        PagesFixture f;
        view::DrawerPagesDeps deps = f.deps();
        QStringList resumed;
        // Stands in for the split screen: as long as this timer has not fired, the screen counts
        // as open. It is started only near the end of the test, which leaves time to press the
        // button again meanwhile.
        QTimer screenClosed;
        screenClosed.setSingleShot(true);
        // Each call is recorded, so a split resumed twice would show up as a second entry. The
        // page waits for the returned task, which ends when the timer fires.
        deps.continueSplit = [&resumed, &screenClosed](QWidget*, model::CartHeaderSnapshot h) {
            resumed << h.localCartId;
            return untilTimeout(&screenClosed);
        };
        const model::CartHeaderSnapshot header = LocalDatabase::ensureSplitSessionHeader(
            QStringLiteral("903"), QStringLiteral("$"), QStringLiteral("4"), 30.0);
        LocalDatabase::saveSplitPaymentToCart(header.localCartId,
                                              Json{{"person_id", 1},
                                                   {"person_name", "Person 1"},
                                                   {"amount", 10.0},
                                                   {"payment_type", "cash"},
                                                   {"paid_at", "2026-03-02T12:00:00"}},
                                              QStringLiteral("$"), QStringLiteral("equal"), 3,
                                              QStringLiteral("4"), 30.0);
        auto* page = f.show(new view::OfflineOrdersPage(deps));
        testsupport::await(page->refreshAll());
        page->tabBar()->setCurrentIndex(1);
        QCOMPARE(page->continueButtons().size(), 1);
        // Only one session is stored, so the first label with this object name belongs to its
        // tile. With one payment of 10.00 out of 30.00 and three shares, the subtitle reads "1 of
        // 3 splits paid" and "$10.00 / $30.00".
        QLabel* subtitle = page->findChild<QLabel*>(QStringLiteral("splitTileSubtitle"));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->text(),
                 QStringLiteral("1 of 3 splits paid \u00b7 $10.00 / $30.00 \u00b7 mode: equal"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("splitTileTitle"))->text(),
                 QStringLiteral("Table 4 \u2014 split in progress"));
        QPushButton* button = page->continueButtons().first();
        QVERIFY(button->isEnabled());
        // The second click comes before the event loop has run again, so the page has to turn it
        // away by itself and cannot rely on a later update of the tiles.
        button->click();
        button->click();
        // The buttons are fetched anew for each check and not kept from before, since a reload may
        // replace the tiles and the list may be empty for a moment. QTRY_VERIFY repeats the whole
        // condition until it holds.
        QTRY_VERIFY(!page->continueButtons().isEmpty() &&
                    !page->continueButtons().first()->isEnabled());
        // A disabled button ignores click(), so this third press must not add an entry either.
        page->continueButtons().first()->click();
        QCOMPARE(resumed, QStringList{header.localCartId});
        screenClosed.start(0);
        QTRY_VERIFY(!page->continueButtons().isEmpty() &&
                    page->continueButtons().first()->isEnabled());
        QCOMPARE(resumed.size(), 1);
    }

    // The search text belongs to the list state: a reopened page starts with an empty field,
    // the list still narrowed and the clear icon shown; the icon resets the search.
    void reopenAfterSearch() {
        PagesFixture f;
        queueWith(QStringLiteral("a1"), QStringLiteral("Aroha"));
        queueWith(QStringLiteral("b2"), QStringLiteral("Ben"));
        auto* first = f.show(new view::OfflineOrdersPage(f.deps()));
        QTest::keyClicks(first->searchField(), QStringLiteral("ben"));
        // The first page is gone before the second is built, so the search can only have survived
        // in the provider they share. Of the two orders, the query "ben" leaves just the one for
        // Ben.
        delete first;
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QVERIFY(page->searchField()->text().isEmpty());
        QCOMPARE(page->ordersModel()->rowCount(), 1);
        QVERIFY(page->clearSearchButton()->isVisible());
        // The field is already empty, so clearing has to reset the provider's query as well;
        // emptying the field alone would change nothing and the list would stay narrowed.
        QTest::mouseClick(page->clearSearchButton(), Qt::LeftButton);
        QCOMPARE(f.offlineOrders.searchQuery(), QString());
        QCOMPARE(page->ordersModel()->rowCount(), 2);
        QVERIFY(!page->clearSearchButton()->isVisible());
    }

    // After a full refresh the tab lists what a page opened afresh lists, whatever changed in
    // the stored rows since the last one.
    void refreshListsWhatAFreshPageLists_data() {
        QTest::addColumn<QString>("change"); // SQL run quietly; empty: nothing changed
        QTest::newRow("nothing changed") << QString();
        // Changes a value inside the payload only and leaves the other columns alone, so a refresh
        // that compared just those columns would miss it.
        QTest::newRow("a total in the payload")
            << "UPDATE orders SET order_data_json = json_set(order_data_json, '$.grand_total', "
               "'99.90') WHERE local_order_id = 'b2'";
        QTest::newRow("a status") << "UPDATE orders SET status = 'pending' WHERE local_order_id "
                                     "= 'a1'";
        QTest::newRow("a customer") << "UPDATE orders SET customer = 'Mere' WHERE local_order_id "
                                       "= 'c3'";
        // The page's starting filter does not list synced orders, so this row has to leave the
        // list and not merely change its status.
        QTest::newRow("synced, so no longer pending")
            << "UPDATE orders SET synced = 1, status = 'synced' WHERE local_order_id = 'b2'";
        QTest::newRow("an order gone") << "DELETE FROM orders WHERE local_order_id = 'a1'";
        // The list puts the newest order first. Moving c3 back by 3600 seconds places it behind
        // the other two, which were stored moments apart.
        QTest::newRow("created earlier, so listed later")
            << "UPDATE orders SET created_at = created_at - 3600 WHERE local_order_id = 'c3'";
        QTest::newRow("listed later and renamed")
            << "UPDATE orders SET created_at = created_at - 3600, customer = 'Mere' WHERE "
               "local_order_id = 'c3'";
        QTest::newRow("an upload tried") << "UPDATE orders SET sync_attempted_at = 1700000000 "
                                            "WHERE local_order_id = 'b2'";
        // Copies b2 under new ids and 60 seconds later, so the new order d4 belongs ahead of b2.
        QTest::newRow("an order added")
            << "INSERT INTO orders (order_id, local_order_id, order_number, order_type, customer, "
               "status, order_data_json, created_at, updated_at) SELECT 'd4', 'd4', 'd4', "
               "order_type, 'Dan', status, order_data_json, created_at + 60, updated_at FROM "
               "orders WHERE local_order_id = 'b2'";
        // Afterwards a1 is an hour ahead and c3 an hour behind, with b2 between them, so two rows
        // move in opposite directions during the same refresh.
        QTest::newRow("the newest and the oldest swap places")
            << "UPDATE orders SET created_at = CASE local_order_id WHEN 'a1' THEN created_at + "
               "3600 ELSE created_at - 3600 END WHERE local_order_id IN ('a1', 'c3')";
    }
    void refreshListsWhatAFreshPageLists() {
        QFETCH(QString, change);
        PagesFixture f;
        queueWith(QStringLiteral("a1"), QStringLiteral("Aroha"));
        queueWith(QStringLiteral("b2"), QStringLiteral("Ben"));
        queueWith(QStringLiteral("c3"), QStringLiteral("Cara"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        // Takes the starting point from a full refresh, so that the second refresh has an earlier
        // list to update and the two results can be compared.
        testsupport::await(page->refreshAll());
        const QStringList before = listedRows(*page->ordersModel());
        QCOMPARE(before.size(), 3);
        if (!change.isEmpty())
            changeQuietly(change.toUtf8().constData());
        testsupport::await(page->refreshAll());
        const QStringList refreshed = listedRows(*page->ordersModel());

        // A provider of its own gives the second page no earlier rows to build on: it loads
        // everything from the table and so serves as the reference for the refreshed list.
        OfflineOrdersProvider freshList;
        view::DrawerPagesDeps deps = f.deps();
        deps.offlineOrders = &freshList;
        auto* fresh = f.show(new view::OfflineOrdersPage(deps));
        testsupport::await(fresh->refreshAll());
        QCOMPARE(refreshed, listedRows(*fresh->ordersModel()));
        // Guards the comparison above: each SQL change must really alter the listed rows, and the
        // row without a change must leave them equal. Otherwise two lists that both missed the
        // change would pass.
        QCOMPARE(refreshed == before, change.isEmpty());
    }

    // Every full refresh shows the spinner until the list is loaded again; the timer runs every
    // 20 s while the page is open.
    void refreshShowsSpinner() {
        PagesFixture f;
        queueOrder(QStringLiteral("a1"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        QCOMPARE(page->refreshTimer()->interval(), 20000);
        QVERIFY(page->refreshTimer()->isActive());
        // The spinner's state is noted at each changed signal. The connection is made after the
        // page has loaded, so only the refresh below is recorded: true when loading starts, false
        // when the rows are in. An extra signal would lengthen the list and fail the check.
        QList<bool> spinner;
        QObject::connect(&f.offlineOrders, &OfflineOrdersProvider::changed, page,
                         [&] { spinner.append(page->showsOrdersSpinner()); });
        testsupport::await(page->refreshAll());
        QCOMPARE(spinner, (QList<bool>{true, false}));
        QCOMPARE(page->ordersModel()->rowCount(), 1);
    }

    // The page at desktop and phone widths: a synced order, one whose upload failed, one never
    // tried.
    void pictures_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 412;
    }
    void pictures() {
        QFETCH(int, width);
        PagesFixture f(width);
        queueWith(QStringLiteral("9c1e2f40"), QStringLiteral("Aroha Ngata"));
        queueWith(QStringLiteral("9c1e2f41"), QStringLiteral("Walk-in"));
        // Turns the first of the two queued orders into a synced one, with a server id and an
        // order number, so the picture shows both states side by side.
        LocalDatabase::markOrderSynced(QStringLiteral("9c1e2f40"), QStringLiteral("S-1042"),
                                       orderPayload(QStringLiteral("9c1e2f40")),
                                       QStringLiteral("1042"));
        auto* page = f.show(new view::OfflineOrdersPage(f.deps()));
        // Filter all is needed to have the synced and the pending order in one list.
        QTest::mouseClick(page->filterChip(OfflineOrderSyncFilter::all), Qt::LeftButton);
        QCOMPARE(page->ordersModel()->rowCount(), 2);
        // The width is part of the file name, so the desktop and phone runs write separate
        // pictures, such as offline-orders-412.png.
        savePicture(f.window, QStringLiteral("offline-orders-%1.png").arg(width));
    }
};

// Both classes use Q_OBJECT inside a .cpp, so the generated moc file has to be included here,
// after their definitions.
POS_TEST_CLASS(OfflineOrdersRulesTest)
POS_TEST_CLASS(OfflineOrdersPageTest)
#include "tst_offline_orders_page.moc"
