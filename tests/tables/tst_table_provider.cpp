// The dining tables against the fake back end over HTTPS: what each endpoint is sent, how each
// kind of answer lands in the lists, the joint list, adding, deleting and moving, and the cart's
// take-over of a table.
#include "cart_fixture.h"
#include "cart_replies.h"
#include "table_replies.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using carttest::await;
using carttest::CartFixture;
using namespace carttest::replies;
using model::TableDetailsModel;
using tabletest::tableJson;
using tabletest::tablesReply;


namespace {

// Free: Table 1, 2 and 3; occupied: Table 3.
FakeReply freeTables() {
    // Table 3 is listed here and in occupiedTables() as well, which gives the tests an id that
    // sits in both lists.
    return tablesReply(
        {tableJson("1", "Table 1"), tableJson("2", "Table 2"), tableJson("3", "Table 3")});
}
FakeReply occupiedTables() {
    return tablesReply({tableJson("3", "Table 3")});
}

// The placeholder row has an empty id, so a list that starts with it gives "" as its first entry,
// and a list without it can be told apart.
QStringList ids(const QList<TableDetailsModel>& tables) {
    QStringList out;
    for (const TableDetailsModel& t : tables)
        out << t.id;
    return out;
}

// Both lists loaded: free [placeholder, 1, 2, 3], occupied [placeholder, 3].
void loadTables(CartFixture& f) {
    // Queued replies are used up by this load. A test then sets its own reply for the path it
    // examines.
    f.backend.enqueueReply("POST", "/AvailableTables", freeTables());
    f.backend.enqueueReply("POST", "/ActiveTables", occupiedTables());
    // Has to come before the load. Qt Test also fails a test whose announced message never
    // arrives, so this line checks that Table 3 being in both lists is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("BOTH active and inactive"));
    await(f.tables().getTables());
    // Occupied tables come first, then the free ones not already listed: 3 from the occupied list,
    // then 1 and 2, with the free copy of 3 left out.
    QCOMPARE(ids(f.tables().jointTables()), QStringList({"3", "1", "2"}));
    // Forgets the two list requests and anything shown or played, so that later checks on
    // requests, messages and sounds see just what the test itself causes.
    f.backend.clearRequests();
    f.feedback.messages.clear();
    f.feedback.sounds.clear();
}

// A line in the cart on screen, as a server cart load leaves it.
void cartWithALine(CartFixture& f) {
    model::OnlineCartItem line;
    line.itemId = QStringLiteral("5");
    // Puts the line straight into the provider's list, without a request or a stored cart, so the
    // backend's record stays empty. Tests that need a stored cart use storeCart and
    // loadCartLocally instead.
    OrderProviderTestAccess::onlineLines(f.order()).append(line);
}

QStringList apiPaths(const testsupport::FakeBackend& backend) {
    QStringList paths;
    for (const auto& request : backend.requests())
        paths << request.apiPath;
    return paths;
}

QStringList names(const QList<TableDetailsModel>& tables) {
    QStringList out;
    for (const TableDetailsModel& t : tables)
        out << t.name;
    return out;
}

// Without a name the row is called after its id, "T3" for id 3; a name is given where two rows
// with one id must be told apart.
TableDetailsModel row(const QString& id, const QString& name = {}) {
    return table(id, name.isEmpty() ? QStringLiteral("T") + id : name);
}

} // namespace

