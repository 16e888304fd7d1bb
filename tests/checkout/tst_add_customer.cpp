#include "checkout_fixture.h"

#include "test_registry.h"
#include "view/checkout/add_customer_dialog.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace view;
using checkouttest::CheckoutFixture;
using checkouttest::savePicture;

// The address suggestions as the address service leaves them: a list and a change signal.
class SuggestionList : public QObject {
    Q_OBJECT
public:
    QStringList descriptions;
    QStringList searches;
    QList<qint64> searchedAtMs;
    QElapsedTimer clock;
    void set(QStringList list) {
        descriptions = std::move(list);
        emit changed();
    }
signals:
    void changed();
};

namespace {

struct CustomerFixture : CheckoutFixture {
    QWidget window;
    SuggestionList suggestions;
    bool online = true;
    QList<CustomerSaveRequest> saves;

    explicit CustomerFixture(int width = 400) {
        window.resize(width, 800);
        window.show();
        suggestions.clock.start();
    }

    CustomerFormServices services() {
        CustomerFormServices s;
        s.searchAddress = [this](const QString& text) {
            suggestions.searches << text;
            suggestions.searchedAtMs << suggestions.clock.elapsed();
        };
        s.clearSuggestions = [this] { suggestions.set({}); };
        s.suggestions = [this] { return suggestions.descriptions; };
        s.watchSuggestions = [this](QObject* context, std::function<void()> onChange) {
            QObject::connect(&suggestions, &SuggestionList::changed, context, std::move(onChange));
        };
        s.online = [this] { return online; };
        s.save = [this](CustomerSaveRequest request) {
            saves << request;
            return testsupport::sleep(std::chrono::milliseconds(50));
        };
        return s;
    }

    CustomerForm* open(bool phone = true) {
        AddCustomerDialogs dialogs(*order, services(), feedback());
        if (phone)
            dialogs.createAddCustomerPopupMobile(&window, &window);
        else
            dialogs.createAddCustomerPopup(&window, &window);
        for (CustomerForm* form : window.findChildren<CustomerForm*>())
            if (form->isVisible())
                return form;
        return nullptr;
    }
};

} // namespace

class AddCustomerTest : public QObject {
    Q_OBJECT
private slots:
    // Each opening is a new, empty form; leftover suggestions are cleared.
    void reopensEmpty() {
        CustomerFixture f;
        f.suggestions.set({QStringLiteral("old")});
        QPointer<CustomerForm> first = f.open();
        QVERIFY(first);
        QVERIFY(f.suggestions.descriptions.isEmpty());
        QTest::keyClicks(first->firstName(), "Ana");
        QTest::mouseClick(f.window.findChild<QToolButton*>(QStringLiteral("closeIcon")),
                          Qt::LeftButton);
        QTRY_VERIFY(!first);
        CustomerForm* second = f.open();
        QVERIFY(second);
        QCOMPARE(second->firstName()->text(), QString());
    }

    void orderTypeToggle() {
        CustomerFixture f;
        f.order->changeOrderType(OrderType::pickup);
        CustomerForm* form = f.open();
        QVERIFY(!form->addressBlock()->isVisible());
        QTest::mouseClick(form->deliverySegment(), Qt::LeftButton);
        QCOMPARE(f.order->orderType(), OrderType::delivery);
        QVERIFY(form->addressBlock()->isVisible());
        QTest::mouseClick(form->pickupSegment(), Qt::LeftButton);
        QVERIFY(!form->addressBlock()->isVisible());
    }

    // Five quick keys online: one search with all five, 300 ms after the last; offline none.
    void addressSearch_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void addressSearch() {
        QFETCH(bool, online);
        CustomerFixture f;
        f.online = online;
        f.order->changeOrderType(OrderType::delivery);
        CustomerForm* form = f.open();
        QTest::keyClicks(form->address(), "12 Qu");
        const qint64 lastKey = f.suggestions.clock.elapsed();
        QTest::qWait(450);
        if (!online) {
            QVERIFY(f.suggestions.searches.isEmpty());
            f.suggestions.set({QStringLiteral("12 Quay St")});
            QVERIFY(!form->suggestionList()->isVisible());
            return;
        }
        QCOMPARE(f.suggestions.searches, QStringList{"12 Qu"});
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY(f.suggestions.searchedAtMs.first() - lastKey >= 280);
    }

