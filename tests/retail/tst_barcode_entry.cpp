#include "retail_fixture.h"
#include "test_registry.h"

#include "providers/retail/barcode_entry_controller.h"
#include "view/retail/retail_search_bar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace retailtest;

namespace {

// What a scan left behind once every add has ended.
void settle(RetailFixture& f, retail::BarcodeEntryController& controller) {
    QTRY_COMPARE(controller.pendingCodes(), 0);
    QTRY_VERIFY(!f.cart.order().isAdditionLoading());
    QTest::qWait(20);
}

} // namespace

class BarcodeEntryTest : public QObject {
    Q_OBJECT
private slots:
    void scanTable_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("textMode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("message");
        const QStringList none;
        const QString notFound = retail::kProductNotFound;
        QTest::newRow("known") << "9300001" << false << QStringList{"Milk 1L / 1 L"} << ""
                               << QString();
        QTest::newRow("unknown") << "9399999" << false << none << QString() << notFound;
        QTest::newRow("trailing blank")
            << "9300001 " << false << QStringList{"Milk 1L / 1 L"} << "" << QString();
        QTest::newRow("case differs") << "abc123x" << false << none << QString() << notFound;
        QTest::newRow("case as stored")
            << "ABC123X" << false << QStringList{"Capital Tea / Box"} << "" << QString();
        QTest::newRow("code on two items")
            << "9300005" << false << QStringList{"Apple A / Each"} << "" << QString();
        QTest::newRow("three sizes")
            << "9300002" << false << QStringList{"Tee / Small"} << "" << QString();
        QTest::newRow("variable 100")
            << "9300003" << false << QStringList{"Olives / 100 g"} << "100" << QString();
        QTest::newRow("no prices") << "9300006" << false << none << QString() << notFound;
        QTest::newRow("empty Enter") << "" << false << none << QString() << QString();
        QTest::newRow("Enter in text mode") << "9300001" << true << none << QString() << QString();
    }

    // A code typed like a scanner, then Enter: the line it gives or the message it shows.
    void scanTable() {
        QFETCH(QString, typed);
        QFETCH(bool, textMode);
        QFETCH(QStringList, lines);
        QFETCH(QString, variable);
        QFETCH(QString, message);
        RetailFixture f;
        if (textMode) {
            f.search.changeSearchWithoutBarcode(true);
            QTest::qWait(150);
        }
        retail::BarcodeEntryController controller(f.search, f.cart.order(), f.cart.feedback,
                                                  [] { return kDinein; });
        auto* bar = f.show(new view::RetailSearchBar(f.search, controller, f.cart.order()));
        QLineEdit* field = bar->field();
        field->setFocus();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Enter takes the code: the field is the next scan's at once.
        QCOMPARE(field->text(), QString());
        settle(f, controller);

        QCOMPARE(f.lineNames(), lines);
        if (!lines.isEmpty()) {
            QCOMPARE(f.cart.order().onlineCartItems().first().variablePrice.value_or(QString()),
                     variable);
            QCOMPARE(bar->itemCount()->text(), QStringLiteral("[ Item Count: 1 ]"));
        }
        QCOMPARE(f.cart.feedback.lastMessage(), message);
        QCOMPARE(f.cart.feedback.sounds.contains(feedback::Sound::Failure), !message.isEmpty());
        QCOMPARE(field->text(), QString());
        QVERIFY(f.search.hasFocus());
    }

    // A scanner's code and Enter arrive in one burst, long before the searches of the typed
    // characters answer: Enter looks the code up itself and finds the item.
    void codeAndEnterInOneBurst() {
        RetailFixture f(QStringLiteral("cashier"), slowSearch(std::chrono::milliseconds(300)));
        retail::BarcodeEntryController controller(f.search, f.cart.order(), f.cart.feedback,
                                                  [] { return kDinein; });
        auto* bar = f.show(new view::RetailSearchBar(f.search, controller, f.cart.order()));
        QTest::keyClicks(bar->field(), QStringLiteral("9300001"));
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QVERIFY(f.search.searchedItems().isEmpty()); // nothing per keystroke has answered yet
        settle(f, controller);
        QCOMPARE(f.lineNames(), QStringList{"Milk 1L / 1 L"});
        QCOMPARE(f.cart.feedback.lastMessage(), QString());
        QTest::qWait(350); // the late keystroke answers change nothing
        QCOMPARE(f.lineNames(), QStringList{"Milk 1L / 1 L"});
    }

    // Two codes back to back, the first lookup slow: two lines in scan order, once each, and the
    // second code typed while the first one's add runs loses no character.
    void twoCodesBackToBack() {
        RetailFixture f;
        int asked = 0;
        const ItemSearchSource lookup = [&asked](QString query, bool barcode, QString type) {
            const std::optional<std::chrono::milliseconds> delay =
                ++asked == 1 ? std::optional(std::chrono::milliseconds(120)) : std::nullopt;
            return cacheAnswerAfter(delay, std::move(query), barcode, std::move(type));
        };
        retail::BarcodeEntryController controller(
            f.search, f.cart.order(), f.cart.feedback, [] { return kDinein; }, lookup);
        auto* bar = f.show(new view::RetailSearchBar(f.search, controller, f.cart.order()));
        QLineEdit* field = bar->field();
        QTest::keyClicks(field, QStringLiteral("9300007"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("9300001"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(controller.pendingCodes(), 2);
        // The next scan has begun when the first add ends.
        QTest::keyClicks(field, QStringLiteral("930"));
        QTRY_COMPARE(controller.pendingCodes(), 0);
        QTRY_COMPARE(f.cart.order().onlineCartItems().size(), qsizetype(2));
        QTRY_VERIFY(!f.cart.order().isAdditionLoading());
        QTest::qWait(30);
        QCOMPARE(f.lineNames(), (QStringList{"Honey / Jar", "Milk 1L / 1 L"}));
        for (const model::OnlineCartItem& line : f.cart.order().onlineCartItems())
            QCOMPARE(line.qty, 1);
        QCOMPARE(field->text(), QStringLiteral("930"));
        QCOMPARE(f.search.searchText(), QStringLiteral("930"));
    }

    // Ticking "Type to Search" with text in the field empties it 100 ms later and focuses it.
    void modeSwitchStopsAfterTheDelay() {
        RetailFixture f;
        retail::BarcodeEntryController controller(f.search, f.cart.order(), f.cart.feedback,
                                                  [] { return kDinein; });
        auto* bar = f.show(new view::RetailSearchBar(f.search, controller, f.cart.order()));
        QTest::keyClicks(bar->field(), QStringLiteral("Mil"));
        QSignalSpy focus(&f.search, &RetailSearchProvider::focusRequested);
        bar->modeBox()->setChecked(true);
        QVERIFY(f.search.searchWithoutBarcode());
        QVERIFY(!f.search.hasFocus());
        QCOMPARE(bar->field()->text(), QStringLiteral("Mil"));
        QTRY_COMPARE(bar->field()->text(), QString());
        QVERIFY(focus.count() >= 1);
        QVERIFY(f.search.hasFocus());
    }
};

POS_TEST_CLASS(BarcodeEntryTest)
#include "tst_barcode_entry.moc"
