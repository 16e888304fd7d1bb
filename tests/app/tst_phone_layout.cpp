// The phone orders page and the phone-order customer form as the root builds them, at desktop
// and phone widths: every order shows its customer's name and phone number whole, and the form
// opens at its top.
#include "app/my_app.h"
#include "app/navigator.h"
#include "app/phone_order_wiring.h"
#include "app_fixture.h"
#include "data/shared_pref_helper.h"
#include "fake_backend.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/location/location_provider.h"
#include "providers/order/order_provider.h"
#include "providers/phone_order/phone_order_provider.h"
#include "sample_cart_line.h"
#include "test_registry.h"
#include "view/checkout/add_customer_dialog.h"
#include "view/phone_order/phone_orders_page.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using apptest::AppFixture;
using testsupport::FakeBackend;
using testsupport::FakeJson;
using testsupport::FakeReply;

namespace {

struct ListedPhoneOrder {
    QString cartId;
    QString name;
    QString phone;
};
using ListedPhoneOrders = QList<ListedPhoneOrder>;

// A cashier's root over the fake back end, whose address lookups go to the fake back end too.
// The back end's answers are set before start() shows the window at the given size.
struct LayoutRig {
    AppFixture fixture;
    FakeBackend backend;
    AppSettingsProvider settings;
    apptest::ScriptedLinks links;
    std::unique_ptr<app::MyApp> root;