    // Three suggestions make a list 120 pixels high; choosing one fills the field and empties the
    // list without a new search.
    void suggestions() {
        CustomerFixture f;
        f.order->changeOrderType(OrderType::delivery);
        CustomerForm* form = f.open();
        f.suggestions.set({QStringLiteral("1 Quay St, Auckland"),
                           QStringLiteral("12 Quay St, Auckland"),
                           QStringLiteral("120 Quay St, Auckland")});
        QCOMPARE(form->suggestionRows().size(), 3);
        QCOMPARE(form->suggestionList()->height(), 120);
        QTest::qWait(50);
        savePicture(f.window, QStringLiteral("customer-form-phone.png"));
        QTest::mouseClick(form->suggestionRows().at(1), Qt::LeftButton);
        QCOMPARE(form->address()->text(), "12 Quay St, Auckland");
        QVERIFY(f.suggestions.descriptions.isEmpty());
        QVERIFY(!form->suggestionList()->isVisible());
        QTest::qWait(350);
        QVERIFY(f.suggestions.searches.isEmpty());
    }

    // Save hands over the trimmed texts once, and stays off until the save has ended.
    void saveOnce() {
        CustomerFixture f(1280);
        f.order->changeOrderType(OrderType::pickup);
        CustomerForm* form = f.open(false);
        savePicture(f.window, QStringLiteral("customer-form-desktop.png"));
        QTest::keyClicks(form->firstName(), " Ana ");
        QTest::keyClicks(form->contact(), "0400 ");
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QVERIFY(!form->saveButton()->isEnabled());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(form->saveButton()->isEnabled());
        QCOMPARE(f.saves.size(), 1);
        QCOMPARE(f.saves.first().firstName, "Ana");
        QCOMPARE(f.saves.first().contact, "0400");
        QCOMPARE(f.saves.first().homeContext.data(), &f.window);
        // The service closes the form through the handle it was given.
        f.saves.first().closeForm();
        QTRY_VERIFY(f.window.findChildren<CustomerForm*>().isEmpty());
    }

