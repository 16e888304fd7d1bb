// The phone orders page and the phone-order customer form as the root builds them, at desktop
// and phone widths: every order shows its customer's name and phone number whole, and the form
// opens at its top.
#include "all_pairs.h"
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
#include "providers/phone_order/phone_order_search_provider.h"
#include "sample_cart_line.h"
#include "test_registry.h"
#include "view/checkout/add_customer_dialog.h"
#include "view/phone_order/phone_orders_page.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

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
    // A label that lays its lines out itself (breaking inside a word too long for a line)
    // answers the height its lines take at its width.
    if (label->hasHeightForWidth() && !label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            return QStringLiteral("needs %1 px of height and has %2")
                .arg(needed)
                .arg(label->height());
        // Laid out by the text engine at the room the label paints in, apart from the label's
        // own measure: the lines that takes all have room.
        const int room = inner.width() - 2 * label->margin();
        QTextLayout layout(full, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, room));
            ++lines;
        }
        layout.endLayout();
        const int height = lines * label->fontMetrics().lineSpacing();
        if (height > inner.height() - 2 * label->margin())
            return QStringLiteral("%1 lines of %2 px in %3 px of room need %4 px and have %5")
                .arg(lines)
                .arg(label->fontMetrics().lineSpacing())
                .arg(room)
                .arg(height)
                .arg(inner.height() - 2 * label->margin());
        return inViewWhy(label, inner);
    }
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

// Three orders of a list whose names and numbers are of the lengths named; the first and the
// last of those lengths, the middle one short, so that a row taken for its neighbour shows. Ids
// as this till gives its own carts for the list kept here, as the back end's otherwise.
// A name as wide as `target` pixels in `font` where the font allows it (else the widest below):
// letters of a long name, then narrow letters to make up the last pixels. Never ends in a blank.
QString nameOfWidth(const QFont& font, int target, const QString& pattern) {
    const QFontMetrics metrics(font);
    QString best;
    int bestWidth = -1;
    QString base;
    for (int i = 0; metrics.horizontalAdvance(base) <= target; ++i) {
        base += pattern.at(i % pattern.size());
        if (base.endsWith(QLatin1Char(' ')))
            continue;
        // Up to three narrow letters after it.
        static const QString narrow = QStringLiteral("ilrtfjsce");
        QStringList tails{QString()};
        for (int length = 0; length < 3; ++length)
            for (const QString& tail : QStringList(tails))
                if (tail.size() == length)
                    for (const QChar letter : narrow)
                        tails << tail + letter;
        for (const QString& tail : std::as_const(tails)) {
            const QString name = base + tail;
            const int width = metrics.horizontalAdvance(name);
            if (width <= target &&
                (width > bestWidth || (width == bestWidth && name.size() > best.size()))) {
                best = name;
                bestWidth = width;
            }
        }
    }
    return best;
}

// The name lengths measured from the name's room: a character under the point where its line
// wraps, at it (as wide as the room), a pixel over it and a character over it.
const QStringList kWrapLengths{
    QStringLiteral("a character under the wrap"), QStringLiteral("at the wrap"),
    QStringLiteral("a pixel over the wrap"), QStringLiteral("a character over the wrap")};

// The first and the last order's names at the wrap length named, for a name `room` pixels wide.
QStringList namesAtTheWrap(const QString& length, const QFont& font, int room) {
    QStringList out;
    for (const QString& pattern :
         {QStringLiteral("Mereana Te Whakaaro-Walker of Otara Heights "),
          QStringLiteral("Tane Parata-Rangihuna Whitcombe of Papakura ")}) {
        QString name = nameOfWidth(font, length == kWrapLengths.at(2) ? room + 1 : room, pattern);
        if (length == kWrapLengths.at(0))
            name.chop(1);
        else if (length == kWrapLengths.at(3))
            name += QLatin1Char('W');
        out << name.trimmed();
    }
    return out;
}

