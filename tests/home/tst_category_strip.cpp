#include "cart_fixture.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/search/search_provider.h"
#include "test_registry.h"
#include "view/home/categories.h"
#include "view/home/home_style.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using carttest::CartFixture;
using testsupport::await;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

FakeReply noItems() {
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"data", FakeJson::array()}});
}

// A menu's worth of categories whose names differ in length, so that chips differ in width.
QList<model::CategoryModel> manyCategories(int count) {
    static const char* const words[] = {"Soups",
                                        "Grill & Barbecue",
                                        "Kids",
                                        "Hot drinks",
                                        "Seasonal specials of the house",
                                        "Pizza",
                                        "Tea"};
    QList<model::CategoryModel> list;
    for (int i = 0; i < count; ++i) {
        model::CategoryModel c;
        c.catId = QString::number(i + 1);
        c.categoryName = QStringLiteral("%1 %2").arg(QLatin1String(words[i % 7])).arg(i + 1);
        list.append(c);
    }
    return list;
}

struct StripFixture {
    explicit StripFixture(int categoryCount) {
        await(settings.load());
        LocalDatabase::saveCategories(manyCategories(categoryCount), QStringLiteral("dinein"));
        cart.backend.setReply("GET", "/loadItemByCategory", noItems());
        deps.appSettings = &settings;
        deps.order = &cart.order();
        deps.catalogue = &cart.catalogue();
        deps.search = &search;
        deps.connectivity = &cart.connectivity;
        deps.tables = &cart.tables();
        deps.feedback = &cart.feedback;
        new QVBoxLayout(&window);
    }
    ~StripFixture() { QApplication::closeAllWindows(); }

    // Shown in a window of that width; no event-loop turn passes.
    template <class W> W* show(W* widget, int width) {
        window.resize(width, 120);
        window.layout()->addWidget(widget);
        window.show();
        return widget;
    }

    CartFixture cart{QStringLiteral("cashier")};
    AppSettingsProvider settings;
    SearchProvider search{[](QString, bool, QString) -> QCoro::Task<QList<model::ItemModel>> {
        co_return QList<model::ItemModel>{};
    }};
    view::HomeDeps deps;
    QWidget window;
};

// Where each chip made so far stands in the strip; none for a chip not shown.
QList<QRect> chipPlaces(const view::CategoriesWidget* w, qsizetype count) {
    QList<QRect> places;
    for (qsizetype i = 0; i < count; ++i)
        places.append(w->chips()[i]->isVisibleTo(w) ? w->chips()[i]->geometry() : QRect());
    return places;
}

// What a strip shows and how far it scrolls at a scroll position: the places of its chips as
// the scroll leaves them (a paint may come before any other event), the picture of its window
// and the scroll range.
struct StripLook {
    QList<QRect> places;
    QImage picture;
    int range = -1;
};

StripLook lookOf(StripFixture& f, view::Categories* strip, int scrolled) {
    strip->horizontalScrollBar()->setValue(scrolled);
    StripLook look;
    look.places = chipPlaces(strip->widget(), strip->widget()->chips().size());
    look.picture = f.window.grab().toImage();
    look.range = strip->horizontalScrollBar()->maximum();
    return look;
}

QStringList chipTexts(const view::CategoriesWidget* w) {
    QStringList texts;
    for (const QPushButton* chip : w->chips())
        texts.append(chip->text());
    return texts;
}

QStringList selectedChips(const view::CategoriesWidget* w) {
    QStringList on;
    for (const QPushButton* chip : w->chips())
        if (chip->property("selected").toBool())
            on.append(chip->text());
    return on;
}

} // namespace