    // The desktop dialog holds the desktop form. Enter and the keypad's Enter save once while a
    // save runs; Escape closes this form only, not the dialog under it.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        CustomerFixture f(1280);
        auto* under = new CheckoutOverlay(&f.window, {});
        under->setObjectName(QStringLiteral("under"));
        under->show();
        CustomerForm* form = f.open(false);
        QVERIFY(qobject_cast<AlertDialogWidget*>(form));
        QTest::keyClicks(form->email(), "ana@example.test ");
        QTest::keyClick(form->email(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(form->contact(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!form->isSaving());
        QCOMPARE(f.saves.size(), 1);
        QCOMPARE(f.saves.first().email, "ana@example.test");
        QPointer<CustomerForm> shown(form);
        QTest::keyClick(form->firstName(), Qt::Key_Escape);
        QTRY_VERIFY(!shown);
        QVERIFY(f.window.findChild<CheckoutOverlay*>(QStringLiteral("under")));
    }

    // Escape plays the button sound once as it closes the form, whether a field or the dialog
    // itself has the keyboard.
    void escapeSoundsAndCloses_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inField");
        QTest::newRow("desktop, in a field") << 1280 << true;
        QTest::newRow("desktop, on the dialog") << 1280 << false;
        QTest::newRow("phone, in a field") << 400 << true;
        QTest::newRow("phone, on the dialog") << 400 << false;
    }
    void escapeSoundsAndCloses() {
        QFETCH(int, width);
        QFETCH(bool, inField);
        CustomerFixture f(width);
        QPointer<CustomerForm> form = f.open(width < 650);
        QVERIFY(form);
        f.feedback().sounds.clear();
        QWidget* target =
            inField ? static_cast<QWidget*>(form->email()) : f.window.findChild<CheckoutOverlay*>();
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(!form);
        QCOMPARE(f.feedback().sounds, QList<feedback::Sound>{feedback::Sound::Button});
    }

    // The suggestions list grows with its rows up to 150 pixels, then scrolls to the last one.
    void suggestionListHeight_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::newRow("one") << 1 << 40;
        QTest::newRow("three") << 3 << 120;
        QTest::newRow("four") << 4 << 150;
        QTest::newRow("eight") << 8 << 150;
    }
    void suggestionListHeight() {
        QFETCH(int, count);
        QFETCH(int, height);
        CustomerFixture f(1280);
        f.order->changeOrderType(OrderType::delivery);
        CustomerForm* form = f.open(false);
        QStringList found;
        for (int i = 1; i <= count; ++i)
            found << QStringLiteral("%1 Quay St, Auckland").arg(i);
        f.suggestions.set(found);
        QScrollArea* list = form->suggestionList();
        QCOMPARE(form->suggestionRows().size(), count);
        QCOMPARE(list->height(), height);
        const bool scrolls = count * CustomerForm::kSuggestionRowHeight > height;
        QCOMPARE(list->verticalScrollBar()->maximum() > 0, scrolls);
        QPushButton* last = form->suggestionRows().last();
        list->ensureWidgetVisible(last, 0, 0);
        const QRect shown(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(list->viewport()->rect().contains(shown));
    }

    // The desktop dialog takes the form's height: the whole form shows from its first field
    // (scrolling only past the most the window allows, to bring suggestions into view), under a
    // close icon that takes no row of its own.
    void desktopFormFits_data() {
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("pickup") << false << false;
        QTest::newRow("delivery with suggestions") << true << false;
        QTest::newRow("delivery pressed, then suggestions") << true << true;
    }
    void desktopFormFits() {
        QFETCH(bool, delivery);
        QFETCH(bool, pressed);
        CustomerFixture f(1280);
        f.order->changeOrderType(delivery && !pressed ? OrderType::delivery : OrderType::pickup);
        CustomerForm* form = f.open(false);
        if (pressed) {
            QTest::mouseClick(form->deliverySegment(), Qt::LeftButton);
            QTest::qWait(20);
        }
        if (delivery)
            f.suggestions.set({QStringLiteral("12 Quay St"), QStringLiteral("12 Queen St"),
                               QStringLiteral("12 Quarry Rd")});
        auto* scroll = f.window.findChild<QScrollArea*>(QStringLiteral("customerFormScroll"));
        QVERIFY(scroll);
        QWidget* card = scroll->parentWidget();
        if (delivery)
            QTRY_COMPARE(form->suggestionRows().size(), 3);
        QPushButton* save = form->saveButton();
        QScrollArea* list = form->suggestionList();
        const auto listAt = [&] {
            return QRect(list->mapTo(scroll->viewport(), QPoint(0, 0)), list->size());
        };
        // The form has laid out what it shows: Save lies below the suggestions and inside the
        // form.
        const auto laidOut = [&] {
            const QRect saveAt = save->geometry();
            return form->rect().contains(saveAt) &&
                   (!delivery || list->mapTo(form, QPoint(0, list->height())).y() <= saveAt.top());
        };
        const auto scrolls = [&] { return scroll->verticalScrollBar()->maximum() > 0; };
        // The form shows whole, or the card has grown to the most the window allows and only
        // the rest scrolls; suggestions that arrive are brought into view. The card follows the
        // form's rows a few turns of the event loop after they came, which a slow build or a busy
        // machine stretches: the check waits for what the cashier sees once they are done.
        const auto fits = [&] {
            return laidOut() && (!scrolls() || card->height() == card->maximumHeight()) &&
                   (!delivery || scroll->viewport()->rect().contains(listAt()));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            fits(),
            qPrintable(QStringLiteral("card %1 of at most %2, form laid out: %3, suggestions at "
                                      "%4,%5 %6x%7 in a view of %8x%9")
                           .arg(card->height())
                           .arg(card->maximumHeight())
                           .arg(laidOut())
                           .arg(listAt().x())
                           .arg(listAt().y())
                           .arg(listAt().width())
                           .arg(listAt().height())
                           .arg(scroll->viewport()->width())
                           .arg(scroll->viewport()->height())),
            10000);
        if (!delivery) {
            QVERIFY(!scrolls());
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        }
        QVERIFY(save->isVisible());
        QVERIFY(scroll->geometry().top() <= 24);
        auto* close = f.window.findChild<QToolButton*>(QStringLiteral("closeIcon"));
        QVERIFY(close->isVisible());
        QVERIFY(scroll->parentWidget()->rect().contains(close->geometry()));
    }
};

POS_TEST_CLASS(AddCustomerTest)
#include "tst_add_customer.moc"