ListedPhoneOrders ordersOfLengths(const QString& list, const QString& name, const QString& number,
                                  const QStringList& givenNames = {}) {
    const auto nameOf = [&name, &givenNames](int i) {
        if (!givenNames.isEmpty())
            return givenNames.at(i);
        if (name == QLatin1String("long"))
            return i == 0 ? QStringLiteral("Mereana Te Whakaaro-Walker of Ōtara")
                          : QStringLiteral("Tane Parata-Rangihuna Whitcombe");
        if (name == QLatin1String("very long unbroken"))
            return i == 0 ? QStringLiteral("MereanaTeWhakaaroWalkerOfŌtaraAndManukauHeights")
                          : QStringLiteral("TaneParataRangihunaWhitcombeOfPapakuraSouth");
        return i == 0 ? QStringLiteral("Aroha Ngata") : QStringLiteral("Hemi Walker");
    };
    const auto numberOf = [&number](int i) {
        if (number == QLatin1String("long"))
            return i == 0 ? QStringLiteral("+64 21 555 0101 ext. 2048")
                          : QStringLiteral("(09) 555 0170 / 027 555 0170");
        if (number == QLatin1String("very long unbroken"))
            return i == 0 ? QStringLiteral("+642155501012048209555017002755501")
                          : QStringLiteral("0095550170027555017000210210210");
        return i == 0 ? QStringLiteral("021 555 0101") : QStringLiteral("022 555 0199");
    };
    const bool kept = list == QLatin1String("offline");
    const QStringList ids =
        kept ? QStringList{QStringLiteral("3f6c1e2a-8b4d-4c8e-9f1a-2b3c4d5e6f70"),
                           QStringLiteral("b2d7a9c4-1e3f-4a6b-8c5d-7e9f0a1b2c3d"),
                           QStringLiteral("5e8f0a1b-2c3d-4e5f-8a9b-0c1d2e3f4a5b")}
             : QStringList{QStringLiteral("PH-1001"), QStringLiteral("PH-1002"),
                           QStringLiteral("PH-1003")};
    return {{ids[0], nameOf(0), numberOf(0)},
            {ids[1], QStringLiteral("Wiremu Tane"), QStringLiteral("027 555 0133")},
            {ids[2], nameOf(1), numberOf(1)}};
}

QSize windowOf(const QString& width) {
    return QSize(width.section(QLatin1Char(' '), 1).toInt(), 800);
}

// How the address reaches the customer form before its suggestions come.
enum class AddressEntry { none, keyboardElsewhere, typedInField, focusedOnly };
// What must be in view once the form has settled.
enum FormView { top = 1, suggestions = 2, save = 4, address = 8 };

} // namespace

Q_DECLARE_METATYPE(ListedPhoneOrders)
Q_DECLARE_METATYPE(AddressEntry)

class TestPhoneLayout : public QObject {
    Q_OBJECT
private slots:
    // The phone orders page of the window's size, with the list kept on this till, the online
    // list or a search's results: every customer name and phone number shows whole, however long
    // (a name or number without a blank too), and every delete button too.
    void namesAndPhonesWhole_data() {
        QList<testsupport::PairDimension> dims = phoneListDimensions();
        dims[2].values << kWrapLengths;
        testsupport::pairRows(dims, {},
                              {// Picked by hand before: the lists of each width.
                               {"online", "desktop 1280", "short", "short"},
                               {"online", "desktop 1280", "long", "long"},
                               {"offline", "desktop 1024", "long", "long"},
                               {"online", "phone 438", "short", "short"},
                               {"online", "phone 438", "long", "long"},
                               {"offline", "phone 438", "long", "long"},
                               {"online", "phone 360", "long", "long"},
                               {"offline", "phone 360", "long", "long"}});
    }
    void namesAndPhonesWhole() {
        QFETCH(testsupport::PairCase, row);
        const QString list = row["list"];
        ListedPhoneOrders orders = ordersOfLengths(list, row["name"], row["number"]);
        const QSize window = windowOf(row["width"]);
        QPointer<view::PhoneOrdersPage> page = openList(list, orders, window);
        QVERIFY(page);
        if (kWrapLengths.contains(row["name"])) {
            // The names' room at this width, read from the list as shown, gives their lengths.
            QTRY_COMPARE(shownLabels(page, QStringLiteral("phoneOrderName")).size(), orders.size());
            QTest::qWait(50);
            const QLabel* first = shownLabels(page, QStringLiteral("phoneOrderName")).first();
            const int room = first->contentsRect().width() - 2 * first->margin();
            const QStringList names = namesAtTheWrap(row["name"], first->font(), room);
            const int wide = first->fontMetrics().horizontalAdvance(names.first());
            // As wide as the room, or a pixel wider, where the row asks for it.
            if (row.is("name", "at the wrap") || row.is("name", "a pixel over the wrap")) {
                const int wanted = row.is("name", "at the wrap") ? room : room + 1;
                QVERIFY2(wide == wanted,
                         qPrintable(QStringLiteral("%1 px for %2").arg(wide).arg(wanted)));
            }
            orders = ordersOfLengths(list, row["name"], row["number"], names);
            page = openList(list, orders, window);
            QVERIFY(page);
        }
        QCOMPARE(page->isPhone(), window.width() < 650);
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
        QCOMPARE(rows.size(), orders.size());
        for (int i = 0; i < rows.size(); ++i) {
            QString name;
            QTRY_VERIFY2((name = wholeWhy(names[i], rows[i].customerName)).isEmpty(),
                         qPrintable(rows[i].customerName + QStringLiteral(": ") + name));
            const QString phone = rows[i].phone.value_or(QString());
            QString number;
            QTRY_VERIFY2((number = wholeWhy(phones[i], phone)).isEmpty(),
                         qPrintable(phone + QStringLiteral(": ") + number));
        }
        const QList<QPushButton*> bins = page->deleteButtons();
        QCOMPARE(bins.size(), orders.size());
        for (QPushButton* bin : bins) {
            const QString why = inViewWhy(bin);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT"); !folder.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/phone_layout"));
            page->window()->grab().save(folder +
                                        QStringLiteral("/phone_layout/%1.png")
                                            .arg(QString::fromLatin1(QTest::currentDataTag())));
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