// The provider tests build a new CartFixture in each test, and those that call loadTables start
// from its lists. Tests that need other lists, such as names shared by two tables, set their own
// replies instead. jointRebuild needs no fixture, as it calls the list-building function directly.
class TableProviderTest : public QObject {
    Q_OBJECT
private slots:
    // What each endpoint is sent, in order.
    void queryKeys_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        // Both list loads send the same keys. They carry lang but no pos_user_id, whereas the
        // three changes carry pos_user_id but no lang.
        const QStringList load{"pos_keys", "merchant_id",     "device_id",   "device_uiid",
                               "lang",     "device_platform", "code_version"};
        QTest::newRow("free tables") << "/AvailableTables" << load;
        QTest::newRow("occupied tables") << "/ActiveTables" << load;
        QTest::newRow("add") << "/saveTable" << QStringList{"pos_keys",        "merchant_id",
                                                            "pos_user_id",     "name",
                                                            "device_id",       "device_uiid",
                                                            "device_platform", "code_version"};
        QTest::newRow("delete") << "/deleteTable" << QStringList{"pos_keys",        "merchant_id",
                                                                 "pos_user_id",     "id",
                                                                 "device_id",       "device_uiid",
                                                                 "device_platform", "code_version"};
        // The move differs from add and delete in one more way: it sends no device_platform. The
        // expected list is compared in order, so adding or reordering a parameter in the provider
        // shows up here.
        QTest::newRow("move") << "/UpdateTable"
                              << QStringList{"pos_keys",     "merchant_id",      "pos_user_id",
                                             "table_number", "old_table_number", "device_id",
                                             "device_uiid",  "code_version"};
    }
    void queryKeys() {
        QFETCH(QString, path);
        CartFixture f;
        loadTables(f);
        TableProvider& t = f.tables();
        // Code 2 makes a change end as refused, so no list reload follows it and the tested path
        // is the only request recorded. With code 1, adding would go on to load both lists.
        f.backend.setReply("POST", path, FakeReply::envelope(2, "no"));
        if (path == "/saveTable") {
            // The blanks around the name are typed on purpose: the request must carry "Patio 1".
            t.setTableController(QStringLiteral("  Patio 1 "));
            await(t.addTable());
        } else if (path == "/deleteTable") {
            await(t.deleteTable(QStringLiteral("2")));
        } else if (path == "/UpdateTable") {
            // A move needs two choices: the table opened on the orders page, sent as
            // old_table_number (3), and the target, sent as table_number (1).
            t.setTableForActiveOrdersPageById(QStringLiteral("3"));
            t.setTableForChangingTheTableById(QStringLiteral("1"));
            await(t.updateTable());
        } else if (path == "/AvailableTables") {
            await(t.getInactiveTables(false, true));
        } else {
            await(t.getActiveTables(true));
        }
        QCOMPARE(apiPaths(f.backend), QStringList{path});
        const auto request = f.backend.lastRequest();
        QTEST(request.queryKeys(), "keys");
        QCOMPARE(request.queryValue("pos_keys"), QStringLiteral("PK-cart"));
        if (path == "/saveTable")
            QCOMPARE(request.queryValue("name"), QStringLiteral("Patio 1"));
        if (path == "/deleteTable")
            QCOMPARE(request.queryValue("id"), QStringLiteral("2"));
        if (path == "/UpdateTable") {
            QCOMPARE(request.queryValue("table_number"), QStringLiteral("1"));
            QCOMPARE(request.queryValue("old_table_number"), QStringLiteral("3"));
        }
    }

    // Each kind of answer to a list load: what the lists keep, what the person is told.
    void loadReplies_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("listAfter"); // ids of the loaded list afterwards
        QTest::addColumn<QString>("message");       // "" : none
        // Whether the table chosen for the cart (Table 2) is dropped: by a free list that may
        // replace it, and by "no occupied tables" too.
        QTest::addColumn<bool>("choiceDropped");
        // A line in the cart on screen (a cashier's): the free list keeps the choice then, "no
        // occupied tables" still drops it.
        QTest::addColumn<bool>("cartHasLines");
        const QStringList keptFree{"", "1", "2", "3"};
        const QStringList keptOccupied{"", "3"};
        // The first table is complete and the second has no name. The expected list is the old
        // one, so one bad entry rejects the whole answer and Table 8 is not taken in either.
        const FakeReply badTable =
            tablesReply({tableJson("8", "Table 8"),
                         {{"id", "9"}, {"m_id", "9"}, {"m_user_id", "3"}, {"date_created", "x"}}});
        FakeJson numericId = tableJson("7", "Table 7");
        numericId["id"] = 7;
        // Builds every row twice, once per list. The kept ids and the failure text depend on the
        // list, and so do some of the choiceDropped values.
        for (const bool free : {true, false}) {
            const QString path = free ? "/AvailableTables" : "/ActiveTables";
            const QStringList kept = free ? keptFree : keptOccupied;
            const QString failed =
                free ? TableProvider::kInactiveFailed : TableProvider::kActiveFailed;
            const auto name = [&](const char* what) {
                return QString(path + ": " + what).toUtf8();
            };
            // The loaded list is the placeholder followed by the answer's tables. The cart's
            // choice comes from the free list, so new occupied tables leave Table 2 chosen.
            QTest::newRow(name("code 1"))
                << path << tablesReply({tableJson("8", "Table 8")}) << false << false
                << QStringList{"", "8"} << QString() << free << false;
            // The two lists part ways here. The free list stays ["", 1, 2, 3] with Table 2 still
            // chosen; the occupied list is emptied and the choice is dropped.
            QTest::newRow(name("code 2, cart with lines"))
                << path << FakeReply::envelope(2, "none") << false << false
                << (free ? kept : QStringList{}) << QString() << !free << true;
            QTest::newRow(name("code 1, cart with lines"))
                << path << tablesReply({tableJson("8", "Table 8")}) << false << false
                << QStringList{"", "8"} << QString() << free << true;
            // "None" empties the list completely: the placeholder goes too, so the result is []
            // and not [""].
            QTest::newRow(name("code 2")) << path << FakeReply::envelope(2, "none") << false
                                          << false << QStringList{} << QString() << true << false;
            QTest::newRow(name("other code: logged only"))
                << path << FakeReply::envelope(5, "odd") << false << false << kept << QString()
                << false << false;
            FakeReply status = tablesReply({tableJson("8", "Table 8")});
            status.status = 500;
            // The body is a valid code 1 answer, so only the status can cause the refusal. This
            // failure is told even though the load was asked to be silent, unlike the unreadable
            // answer below.
            QTest::newRow(name("status 500, silent: still told"))
                << path << status << true << false << kept << failed << false << false;
            // The load is not silent here, yet a dropped connection gives no message and no
            // failure sound.
            QTest::newRow(name("network error: logged only"))
                << path << FakeReply::dropped() << false << false << kept << QString() << false << false;
            QTest::newRow(name("not json: told")) << path << FakeReply::raw("<html>", "text/html")
                                                  << false << false << kept << failed << false << false;
            QTest::newRow(name("not json, silent")) << path << FakeReply::raw("<html>", "text/html")
                                                    << true << false << kept << QString() << false << false;
            // A code sent as the text "1" is not converted to a number. The answer counts as
            // unreadable and the old list stays, instead of being replaced by an empty one.
            QTest::newRow(name("code as text"))
                << path << FakeReply::json({{"code", "1"}, {"details", {{"tables", {}}}}}) << false
                << false << kept << failed << false << false;
            QTest::newRow(name("a table without name"))
                << path << badTable << false << false << kept << failed << false << false;
            QTest::newRow(name("an id as a number"))
                << path << tablesReply({numericId}) << false << false << kept << failed << false << false;
            // The reply prepared here is a good one, so the kept list and the count of 0 requests
            // show that the load stopped before sending.
            QTest::newRow(name("offline: refused, nothing sent"))
                << path << freeTables() << false << true << kept << TableProvider::kTablesNeedOnline
                << false << false;
            QTest::newRow(name("offline, silent"))
                << path << freeTables() << true << true << kept << QString() << false << false;
        }
    }
    void loadReplies() {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(bool, silent);
        QFETCH(bool, offline);
        QFETCH(bool, cartHasLines);
        CartFixture f;
        loadTables(f);
        if (cartHasLines)
            cartWithALine(f);
        f.backend.setReply("POST", path, reply);
        // Switched on only after loadTables, because a list load is refused while offline and
        // there would be no lists to keep.
        f.offlineMode = offline;
        TableProvider& t = f.tables();
        // Chooses Table 2 by name from the free list just loaded. This is the choice that the
        // answer below may drop or keep.
        t.setTable(QStringLiteral("Table 2"));
        const bool free = path == "/AvailableTables";
        if (free)
            await(t.getInactiveTables(false, !silent));
        else
            await(t.getActiveTables(!silent));
        // Offline no request may go out; otherwise exactly one, so a failed load is not tried
        // again.
        QCOMPARE(f.backend.requestsTo(path).size(), offline ? 0 : 1);
        QTEST(ids(free ? t.inactiveCartTables() : t.activeCartTables()), "listAfter");
        // Both flags must be down whatever the outcome. A flag left up after a failure would leave
        // the list looking busy.
        QVERIFY(!t.isLoadingInactiveTables() && !t.isLoadingActiveTables());
        QTEST(f.feedback.lastMessage(), "message");
        QFETCH(QString, message);
        // The failure sound goes with the message: a row that expects no message also expects no
        // sound.
        QCOMPARE(f.feedback.sounds.contains(feedback::Sound::Failure), !message.isEmpty());
        QFETCH(bool, choiceDropped);
        // Name and id are checked together, since a dropped choice must reset both: the name to
        // the "select a table" text and the id to an empty one.
        QCOMPARE(t.selectedInactiveTableName(),
                 choiceDropped ? TableProvider::kSelectATable : QStringLiteral("Table 2"));
        QCOMPARE(t.selectedInactiveTable().id, choiceDropped ? QString("") : QString("2"));
    }

    // Whether a free-table answer may replace the list and the cart's choice.
    void freeListReplacement_data() {
        QTest::addColumn<bool>("cartHasLines");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("isPrinting");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("replaced");
        // Runs through all 16 combinations, so a change to the rule cannot slip through in a case
        // nobody listed.
        for (const bool lines : {false, true})
            for (const QString type : {"cashier", "waiter"})
                for (const bool printing : {false, true})
                    for (const int code : {1, 2}) {
                        // An empty cart or a printing load lets either answer in. With lines and
                        // no printing, code 1 is accepted for a cashier but not for a waiter, and
                        // code 2 for neither. A cashier with lines therefore gets the new list
                        // ["", 8] on code 1 but keeps ["", 1, 2, 3] on code 2.
                        const bool replaced = code == 1 ? (!lines || type == "cashier" || printing)
                                                        : (!lines || printing);
                        QTest::addRow("%s, %s%s, code %d", lines ? "lines" : "empty cart",
                                      qPrintable(type), printing ? ", printing" : "", code)
                            << lines << type << printing << code << replaced;
                    }
    }
    void freeListReplacement() {
        QFETCH(bool, cartHasLines);
        QFETCH(QString, userType);
        QFETCH(bool, isPrinting);
        QFETCH(int, code);
        QFETCH(bool, replaced);
        CartFixture f(userType);
        loadTables(f);
        TableProvider& t = f.tables();
        // Chosen before the cart gets its line, so each row starts with Table 2 selected and an
        // unreplaced list has a choice to keep.
        t.setTable(QStringLiteral("Table 2"));
        if (cartHasLines)
            cartWithALine(f);
        f.backend.setReply("POST", "/AvailableTables",
                           code == 1 ? tablesReply({tableJson("8", "Table 8")})
                                     : FakeReply::envelope(2, "none"));
        await(t.getInactiveTables(isPrinting, true));
        // Three outcomes: the old list when the answer may not replace it, the placeholder plus
        // Table 8 for code 1, and an entirely empty list for code 2.
        const QStringList expected = !replaced ? QStringList{"", "1", "2", "3"}
                                               : (code == 1 ? QStringList{"", "8"} : QStringList{});
        QCOMPARE(ids(t.inactiveCartTables()), expected);
        // The choice follows the list: it is dropped exactly when the list is replaced, and a kept
        // list keeps Table 2 as well.
        QCOMPARE(t.selectedInactiveTableName(),
                 replaced ? TableProvider::kSelectATable : QStringLiteral("Table 2"));
        QCOMPARE(t.selectedInactiveTable().id, replaced ? QString("") : QString("2"));
    }

    // The grids' joint list from both lists.
    void jointRebuild_data() {
        QTest::addColumn<QList<TableDetailsModel>>("active");
        QTest::addColumn<QList<TableDetailsModel>>("inactive");
        QTest::addColumn<QStringList>("joint");
        QTest::addColumn<QStringList>("occupied"); // ids indexed as occupied
        QTest::addColumn<QStringList>("inBoth");
        const TableDetailsModel ph = TableDetailsModel::selectATable();
        QTest::newRow("empty") << QList<TableDetailsModel>{} << QList<TableDetailsModel>{}
                               << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("placeholders dropped")
            << QList{ph, row("3")} << QList{ph, row("1"), row("2")} << QStringList{"3", "1", "2"}
            << QStringList{"3"} << QStringList{};
        // The two rows share id 3 but have different names, so the test can tell which one
        // survives. It has to be the occupied one.
        QTest::newRow("id in both lists: once, occupied")
            << QList{ph, row("3", "Busy 3")} << QList{ph, row("1"), row("3", "Free 3")}
            << QStringList{"3", "1"} << QStringList{"3"} << QStringList{"3"};
        // A repeated id inside one list is dropped without being reported; inBoth is only for ids
        // found in both lists.
        QTest::newRow("duplicates within a list: the first wins")
            << QList<TableDetailsModel>{} << QList{row("1", "A"), row("1", "B"), row("2")}
            << QStringList{"1", "2"} << QStringList{} << QStringList{};
        // The joint list follows the occupied order, 4 then 5. inBoth follows the free list, 5
        // then 4, and the second 5 there is not reported again.
        QTest::newRow("several in both, reported once each")
            << QList{row("4"), row("5")} << QList{row("5"), row("4"), row("5")}
            << QStringList{"4", "5"} << QStringList{"4", "5"} << QStringList{"5", "4"};
    }
    void jointRebuild() {
        QFETCH(QList<TableDetailsModel>, active);
        QFETCH(QList<TableDetailsModel>, inactive);
        QFETCH(QStringList, joint);
        QFETCH(QStringList, occupied);
        const tables::JointTables out = tables::rebuildJointTables(active, inactive);
        QCOMPARE(ids(out.joint), joint);
        QStringList indexed = out.byId.keys();
        // The index gives its keys in ascending order while the joint list keeps display order, so
        // a sorted copy is compared. This also proves that no joint table is missing from the
        // index and that it holds no others.
        QStringList sortedJoint = joint;
        sortedJoint.sort();
        QCOMPARE(indexed, sortedJoint);
        QStringList occupiedIds;
        // Each index entry pairs an occupied flag with the table's row. The flags are collected
        // here in key order, which is why the expected ids are sorted before they are compared.
        for (auto it = out.byId.cbegin(); it != out.byId.cend(); ++it) {
            if (it->first)
                occupiedIds << it.key();
            // The index holds the row the joint list shows.
            QCOMPARE(it->second, out.joint.at(ids(out.joint).indexOf(it.key())));
        }
        occupied.sort();
        QCOMPARE(occupiedIds, occupied);
        QTEST(out.inBoth, "inBoth");
        // Ids alone cannot show which copy of table 3 was kept, so this one data row also checks
        // the name.
        if (QByteArray(QTest::currentDataTag()).startsWith("id in both"))
            QCOMPARE(out.joint.first().name, QStringLiteral("Busy 3"));
    }

    // Two reloads overlap and the first one's free list is answered last: the second one's
    // tables are what the grid shows.
    void overlappingLoads() {
        CartFixture f;
        // The first load is given the old answer, held back for 400 ms. The second load takes the
        // next queued reply, which comes at once and so overtakes it.
        f.backend.enqueueReply(
            "POST", "/AvailableTables",
            tablesReply({tableJson("1", "Old 1")}).delayed(std::chrono::milliseconds(400)));
        f.backend.enqueueReply("POST", "/AvailableTables", tablesReply({tableJson("2", "New 2")}));
        // Set rather than queued, because both loads ask for the occupied tables. Code 2 leaves
        // that list empty, so the joint list shows the free tables alone.
        f.backend.setReply("POST", "/ActiveTables", FakeReply::envelope(2, "none"));
        TableProvider& t = f.tables();
        bool firstDone = false;
        auto first = testsupport::flagWhenDone(t.getTables(), &firstDone);
        // The second load may start only after the first request has reached the back end.
        // Otherwise the two could take the queued replies in the wrong order.
        QTRY_COMPARE(f.backend.requestsTo("/AvailableTables").size(), 1);
        await(t.getTables());
        QCOMPARE(names(t.jointTables()), QStringList{"New 2"});
        // Waits for the late answer to be dealt with before checking again; the check above ran
        // while it may still have been on its way. "Old 1" must not replace "New 2" now.
        QTRY_VERIFY(firstDone);
        QCOMPARE(names(t.jointTables()), QStringList{"New 2"});
        QCOMPARE(ids(t.inactiveCartTables()), QStringList({"", "2"}));
        // The overtaken load must not leave the loading flag up after both have ended.
        QVERIFY(!t.isLoadingInactiveTables());
    }

    // The answers of adding, deleting and moving, and what the person is told.
    void changeReplies_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        for (const QString path : {"/saveTable", "/deleteTable", "/UpdateTable"}) {
            const QString failed = path == "/saveTable"     ? TableProvider::kAddFailed
                                   : path == "/deleteTable" ? TableProvider::kDeleteFailed
                                                            : TableProvider::kUpdateFailed;
            // A dropped connection has its own text for adding and deleting, while a move reports
            // its general failure text.
            const QString noConnection =
                path == "/UpdateTable" ? failed : TableProvider::kUnableToConnect;
            const auto name = [&](const char* what) {
                return QString(path + ": " + what).toUtf8();
            };
            QTest::newRow(name("code 1"))
                << path << FakeReply::envelope(1, "Done") << true << "Done";
            // For a refusal the back end's own words are shown unchanged. The provider's fixed
            // texts are for answers it cannot use.
            QTest::newRow(name("code 2"))
                << path << FakeReply::envelope(2, "Refused here") << false << "Refused here";
            QTest::newRow(name("other code"))
                << path << FakeReply::envelope(4, "Odd") << false << "Odd";
            // The body says code 1, "Done", but the status decides: the change counts as failed
            // and "Done" is not shown.
            FakeReply status = FakeReply::envelope(1, "Done");
            status.status = 503;
            QTest::newRow(name("status 503")) << path << status << false << failed;
            QTest::newRow(name("network error"))
                << path << FakeReply::dropped() << false << noConnection;
            QTest::newRow(name("not json"))
                << path << FakeReply::raw("<html>", "text/html") << false << failed;
            QTest::newRow(name("code as text"))
                << path << FakeReply::json({{"code", "1"}, {"msg", "Done"}}) << false << failed;
        }
    }
    void changeReplies() {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(bool, done);
        CartFixture f;
        loadTables(f);
        TableProvider& t = f.tables();
        f.backend.setReply("POST", path, reply);
        // Needed for the reload that follows a table added. The free tables still include Table 2
        // after its deletion, which matters in the delete branch below.
        f.backend.setReply("POST", "/AvailableTables", freeTables());
        f.backend.setReply("POST", "/ActiveTables", occupiedTables());
        bool result = false;
        if (path == "/saveTable") {
            t.setTableController(QStringLiteral("Patio"));
            // Only a successful add reloads the lists, and then Table 3 in both is reported again.
            // Announcing the warning for a refused add would fail the test, as it would never
            // come.
            if (done)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("BOTH active"));
            result = await(t.addTable());
            // The typed name goes only with a table added.
            QCOMPARE(t.tableController(), done ? QString("") : QString("Patio"));
            // Skips the change request itself. What is left is the reload, free tables first and
            // then the occupied ones, or nothing after a refusal.
            QCOMPARE(apiPaths(f.backend).mid(1),
                     done ? QStringList({"/AvailableTables", "/ActiveTables"}) : QStringList{});
        } else if (path == "/deleteTable") {
            // No answer to the question is set up here, and the fixture then lets the deletion go
            // ahead.
            result = await(t.deleteTable(QStringLiteral("2")));
            QCOMPARE(f.feedback.confirmations.size(), 1);
            QVERIFY(f.feedback.confirmations.first().contains("Table 2"));
            // The row is taken out of the provider's lists directly. The prepared free list still
            // has Table 2, so a reload would bring it back and this check would fail.
            QCOMPARE(ids(t.inactiveCartTables()),
                     done ? QStringList({"", "1", "3"}) : QStringList({"", "1", "2", "3"}));
            QCOMPARE(ids(t.jointTables()),
                     done ? QStringList({"3", "1"}) : QStringList({"3", "1", "2"}));
            // The index must lose the table together with the joint list, or a lookup by id would
            // still find a table no grid shows.
            QCOMPARE(t.tablesById().contains("2"), !done);
            QCOMPARE(ids(t.activeCartTables()), QStringList({"", "3"}));
        } else {
            t.setTableForActiveOrdersPageById(QStringLiteral("3"));
            t.setTableForChangingTheTableById(QStringLiteral("1"));
            result = await(t.updateTable());
            // A refused move stays on the table it came from.
            QCOMPARE(t.selectedActiveTable().id, done ? QString("1") : QString("3"));
            QCOMPARE(t.selectedActiveTableName(), done ? QString("Table 1") : QString("Table 3"));
        }
        // Exactly one request even when it fails: a change is not repeated, since the back end may
        // already have carried it out.
        QCOMPARE(f.backend.requestsTo(path).size(), 1);
        QCOMPARE(result, done);
        QTEST(f.feedback.lastMessage(), "message");
        // Looks at the last message, so the outcome of the change must be what the person sees at
        // the end, green for done and red for anything else.
        QCOMPARE(f.feedback.messages.last().color,
                 done ? feedback::kSuccessGreen : feedback::kDefaultRed);
        QCOMPARE(f.feedback.sounds.contains(feedback::Sound::Failure), !done);
        QVERIFY(!t.isLoadingInactiveTables() && !t.isLoadingActiveTables());
    }

    // Refusals of adding, deleting and moving: told why, nothing sent.
    void changeRefusals_data() {
        // The operation is a small code read by the test: "delete-9" asks for an unlisted id,
        // "move-none" picks an unlisted target and "move-from-none" leaves out the opened table.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("add: waiter")
            << "add"
            << "waiter" << false << "Patio" << TableProvider::kWaiterCannotManage;
        QTest::newRow("add: offline")
            << "add"
            << "cashier" << true << "Patio" << TableProvider::kManagementNeedsOnline;
        QTest::newRow("add: blanks")
            << "add"
            << "cashier" << false << "   " << TableProvider::kEnterTableName;
        // Neither blanks nor case make a name new: " table 2 " matches the listed "Table 2".
        QTest::newRow("add: a listed name")
            << "add"
            << "cashier" << false << " table 2 " << TableProvider::kNameTaken;
        QTest::newRow("add: an occupied table's name")
            << "add"
            << "cashier" << false << "Table 3" << TableProvider::kNameTaken;
        QTest::newRow("delete: waiter")
            << "delete"
            << "waiter" << false << "" << TableProvider::kWaiterCannotManage;
        QTest::newRow("delete: offline")
            << "delete"
            << "cashier" << true << "" << TableProvider::kManagementNeedsOnline;
        QTest::newRow("delete: no such free table")
            << "delete-9"
            << "cashier" << false << "" << TableProvider::kTableUnknown;
        // The move rows run as a waiter and are refused for other reasons, so the ban on waiters
        // managing tables does not cover moving.
        QTest::newRow("move: offline")
            << "move"
            << "waiter" << true << "" << TableProvider::kManagementNeedsOnline;
        QTest::newRow("move: no target id")
            << "move-none"
            << "waiter" << false << "" << TableProvider::kTableUnknown;
        QTest::newRow("move: no table opened")
            << "move-from-none"
            << "waiter" << false << "" << TableProvider::kTableUnknown;
    }
    void changeRefusals() {
        QFETCH(QString, operation);
        QFETCH(QString, userType);
        QFETCH(bool, offline);
        QFETCH(QString, typed);
        CartFixture f(userType);
        loadTables(f);
        TableProvider& t = f.tables();
        // Goes offline after the lists are loaded, so that the refusal comes from the change and
        // not from missing tables.
        f.offlineMode = offline;
        t.setTableController(typed);
        // Starts as true so that the check below passes only if the operation itself returned
        // false.
        bool result = true;
        if (operation == "add")
            result = await(t.addTable());
        else if (operation.startsWith("delete"))
            result = await(t.deleteTable(operation == "delete" ? "2" : "9"));
        else {
            if (operation != "move-from-none")
                t.setTableForActiveOrdersPageById(QStringLiteral("3"));
            // Id 42 is in neither list, so no target gets chosen. In "move-from-none" the target
            // is valid and the missing opened table is the reason.
            t.setTableForChangingTheTableById(operation == "move-none" ? "42" : "1");
            result = await(t.updateTable());
        }
        QVERIFY(!result);
        // Relies on loadTables having cleared the record: any request found here was sent by the
        // refused operation.
        QVERIFY(f.backend.requests().isEmpty());
        QTEST(f.feedback.lastMessage(), "message");
        QVERIFY(f.feedback.sounds.contains(feedback::Sound::Failure));
        // The checks come before the question, so nobody is asked to confirm a deletion that would
        // be refused anyway.
        QVERIFY(f.feedback.confirmations.isEmpty());
        QCOMPARE(t.tableController(), typed); // the typed text stays to be corrected
        QCOMPARE(ids(t.inactiveCartTables()), QStringList({"", "1", "2", "3"}));
        QVERIFY(!t.isLoadingInactiveTables() && !t.isLoadingActiveTables());
    }

    // Deleting asks first; "No" sends nothing and keeps the table.
    void deleteAsksFirst() {
        CartFixture f;
        loadTables(f);
        // Queues one "No" for the question.
        f.feedback.confirmAnswers = {false};
        QVERIFY(!await(f.tables().deleteTable(QStringLiteral("1"))));
        QCOMPARE(f.feedback.confirmations.size(), 1);
        QVERIFY(f.feedback.confirmations.first().contains("Table 1"));
        // Looks at the deletion path alone; the unchanged joint list below shows that the table
        // was not removed on the provider's side either.
        QVERIFY(f.backend.requestsTo("/deleteTable").isEmpty());
        QCOMPARE(ids(f.tables().jointTables()), QStringList({"3", "1", "2"}));
    }

    // A tile, a picker row or a move target with a name another table shares: the id decides.
    void selectionsById() {
        CartFixture f;
        // Each list holds two tables of one name. The test picks the second of each pair, which a
        // search by name would never reach.
        f.backend.setReply("POST", "/AvailableTables",
                           tablesReply({tableJson("1", "Patio"), tableJson("2", "Patio")}));
        f.backend.setReply("POST", "/ActiveTables",
                           tablesReply({tableJson("5", "Bar"), tableJson("6", "Bar")}));
        TableProvider& t = f.tables();
        await(t.getTables());
        t.setTableForActiveOrdersPageById(QStringLiteral("6"));
        QCOMPARE(t.selectedActiveTable().id, QStringLiteral("6"));
        QCOMPARE(t.selectedActiveTableName(), QStringLiteral("Bar"));
        QVERIFY(t.hasSelectedTable());
        t.setTableForChangingTheTableById(QStringLiteral("2"));
        QCOMPARE(t.tableToChangeTo().id, QStringLiteral("2"));
        // By name the first of that name is taken.
        t.setTableForActiveOrdersPage(QStringLiteral("Bar"));
        // Table 6 was selected just before, so getting 5 shows that the name was looked up again
        // from the start of the list.
        QCOMPARE(t.selectedActiveTable().id, QStringLiteral("5"));
        // An unknown name clears the target: table 2 chosen above is replaced by an empty row
        // instead of staying as the target.
        t.setTableForChangingTheTable(QStringLiteral("Nowhere"));
        QCOMPARE(t.tableToChangeTo(), TableDetailsModel{});
    }

    // A cashier opens a free table whose cart the back end reports empty: the table is taken
    // over as the cart's table, after asking when the cart on screen has lines.
    void takeOver_data() {
        // The answer column matters only when the cart has lines, because no question is asked for
        // an empty cart.
        QTest::addColumn<bool>("cartHasLines");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("takeaway");
        QTest::addColumn<QString>("tableId"); // "" : a table without an id
        QTest::newRow("empty cart") << false << true << false << "2";
        QTest::newRow("lines, yes") << true << true << false << "2";
        QTest::newRow("lines, no") << true << false << false << "2";
        QTest::newRow("empty cart, takeaway: dine-in") << false << true << true << "2";
        QTest::newRow("a table without an id: refused") << false << true << false << "";
    }
    void takeOver() {
        QFETCH(bool, cartHasLines);
        QFETCH(bool, answer);
        QFETCH(bool, takeaway);
        QFETCH(QString, tableId);
        CartFixture f;
        loadTables(f);
        OrderProvider& o = f.order();
        // Has to be attached before the cart is loaded, as a spy records only the signals sent
        // after it was created.
        QSignalSpy takenOver(&o, &OrderProvider::activeTableTakenOver);
        if (takeaway)
            o.changeOrderCategory(OrderCategory::takeaway);
        QString localId;
        if (cartHasLines) {
            // Unlike cartWithALine, this cart is also stored in the local database. The test needs
            // that to see whether the stored copy is kept after "No" and removed after "Yes".
            localId = o.ensureLocalCartId();
            CartFixture::storeCart(localId, {carttest::line("1", "1", "10.00")});
            QVERIFY(o.loadCartLocally(localId));
            QCOMPARE(o.onlineCartItems().size(), 1);
        }
        TableProvider& t = f.tables();
        // The Ghost table is in neither list and has no id to look up, so its row is handed over
        // directly.
        if (tableId.isEmpty())
            t.selectActiveTable(table("", "Ghost"));
        else
            t.setTableForActiveOrdersPageById(tableId);
        f.feedback.confirmAnswers = {answer};
        // The first reply reports the table's cart as empty, which starts the take-over. The
        // second answers the load that follows it and brings item 9, so the two must be queued in
        // this order.
        f.backend.enqueueReply("POST", "/loadCart_cashier",
                               FakeReply::envelope(2, "Cart is empty"));
        f.backend.enqueueReply("POST", "/loadCart_cashier",
                               cartReply(FakeJson::array({serverLine("9", 1, 4)})));
        await(o.loadActiveTableCart({}));
        QCOMPARE(f.feedback.confirmations.size(), cartHasLines ? 1 : 0);
        // A take-over needs both a "Yes", or no question at all, and a table with an id.
        const bool taken = answer && !tableId.isEmpty();
        QCOMPARE(takenOver.size(), taken ? 1 : 0);
        if (!taken) {
            // Gives a second load time to appear. Without the wait, the count of one could pass
            // just because a wrong request had not arrived yet.
            QTest::qWait(50);
            QCOMPARE(f.backend.requestsTo("/loadCart_cashier").size(), 1);
            QCOMPARE(t.selectedInactiveTableName(), TableProvider::kSelectATable);
            QVERIFY(!o.isActiveTableCartMode());
            QCOMPARE(o.onlineCartItems().size(), cartHasLines ? 1 : 0);
            // After "No" the stored cart must still be there, as well as its line on screen.
            if (cartHasLines)
                QVERIFY(LocalDatabase::getCartSnapshotBundle(localId));
            if (tableId.isEmpty())
                QCOMPARE(f.feedback.lastMessage(), TableProvider::kTableUnknown);
            return;
        }
        // The second load can still be running when loadActiveTableCart returns, so the request
        // and then the cart's line are waited for, not checked at once.
        QTRY_COMPARE(f.backend.requestsTo("/loadCart_cashier").size(), 2);
        QCOMPARE(f.backend.requestsTo("/loadCart_cashier").last().queryValue("table_number"),
                 tableId);
        QTRY_COMPARE(o.onlineCartItems().size(), 1);
        QCOMPARE(o.onlineCartItems().first().itemId, QStringLiteral("9"));
        // Proves something for the takeaway row, where the order has to switch to dine-in because
        // it now belongs to a table.
        QCOMPARE(o.orderCategory(), OrderCategory::dinein);
        QVERIFY(o.isActiveTableCartMode());
        QCOMPARE(t.selectedInactiveTable().id, tableId);
        QCOMPARE(t.selectedInactiveTableName(), QStringLiteral("Table 2"));
        QVERIFY(ids(t.inactiveCartTables()).contains(tableId));
        // Once the table is taken over, the earlier cart's stored copy has to be gone, so it
        // cannot be loaded again beside the table's cart.
        if (cartHasLines)
            QVERIFY(!LocalDatabase::getCartSnapshotBundle(localId));
    }

    // Taking over an occupied table lists it among the free tables once, for the cart's picker.
    void takeOverListsTheTable() {
        CartFixture f;
        // Table 3 is left out of the free tables here, unlike in freeTables(), so finding it there
        // later can only be the work of the take-over.
        f.backend.setReply("POST", "/AvailableTables", tablesReply({tableJson("1", "Table 1")}));
        f.backend.setReply("POST", "/ActiveTables", occupiedTables());
        f.backend.setReply("POST", "/loadCart_cashier",
                           cartReply(FakeJson::array({serverLine("9", 1, 4)})));
        TableProvider& t = f.tables();
        await(t.getTables());
        t.setTableForActiveOrdersPageById(QStringLiteral("3"));
        QVERIFY(await(t.takeOverActiveTable(t.selectedActiveTable())));
        // The same table is taken over a second time. It must succeed again, yet add no second row
        // for Table 3.
        QVERIFY(await(t.takeOverActiveTable(t.selectedActiveTable())));
        QCOMPARE(ids(t.inactiveCartTables()), QStringList({"", "1", "3"}));
        QCOMPARE(t.selectedInactiveTable().id, QStringLiteral("3"));
        // Each take-over loads the table's cart, the repeated one too. The loads are waited for
        // because they may still be running when the calls return.
        QTRY_COMPARE(f.backend.requestsTo("/loadCart_cashier").size(), 2);
    }
};

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included after
// it, as the last line does.
POS_TEST_CLASS(TableProviderTest)
#include "tst_table_provider.moc"