    LayoutRig() {
        apptest::await(LocalDatabase::saveUserDetails(apptest::user(QStringLiteral("cashier"))));
        apptest::await(settings.load());
    }
    bool start(QSize window) {
        app::RootValues values;
        values.appSettings = &settings;
        values.merchantKey = QStringLiteral("MK-1");
        values.hasInitialConnection = true;
        values.baseAddress = backend.baseAddress();
        values.ssl = backend.clientSslConfiguration();
        values.connectivitySource = &links;
        values.addressLookupHost = backend.baseAddress();
        root = std::make_unique<app::MyApp>(std::move(values));
        root->window()->resize(window);
        root->show();
        return QTest::qWaitForWindowExposed(root->window());
    }
};

// A phone order kept on this till for a later upload, as a queued Proceed leaves it.
void keepPhoneOrderOnTill(const ListedPhoneOrder& order) {
    model::CartHeaderSnapshot header;
    header.localCartId = order.cartId;
    header.isPhoneOrder = true;
    header.orderCategory = QStringLiteral("phone");
    header.orderType = QStringLiteral("pickup");
    header.customerName = order.name;
    header.customerPhone = order.phone;
    QList<model::CartItem> lines{synctest::flatWhiteLine()};
    LocalDatabase::saveCartSnapshot(header, lines);
    LocalDatabase::CartHeaderMeta meta;
    meta.status = QStringLiteral("phone_order_pending");
    meta.isPhoneOrder = true;
    meta.synced = false;
    LocalDatabase::updateCartHeaderMeta(order.cartId, meta);
}

FakeReply serverPhoneOrders(const ListedPhoneOrders& orders) {
    FakeJson list = FakeJson::array();
    for (const ListedPhoneOrder& o : orders)
        list.push_back(FakeJson{{"cart_id", o.cartId.toStdString()},
                                {"CustomerName", o.name.toStdString()},
                                {"phone", o.phone.toStdString()},
                                {"merchant_id", "M-1"},
                                {"client_id", "cl-1"}});
    return FakeReply::envelope(1, QStringLiteral("ok"), FakeJson{{"PhoneOrders", list}});
}

// The visible part of the scroll area the widget lies in, or its window.
const QWidget* visibleAreaOf(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
            if (area->viewport() == w)
                return w;
    return widget->window();
}

// Empty when the widget lies wholly in the visible part of its scroll area and window.
QString inViewWhy(const QWidget* widget, QRect part = {}) {
    if (!widget || !widget->isVisible())
        return QStringLiteral("not shown");
    if (part.isNull())
        part = widget->rect();
    for (const QWidget* area = visibleAreaOf(widget);; area = visibleAreaOf(area)) {
        const QRect shown(widget->mapTo(area, part.topLeft()), part.size());
        if (!area->rect().contains(shown))
            return QStringLiteral("at %1,%2 %3x%4 outside the %5x%6 visible area")
                .arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(area->width())
                .arg(area->height());
        if (area == widget->window())
            return {};
    }
}

// Empty when the label shows all of `full`, uncut, in the visible area.
QString wholeWhy(const QLabel* label, const QString& full) {
    if (!label)
        return QStringLiteral("no label");
    if (label->text() != full)
        return QStringLiteral("shows \"%1\"").arg(label->text());
    const QRect inner = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed =
        label->fontMetrics().boundingRect(QRect(0, 0, inner.width(), 100000), flags, full);
    // A pixel of rounding between the label's measure and the font's takes no letter away.
    if (needed.width() > inner.width() || needed.height() > inner.height() + 1)
        return QStringLiteral("needs %1x%2 and has %3x%4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(inner.width())
            .arg(inner.height());
    return inViewWhy(label, inner);
}

// The shown labels of that name, top to bottom.
QList<QLabel*> shownLabels(const QWidget* page, const QString& name) {
    QList<QLabel*> out;
    for (QLabel* label : page->findChildren<QLabel*>(name))
        if (label->isVisible())
            out << label;
    std::sort(out.begin(), out.end(), [page](const QLabel* a, const QLabel* b) {
        return a->mapTo(page, QPoint(0, 0)).y() < b->mapTo(page, QPoint(0, 0)).y();
    });
    return out;
}

const ListedPhoneOrders kShortNames{
    {QStringLiteral("PH-1001"), QStringLiteral("Aroha Ngata"), QStringLiteral("021 555 0101")},
    {QStringLiteral("PH-1002"), QStringLiteral("Mereana Walker"), QStringLiteral("022 555 0199")},
};
const ListedPhoneOrders kLongNames{
    {QStringLiteral("PH-1001"), QStringLiteral("Mereana Te Whakaaro-Walker of Ōtara"),
     QStringLiteral("+64 21 555 0101 ext. 2048")},
    {QStringLiteral("PH-1002"), QStringLiteral("Aroha Ngata"), QStringLiteral("021 555 0101")},
    {QStringLiteral("PH-1003"), QStringLiteral("Tane Parata-Rangihuna Whitcombe"),
     QStringLiteral("(09) 555 0170 / 027 555 0170")},
};
// Ids as this till gives its own carts.
const ListedPhoneOrders kKeptHere{
    {QStringLiteral("3f6c1e2a-8b4d-4c8e-9f1a-2b3c4d5e6f70"),
     QStringLiteral("Mereana Te Whakaaro-Walker of Ōtara"),
     QStringLiteral("+64 21 555 0101 ext. 2048")},
    {QStringLiteral("b2d7a9c4-1e3f-4a6b-8c5d-7e9f0a1b2c3d"), QStringLiteral("Hemi Walker"),
     QStringLiteral("021 555 0188")},
};

// How the address reaches the customer form before its suggestions come.
enum class AddressEntry { none, keyboardElsewhere, typedInField, focusedOnly };
// What must be in view once the form has settled.
enum FormView { top = 1, suggestions = 2, save = 4, address = 8 };

// What the cashier does to one order of the list.
enum class RowAction { tap, enter, space, remove };

} // namespace

Q_DECLARE_METATYPE(ListedPhoneOrders)
Q_DECLARE_METATYPE(AddressEntry)
Q_DECLARE_METATYPE(RowAction)

class TestPhoneLayout : public QObject {
    Q_OBJECT
private slots:
    // The phone orders page of the window's size, with the online list or the list kept on this
    // till: every customer name and phone number shows whole, and every delete button too.
    void namesAndPhonesWhole_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("keptHere");
        QTest::addColumn<ListedPhoneOrders>("orders");
        QTest::newRow("desktop 1280, online") << 1280 << false << kShortNames;
        QTest::newRow("desktop 1280, online, long names") << 1280 << false << kLongNames;
        QTest::newRow("desktop 1024, kept here, long names") << 1024 << true << kKeptHere;
        QTest::newRow("phone 438, online") << 438 << false << kShortNames;
        QTest::newRow("phone 438, online, long names") << 438 << false << kLongNames;
        QTest::newRow("phone 438, kept here, long names") << 438 << true << kKeptHere;
        QTest::newRow("phone 360, online, long names") << 360 << false << kLongNames;
        QTest::newRow("phone 360, kept here, long names") << 360 << true << kKeptHere;
    }
    void namesAndPhonesWhole() {
        QFETCH(int, width);
        QFETCH(bool, keptHere);
        QFETCH(ListedPhoneOrders, orders);
        LayoutRig rig;
        if (keptHere)
            for (const ListedPhoneOrder& order : orders)
                keepPhoneOrderOnTill(order);
        rig.backend.setReply("POST", "/ActivePhoneOrders",
                             serverPhoneOrders(keptHere ? ListedPhoneOrders{} : orders));
        QVERIFY(rig.start(QSize(width, 800)));
        app::MyApp* root = rig.root.get();
        root->navigator().push(app::makePhoneOrdersPage(*root));
        QPointer<view::PhoneOrdersPage> page =
            qobject_cast<view::PhoneOrdersPage*>(root->navigator().currentPage());
        QVERIFY(page);
        QCOMPARE(page->isPhone(), width < 650);
        PhoneOrderProvider& provider = root->get<PhoneOrderProvider>();
        QTRY_VERIFY(!provider.isLoadingPhoneOrders() && page->shownRows().size() == orders.size());
        QCOMPARE(provider.listType(),
                 keptHere ? PhoneOrderListType::offline : PhoneOrderListType::online);
        // The rows settle at the page's width; a list read again meanwhile (the connection
        // check answering late on a busy machine) rebuilds them, so wait for them shown again.
        const auto rowsShown = [&page, &orders] {
            return shownLabels(page, QStringLiteral("phoneOrderName")).size() == orders.size() &&
                   shownLabels(page, QStringLiteral("phoneOrderPhone")).size() == orders.size();
        };
        QTRY_VERIFY(rowsShown());
        QTest::qWait(50);
        QTRY_VERIFY(rowsShown());
        const QList<QLabel*> names = shownLabels(page, QStringLiteral("phoneOrderName"));
        const QList<QLabel*> phones = shownLabels(page, QStringLiteral("phoneOrderPhone"));
        // The rows in the list's order, every listed order among them.
        const QList<PhoneOrderModel> rows = page->shownRows();
        for (const ListedPhoneOrder& listed : orders)
            QVERIFY(std::any_of(rows.begin(), rows.end(), [&listed](const PhoneOrderModel& r) {
                return r.cartId == listed.cartId && r.customerName == listed.name &&
                       r.phone == listed.phone;
            }));
        for (int i = 0; i < rows.size(); ++i) {
            const QString name = wholeWhy(names[i], rows[i].customerName);
            QVERIFY2(name.isEmpty(),
                     qPrintable(rows[i].customerName + QStringLiteral(": ") + name));
            const QString phone = rows[i].phone.value_or(QString());
            const QString number = wholeWhy(phones[i], phone);
            QVERIFY2(number.isEmpty(), qPrintable(phone + QStringLiteral(": ") + number));
        }
        const QList<QPushButton*> bins = page->deleteButtons();
        QCOMPARE(bins.size(), orders.size());
        for (QPushButton* bin : bins) {
            const QString why = inViewWhy(bin);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }

    // Proceed on a phone cart without a customer opens the root's customer form. It opens at its
    // top, and suggestions that come for an address filled in while the keyboard is elsewhere
    // leave it there; the desktop form shows whole with its suggestions and Save. Suggestions for
    // an address typed in its field come into view under it.
    void customerFormOpensAtTop_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<AddressEntry>("entry");
        QTest::addColumn<int>("inView");
        const QSize desktop(1280, 800);
        const QSize small(1024, 768);
        const QSize phone(438, 800);
        QTest::newRow("desktop, pickup") << desktop << false << AddressEntry::none << (top | save);
        QTest::newRow("desktop, delivery") << desktop << true << AddressEntry::none << (top | save);
        QTest::newRow("desktop, suggestions, keyboard elsewhere")
            << desktop << true << AddressEntry::keyboardElsewhere << (top | suggestions | save);
        QTest::newRow("desktop, suggestions, typed in the field")
            << desktop << true << AddressEntry::typedInField << (top | suggestions | save);
        QTest::newRow("1024x768, suggestions, keyboard elsewhere")
            << small << true << AddressEntry::keyboardElsewhere << (top | suggestions | save);
        QTest::newRow("phone, pickup") << phone << false << AddressEntry::none << int(top);
        QTest::newRow("phone, delivery") << phone << true << AddressEntry::none << int(top);
        QTest::newRow("phone, suggestions, keyboard elsewhere")
            << phone << true << AddressEntry::keyboardElsewhere << int(top);
        QTest::newRow("phone, suggestions, typed in the field")
            << phone << true << AddressEntry::typedInField << int(suggestions);
        QTest::newRow("small phone, the address field takes the keyboard")
            << QSize(360, 640) << true << AddressEntry::focusedOnly << int(address);
        QTest::newRow("phone, the address field takes the keyboard")
            << phone << true << AddressEntry::focusedOnly << int(address);
        QTest::newRow("1024x768, the address field takes the keyboard")
            << small << true << AddressEntry::focusedOnly << (address | save);
        QTest::newRow("1024x480, the address field takes the keyboard")
            << QSize(1024, 480) << true << AddressEntry::focusedOnly << int(address);
        QTest::newRow("1024x600, suggestions, typed in the field")
            << QSize(1024, 600) << true << AddressEntry::typedInField << int(suggestions);
    }
    void customerFormOpensAtTop() {
        QFETCH(QSize, window);
        QFETCH(bool, delivery);
        QFETCH(AddressEntry, entry);
        QFETCH(int, inView);
        LayoutRig rig;
        SharedPrefHelper::setMapsApiKey(QStringLiteral("maps-key"));
        SharedPrefHelper::setMapsCountry(QStringLiteral("nz"));
        rig.backend.setReplyForPath(
            "GET", LocationProvider::kPath,
            FakeReply::json(FakeJson{
                {"status", "OK"},
                {"predictions", FakeJson::array({{{"description", "12 Quay Street, Auckland"}},
                                                 {{"description", "12 Queen Street, Auckland"}},
                                                 {{"description", "12 Quarry Road, Drury"}}})}}));
        QVERIFY(rig.start(window));
        app::MyApp* root = rig.root.get();
        OrderProvider& order = root->get<OrderProvider>();
        model::CartHeaderSnapshot header;
        header.localCartId = QStringLiteral("phone-cart-1");
        header.isPhoneOrder = true;
        header.orderCategory = QStringLiteral("phone");
        header.orderType = QStringLiteral("pickup");
        QList<model::CartItem> lines{synctest::flatWhiteLine()};
        LocalDatabase::saveCartSnapshot(header, lines);
        QVERIFY(order.loadCartLocally(header.localCartId));
        apptest::await(root->get<PhoneOrderProvider>().phoneOrderHandlerOnCartProcessOnTap());
        view::CustomerForm* form = nullptr;
        QTRY_VERIFY((form = root->window()->findChild<view::CustomerForm*>()) && form->isVisible());
        QCOMPARE(qobject_cast<view::AlertDialogWidget*>(form) != nullptr, window.width() >= 650);
        auto* scroll =
            root->window()->findChild<QScrollArea*>(QStringLiteral("customerFormScroll"));
        QVERIFY(scroll);
        if (delivery)
            QTest::mouseClick(form->deliverySegment(), Qt::LeftButton);
        if (entry == AddressEntry::keyboardElsewhere) {
            form->firstName()->setFocus();
            form->address()->insert(QStringLiteral("12 Qu"));
        } else if (entry == AddressEntry::focusedOnly) {
            // The field has come under the order type before the cashier taps into it.
            QTest::qWait(100);
            root->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(root->window()));
            QTest::mouseClick(form->address(), Qt::LeftButton);
            QVERIFY(form->address()->hasFocus());
        } else if (entry == AddressEntry::typedInField) {
            form->address()->setFocus();
            QTest::keyClicks(form->address(), "12 Qu");
        }
        if (entry != AddressEntry::none && entry != AddressEntry::focusedOnly)
            QTRY_COMPARE(form->suggestionRows().size(), 3);
        // The card follows its rows and the form scrolls where it is asked to.
        QTest::qWait(100);
        QScrollBar* bar = scroll->verticalScrollBar();
        if (inView & top) {
            QCOMPARE(bar->value(), 0);
            const QString first = inViewWhy(form->firstName());
            QVERIFY2(first.isEmpty(), qPrintable(QStringLiteral("First Name: ") + first));
            QLabel* label = nullptr;
            for (QLabel* l : form->findChildren<QLabel*>())
                if (l->text() == QLatin1String("First Name"))
                    label = l;
            const QString heading = inViewWhy(label);
            QVERIFY2(heading.isEmpty(), qPrintable(QStringLiteral("its label: ") + heading));
        }
        // The card grows to its rows after a relayout, which a busy machine may run late.
        QString why;
        if (inView & suggestions)
            QTRY_VERIFY2((why = inViewWhy(form->suggestionList())).isEmpty(),
                         qPrintable(QStringLiteral("suggestions: ") + why));
        if (inView & address)
            QTRY_VERIFY2((why = inViewWhy(form->address())).isEmpty(),
                         qPrintable(QStringLiteral("address: ") + why));
        if (inView & save)
            QTRY_VERIFY2((why = inViewWhy(form->saveButton())).isEmpty(),
                         qPrintable(QStringLiteral("Save: ") + why));
    }

    // Each order of the list, tapped, or Enter or Space on it, opens that order and no other (a
    // locked one is only checked, once); its delete button asks about that order and deletes it
    // from the list it is shown in. The last of three, so that a row counted from the wrong end
    // or a first row taken for every row shows.
    void rowActionsReachTheirOrder_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("keptHere");
        QTest::addColumn<RowAction>("action");
        QTest::addColumn<int>("index");
        QTest::newRow("desktop, online, tap") << 1280 << false << RowAction::tap << 2;
        QTest::newRow("desktop, online, Enter") << 1280 << false << RowAction::enter << 2;
        QTest::newRow("desktop, online, delete") << 1280 << false << RowAction::remove << 2;
        QTest::newRow("desktop, kept here, delete") << 1024 << true << RowAction::remove << 1;
        QTest::newRow("phone, online, tap") << 438 << false << RowAction::tap << 2;
        QTest::newRow("phone, online, Enter") << 438 << false << RowAction::enter << 2;
        QTest::newRow("phone, online, Space") << 438 << false << RowAction::space << 1;
        QTest::newRow("phone, online, delete") << 438 << false << RowAction::remove << 2;
        QTest::newRow("phone, kept here, delete") << 438 << true << RowAction::remove << 1;
    }
    void rowActionsReachTheirOrder() {
        QFETCH(int, width);
        QFETCH(bool, keptHere);
        QFETCH(RowAction, action);
        QFETCH(int, index);
        const ListedPhoneOrders orders = keptHere ? kKeptHere : kLongNames;
        LayoutRig rig;
        if (keptHere)
            for (const ListedPhoneOrder& order : orders)
                keepPhoneOrderOnTill(order);
        rig.backend.setReply("POST", "/ActivePhoneOrders",
                             serverPhoneOrders(keptHere ? ListedPhoneOrders{} : orders));
        rig.backend.setReply("POST", "/checkIfPhoneOrderLocked",
                             FakeReply::envelope(2, QStringLiteral("locked")));
        rig.backend.setReply("POST", "/removeCart_phoneorder", FakeReply::envelope(1, "ok"));
        QVERIFY(rig.start(QSize(width, 800)));
        app::MyApp* root = rig.root.get();
        root->navigator().push(app::makePhoneOrdersPage(*root));
        QPointer<view::PhoneOrdersPage> page =
            qobject_cast<view::PhoneOrdersPage*>(root->navigator().currentPage());
        QVERIFY(page);
        PhoneOrderProvider& provider = root->get<PhoneOrderProvider>();
        QTRY_VERIFY(!provider.isLoadingPhoneOrders() && page->shownRows().size() == orders.size());
        QTRY_COMPARE(page->deleteButtons().size(), orders.size());
        QTest::qWait(50);
        QList<QWidget*> lines;
        for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("phoneOrderRow")))
            if (w->isVisible())
                lines << w;
        std::sort(lines.begin(), lines.end(), [&page](const QWidget* a, const QWidget* b) {
            return a->mapTo(page, QPoint(0, 0)).y() < b->mapTo(page, QPoint(0, 0)).y();
        });
        QCOMPARE(lines.size(), orders.size());
        const PhoneOrderModel target = page->shownRows().at(index);
        QWidget* line = lines.at(index);
        // The row's own delete button, found by where it sits, not by its place in a list.
        QPushButton* bin = nullptr;
        for (QPushButton* b : page->deleteButtons())
            if (line->isAncestorOf(b))
                bin = b;
        QVERIFY(bin);
        switch (action) {
        case RowAction::tap:
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(8, line->height() / 2));
            break;
        case RowAction::enter:
        case RowAction::space:
            line->setFocus();
            QTest::keyClick(line, action == RowAction::enter ? Qt::Key_Return : Qt::Key_Space);
            break;
        case RowAction::remove: {
            QTest::mouseClick(bin, Qt::LeftButton);
            QWidget* dialog = nullptr;
            QTRY_VERIFY((dialog = root->window()->findChild<QWidget*>(
                             QStringLiteral("phoneOrderDeleteDialog"))) &&
                        dialog->isVisible());
            bool named = false;
            for (QLabel* l : dialog->findChildren<QLabel*>())
                named = named || l->text().contains(QStringLiteral("Cart ID: ") + target.cartId);
            QVERIFY2(named, "the dialog names the row's cart");
            dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
            break;
        }
        }
        if (action == RowAction::remove) {
            QVERIFY(rig.backend.requestsTo("/checkIfPhoneOrderLocked").isEmpty());
            if (keptHere) {
                QTRY_VERIFY(!LocalDatabase::getCartHeaderById(target.cartId).has_value());
                for (const ListedPhoneOrder& other : orders)
                    if (other.cartId != target.cartId)
                        QVERIFY(LocalDatabase::getCartHeaderById(other.cartId).has_value());
                QVERIFY(rig.backend.requestsTo("/removeCart_phoneorder").isEmpty());
            } else {
                QTRY_COMPARE(rig.backend.requestsTo("/removeCart_phoneorder").size(), 1);
                QCOMPARE(
                    rig.backend.requestsTo("/removeCart_phoneorder").first().queryValue("cart_id"),
                    target.cartId);
            }
        } else {
            QTRY_COMPARE(rig.backend.requestsTo("/checkIfPhoneOrderLocked").size(), 1);
            QCOMPARE(
                rig.backend.requestsTo("/checkIfPhoneOrderLocked").first().queryValue("cart_id"),
                target.cartId);
            // One check per tap, however the tap arrives.
            QTest::qWait(100);
            QCOMPARE(rig.backend.requestsTo("/checkIfPhoneOrderLocked").size(), 1);
            QVERIFY(rig.backend.requestsTo("/removeCart_phoneorder").isEmpty());
        }
    }
};

POS_TEST_CLASS(TestPhoneLayout)
#include "tst_phone_layout.moc"