    // Each order of the list, tapped on a cell or beside its delete button, or Enter or Space
    // on it, opens that order and no other (one kept here opens into the cart; one of the back
    // end's is only checked, once, as it is locked); its delete button asks about that order
    // and, confirmed, deletes it from where it is kept; refused, deletes nothing. The first, the
    // middle or the last of three, so that a row counted from the wrong end or a first row taken
    // for every row shows.
    void rowActionsReachTheirOrder_data() {
        QList<testsupport::PairDimension> dims = phoneListDimensions();
        dims.removeLast(); // the number's length: the name's already varies the rows' heights
        dims[2].name = QStringLiteral("lengths");
        dims << testsupport::PairDimension{QStringLiteral("action"),
                                           {QStringLiteral("tap a cell"),
                                            QStringLiteral("tap beside delete"),
                                            QStringLiteral("Enter"), QStringLiteral("Space"),
                                            QStringLiteral("delete"),
                                            QStringLiteral("delete, then No")}}
             << testsupport::PairDimension{
                    QStringLiteral("position"),
                    {QStringLiteral("first"), QStringLiteral("middle"), QStringLiteral("last")}};
        // A row counted wrong in one list only (the last of a search's results) shows only
        // where list, action and position meet: every such meeting is held.
        testsupport::strongerRows(dims, {3, {"list", "action", "position"}}, {},
                                  {// Picked by hand before.
                                   {"online", "desktop 1280", "long", "tap a cell", "last"},
                                   {"online", "desktop 1280", "long", "Enter", "last"},
                                   {"online", "desktop 1280", "long", "delete", "last"},
                                   {"offline", "desktop 1024", "long", "delete", "last"},
                                   {"online", "phone 438", "long", "tap a cell", "last"},
                                   {"online", "phone 438", "long", "Enter", "last"},
                                   {"online", "phone 438", "long", "Space", "middle"},
                                   {"online", "phone 438", "long", "delete", "last"},
                                   {"offline", "phone 438", "long", "delete", "last"}});
    }
    void rowActionsReachTheirOrder() {
        QFETCH(testsupport::PairCase, row);
        const QString list = row["list"];
        const QString action = row["action"];
        const bool kept = list == QLatin1String("offline");
        const ListedPhoneOrders orders = ordersOfLengths(list, row["lengths"], row["lengths"]);
        const int index = row.index(QStringLiteral("position"));
        QPointer<view::PhoneOrdersPage> page = openList(list, orders, windowOf(row["width"]));
        QVERIFY(page);
        app::MyApp* root = m_rig->root.get();
        QTRY_COMPARE(page->deleteButtons().size(), orders.size());
        // A slow build (the sanitizer's) shows the rows a while after their buttons are made.
        const auto shownRows = [&page] {
            QList<QWidget*> shown;
            for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("phoneOrderRow")))
                if (w->isVisible())
                    shown << w;
            return shown;
        };
        QTRY_COMPARE(shownRows().size(), orders.size());
        QList<QWidget*> lines = shownRows();
        std::sort(lines.begin(), lines.end(), [&page](const QWidget* a, const QWidget* b) {
            return a->mapTo(page, QPoint(0, 0)).y() < b->mapTo(page, QPoint(0, 0)).y();
        });
        QCOMPARE(lines.size(), orders.size());
        const PhoneOrderModel target = page->shownRows().at(index);
        QWidget* line = lines.at(index);
        // The row's own delete button and name, found by where they sit, not by a list's order.
        QPushButton* bin = nullptr;
        for (QPushButton* b : page->deleteButtons())
            if (line->isAncestorOf(b))
                bin = b;
        QVERIFY(bin);
        QLabel* name = nullptr;
        for (QLabel* l : shownLabels(page, QStringLiteral("phoneOrderName")))
            if (line->isAncestorOf(l))
                name = l;
        QVERIFY(name);
        const bool removing = action.startsWith(QLatin1String("delete"));
        if (action == QLatin1String("tap a cell")) {
            QTest::mouseClick(line, Qt::LeftButton, {}, name->mapTo(line, name->rect().center()));
        } else if (action == QLatin1String("tap beside delete")) {
            QWidget* cell = bin->parentWidget();
            QTest::mouseClick(line, Qt::LeftButton, {}, cell->mapTo(line, QPoint(2, 2)));
        } else if (action == QLatin1String("Enter") || action == QLatin1String("Space")) {
            line->setFocus();
            QTest::keyClick(line,
                            action == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Space);
        } else {
            QTest::mouseClick(bin, Qt::LeftButton);
            QWidget* dialog = nullptr;
            QTRY_VERIFY((dialog = root->window()->findChild<QWidget*>(
                             QStringLiteral("phoneOrderDeleteDialog"))) &&
                        dialog->isVisible());
            bool named = false;
            for (QLabel* l : dialog->findChildren<QLabel*>())
                named = named || l->text().contains(QStringLiteral("Cart ID: ") + target.cartId);
            QVERIFY2(named, "the dialog names the row's cart");
            const bool yes = action == QLatin1String("delete");
            dialog
                ->findChild<QPushButton*>(yes ? QStringLiteral("acceptButton")
                                              : QStringLiteral("declineButton"))
                ->click();
            QTRY_VERIFY(!dialog->isVisible() || !root->window()->findChild<QWidget*>(
                                                    QStringLiteral("phoneOrderDeleteDialog")));
        }
        const auto removes = [this] { return m_rig->backend.requestsTo("/removeCart_phoneorder"); };
        const auto checks = [this] {
            return m_rig->backend.requestsTo("/checkIfPhoneOrderLocked");
        };
        OrderProvider& order = root->get<OrderProvider>();
        if (action == QLatin1String("delete")) {
            QVERIFY(checks().isEmpty());
            if (kept) {
                // The delete runs behind its confirmation and the list's reload; a sanitizer
                // build on a loaded machine takes more than the default wait.
                QTRY_VERIFY_WITH_TIMEOUT(
                    !LocalDatabase::getCartHeaderById(target.cartId).has_value(), 20000);
                for (const ListedPhoneOrder& other : orders)
                    if (other.cartId != target.cartId)
                        QVERIFY(LocalDatabase::getCartHeaderById(other.cartId).has_value());
                QVERIFY(removes().isEmpty());
            } else {
                // A search's row is the back end's, whichever list lies under the search.
                QTRY_COMPARE(removes().size(), 1);
                QCOMPARE(removes().first().queryValue("cart_id"), target.cartId);
                if (list == QLatin1String("search results over the offline list"))
                    QVERIFY(LocalDatabase::getCartHeaderById(
                                ordersOfLengths(QStringLiteral("offline"), QStringLiteral("short"),
                                                QStringLiteral("short"))
                                    .first()
                                    .cartId)
                                .has_value());
            }
        } else if (removing) {
            QTest::qWait(100);
            QVERIFY(removes().isEmpty() && checks().isEmpty());
            if (kept)
                for (const ListedPhoneOrder& o : orders)
                    QVERIFY(LocalDatabase::getCartHeaderById(o.cartId).has_value());
        } else if (kept) {
            // Kept here: it opens into the cart without asking the back end.
            QTRY_VERIFY(order.currentLocalCartId() == target.cartId &&
                        !order.onlineCartItems().isEmpty());
            QVERIFY(checks().isEmpty() && removes().isEmpty());
        } else {
            QTRY_COMPARE(checks().size(), 1);
            QCOMPARE(checks().first().queryValue("cart_id"), target.cartId);
            // One check per tap, however the tap arrives.
            QTest::qWait(100);
            QCOMPARE(checks().size(), 1);
            QVERIFY(removes().isEmpty());
        }
    }

    void cleanupTestCase() { m_rig.reset(); }