class CategoryStripTest : public QObject {
    Q_OBJECT
private slots:
    // The strip shows, from its first paint and at each scroll position, what it shows once all
    // chips are made, and scrolls as far; the chips end in the categories' order.
    void stripLooksTheSameBeforeAndAfterAllChipsAreMade_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("scrollToEnd");
        QTest::newRow("wide window, first selected") << 1280 << 200 << 0 << false;
        QTest::newRow("phone width, first selected") << 390 << 200 << 0 << false;
        QTest::newRow("wide window, far chip selected") << 1280 << 200 << 150 << false;
        QTest::newRow("scrolled to the end at once") << 1280 << 200 << 0 << true;
        QTest::newRow("scrolled to the far selected chip") << 390 << 200 << 199 << true;
        QTest::newRow("few chips, all in sight") << 1280 << 3 << 1 << false;
    }
    void stripLooksTheSameBeforeAndAfterAllChipsAreMade() {
        QFETCH(int, width);
        QFETCH(int, categories);
        QFETCH(int, selected);
        QFETCH(bool, scrollToEnd);
        StripFixture f(categories);
        await(f.cart.catalogue().getCategories(false, false, QStringLiteral("dinein"), false));
        f.cart.catalogue().selectCategoryAndFetchItems(selected, QString::number(selected + 1));
        auto* strip = f.show(new view::Categories(f.deps), width);
        view::CategoriesWidget* w = strip->widget();
        QCOMPARE(w->chipsComplete(), categories < 10);
        QScrollBar* bar = strip->horizontalScrollBar();
        const StripLook early = lookOf(f, strip, scrollToEnd ? bar->maximum() : 0);

        QTRY_VERIFY(w->chipsComplete());
        const StripLook done = lookOf(f, strip, scrollToEnd ? bar->maximum() : 0);
        QCOMPARE(early.range, done.range);
        QVERIFY(early.picture == done.picture);
        QCOMPARE(early.places, done.places.first(early.places.size()));
        // Every chip shown, each after the one before it.
        for (qsizetype i = 1; i < done.places.size(); ++i)
            QVERIFY2(done.places[i].left() == done.places[i - 1].right() + 11,
                     qPrintable(QString::number(i)));
        QStringList names;
        for (const model::CategoryModel& category : manyCategories(categories))
            names.append(view::homestyle::buttonText(category.categoryName));
        QCOMPARE(chipTexts(w), names);
        QCOMPARE(selectedChips(w), QStringList{names[selected]});
    }

    // Tab goes through the chips in their order and then on to what the home made after the
    // strip, whether a chip was made at once or on a later turn.
    void tabGoesThroughTheChipsInOrder_data() {
        QTest::addColumn<int>("categories");
        QTest::newRow("all chips in sight") << 3;
        QTest::newRow("most chips made later") << 200;
    }
    void tabGoesThroughTheChipsInOrder() {
        QFETCH(int, categories);
        StripFixture f(categories);
        auto* strip = f.show(new view::Categories(f.deps), 390);
        auto* after = new QLineEdit(&f.window);
        f.window.layout()->addWidget(after);
        after->show();
        QTRY_VERIFY(strip->widget()->chipsComplete());
        QList<QWidget*> expected;
        for (QPushButton* chip : strip->widget()->chips())
            expected.append(chip);
        expected.append(after);
        QList<QWidget*> tabbed;
        QWidget* at = expected.first();
        while (tabbed.size() < expected.size()) {
            tabbed.append(at);
            at = at->nextInFocusChain();
            while (at->focusPolicy() == Qt::NoFocus && at != expected.first())
                at = at->nextInFocusChain();
        }
        QCOMPARE(tabbed, expected);
    }

    // A selection made, or a chip tapped, while chips are still to come holds once they are all
    // made, and the strip keeps the scroll range of a strip made with it.
    void selectionBeforeAllChipsAreMadeHolds_data() {
        QTest::addColumn<bool>("tap");
        QTest::addColumn<int>("index");
        QTest::newRow("chip in sight tapped") << true << 1;
        QTest::newRow("category still to come selected") << false << 120;
        QTest::newRow("last category selected") << false << 199;
    }
    void selectionBeforeAllChipsAreMadeHolds() {
        QFETCH(bool, tap);
        QFETCH(int, index);
        StripFixture f(200);
        auto* strip = f.show(new view::Categories(f.deps), 390);
        view::CategoriesWidget* w = strip->widget();
        QVERIFY(!w->chipsComplete());
        if (tap)
            w->chips()[index]->click();
        else
            f.cart.catalogue().selectCategoryAndFetchItems(index, QString::number(index + 1));
        QCOMPARE(f.cart.catalogue().selectedCategoryId(), QString::number(index + 1));
        // Laid out again for the selection, with no turn of the event loop that makes chips: the
        // strip's row, then the scroll area that follows its size.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(!w->chipsComplete());
        const int early = strip->horizontalScrollBar()->maximum();

        QTRY_VERIFY(w->chipsComplete());
        QTRY_COMPARE(f.cart.backend.requestsTo("/loadItemByCategory").size(), 1);
        QCOMPARE(
            selectedChips(w),
            QStringList({view::homestyle::buttonText(manyCategories(200)[index].categoryName)}));
        QCOMPARE(f.cart.catalogue().selectedCategoryId(), QString::number(index + 1));
        QCOMPARE(strip->horizontalScrollBar()->maximum(), early);
        // A strip made afresh with that selection scrolls as far.
        auto* again = f.show(new view::Categories(f.deps), 390);
        QTRY_VERIFY(again->widget()->chipsComplete());
        QCOMPARE(again->horizontalScrollBar()->maximum(), early);
    }

    // The strip moves sideways under the wheel, turned upright or sideways; under the chips
    // there is at most a thin indicator, without arrows.
    void stripScrollsByWheelUnderAThinIndicator_data() {
        QTest::addColumn<QPoint>("notch");
        QTest::newRow("upright wheel") << QPoint(0, -120);
        QTest::newRow("sideways wheel") << QPoint(-120, 0);
    }
    void stripScrollsByWheelUnderAThinIndicator() {
        QFETCH(QPoint, notch);
        StripFixture f(40);
        auto* strip = f.show(new view::Categories(f.deps), 390);
        QTRY_VERIFY(strip->widget()->chipsComplete());
        QScrollBar* bar = strip->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        const QPointF at(strip->viewport()->rect().center());
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), notch, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->height() <= 6, qPrintable(QString::number(bar->height())));
    }
};

POS_TEST_CLASS(CategoryStripTest)
#include "tst_category_strip.moc"