private:
    // The list, width and lengths that the phone orders page's rows depend on.
    static QList<testsupport::PairDimension> phoneListDimensions() {
        const QStringList lengths{QStringLiteral("short"), QStringLiteral("long"),
                                  QStringLiteral("very long unbroken")};
        return {{QStringLiteral("list"),
                 {QStringLiteral("offline"), QStringLiteral("online"),
                  QStringLiteral("search results over the online list"),
                  QStringLiteral("search results over the offline list")}},
                {QStringLiteral("width"),
                 {QStringLiteral("desktop 1280"), QStringLiteral("desktop 1024"),
                  QStringLiteral("phone 438"), QStringLiteral("phone 360")}},
                {QStringLiteral("name"), lengths},
                {QStringLiteral("number"), lengths}};
    }

    // One root for every row of a function: the window takes the row's size, and what the row
    // before left (the page, a search, orders kept here, a cart) goes first.
    QPointer<view::PhoneOrdersPage> openList(const QString& list, const ListedPhoneOrders& orders,
                                             QSize window) {
        if (!m_rig) {
            m_rig = std::make_unique<LayoutRig>();
            if (!m_rig->start(window))
                return nullptr;
        }
        app::MyApp* root = m_rig->root.get();
        while (root->navigator().pop()) {
        }
        root->get<PhoneOrderSearchProvider>().stopSearching();
        root->get<PhoneOrderProvider>().clearPhoneOrdersList();
        root->get<OrderProvider>().clearCartLocally();
        for (const model::CartHeaderSnapshot& cart : LocalDatabase::getPendingPhoneOrderCarts())
            LocalDatabase::deleteCartSnapshot(cart.localCartId);
        root->window()->resize(window);
        QTest::qWait(50);

        const bool kept = list == QLatin1String("offline");
        const bool searched = list.startsWith(QLatin1String("search results"));
        // Under a search over the till's own list, that list holds an order the search does not.
        const bool keptUnder = list == QLatin1String("search results over the offline list");
        const ListedPhoneOrders under =
            keptUnder ? ordersOfLengths(QStringLiteral("offline"), QStringLiteral("short"),
                                        QStringLiteral("short"))
                            .mid(0, 1)
                      : ListedPhoneOrders{};
        if (kept)
            for (const ListedPhoneOrder& order : orders)
                keepPhoneOrderOnTill(order);
        for (const ListedPhoneOrder& order : under)
            keepPhoneOrderOnTill(order);
        m_rig->backend.setReply("POST", "/ActivePhoneOrders",
                                serverPhoneOrders(kept || searched ? ListedPhoneOrders{} : orders));
        m_rig->backend.setReply("POST", "/checkIfPhoneOrderLocked",
                                FakeReply::envelope(2, QStringLiteral("locked")));
        m_rig->backend.setReply("POST", "/removeCart_phoneorder", FakeReply::envelope(1, "ok"));
        m_rig->backend.clearRequests();
        root->navigator().push(app::makePhoneOrdersPage(*root));
        QPointer<view::PhoneOrdersPage> page =
            qobject_cast<view::PhoneOrdersPage*>(root->navigator().currentPage());
        if (!page)
            return nullptr;
        PhoneOrderProvider& provider = root->get<PhoneOrderProvider>();
        // Every order of this row listed, each once, whatever order the list keeps.
        const auto listsTheseOrders = [&page, &orders] {
            const QList<PhoneOrderModel> rows = page->shownRows();
            if (rows.size() != orders.size())
                return false;
            for (const ListedPhoneOrder& o : orders)
                if (std::count_if(rows.begin(), rows.end(), [&o](const PhoneOrderModel& r) {
                        return r.cartId == o.cartId && r.customerName == o.name &&
                               r.phone.value_or(QString()) == o.phone;
                    }) != 1)
                    return false;
            return true;
        };
        if (!QTest::qWaitFor([&] {
                return page && !provider.isLoadingPhoneOrders() &&
                       provider.listType() == (kept || keptUnder ? PhoneOrderListType::offline
                                                                 : PhoneOrderListType::online) &&
                       (searched ? page->shownRows().size() == under.size() : listsTheseOrders());
            }))
            return nullptr;
        if (searched) {
            // The search asks the back end, whose answer holds the orders.
            m_rig->backend.setReply("POST", "/ActivePhoneOrders", serverPhoneOrders(orders));
            apptest::await(root->get<PhoneOrderSearchProvider>().searchItems(QStringLiteral("a")));
            if (!QTest::qWaitFor([&] { return page && listsTheseOrders(); }))
                return nullptr;
            m_rig->backend.clearRequests();
        }
        return page;
    }

    std::unique_ptr<LayoutRig> m_rig;
};

POS_TEST_CLASS(TestPhoneLayout)
#include "tst_phone_layout.moc"
