// The customer's points label, worded by the back end, in the retail home's bottom bar at the two
// till sizes and in the cart tab at phone size, as the application builds them: whatever its
// length it shows whole lines within its column, and the totals keep their half of the bar.
#include "layout_check.h"
#include "orders_root.h"
#include "test_registry.h"

#include "data/local_database.h"
#include "model/cart_item_model.h"
#include "providers/bottom_bar/bottom_bar_provider.h"
#include "providers/customer_info/customer_info_provider.h"
#include "providers/order/order_provider.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace {

// `count` lines in the cashier's local cart.
void fillPointsCart(OrderProvider& order, int count) {
    // Each line has quantity 1 and a total of 9.00, and its own item id and local line id: a count
    // of 2 stores items 301 and 302 as points-line-1 and points-line-2.
    QList<model::CartItem> lines;
    for (int i = 1; i <= count; ++i) {
        model::CartItem line;
        line.categoryId = QStringLiteral("7");
        line.itemId = QString::number(300 + i);
        line.itemName = QStringLiteral("Sourdough loaf %1").arg(i);
        line.price = QStringLiteral("9.00|Loaf|1");
        line.qty = QStringLiteral("1");
        line.discount = QStringLiteral("0.00");
        line.totalPrice = QStringLiteral("9.00");
        line.localLineId = QStringLiteral("points-line-%1").arg(i);
        lines.append(line);
    }
    model::CartHeaderSnapshot header;
    // The cart id has to exist before the snapshot is saved: the lines are stored under it, and
    // loadCartLocally then reads the same id back into the provider.
    header.localCartId = order.ensureLocalCartId();
    LocalDatabase::saveCartSnapshot(header, lines);
    QVERIFY(order.loadCartLocally(header.localCartId));
}

// The name alone may find a widget that is built but not on show, so the first visible match is
// taken. Null when none is visible, which callers treat as "not there yet".
QWidget* shownNamed(QWidget* window, const QString& name) {
    for (QWidget* widget : window->findChildren<QWidget*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// What the layout check finds wrong with `widget` (by its object name) in the window.
QStringList breaksOf(QWidget* window, QSize size, const QString& name) {
    // The match is on '#', the name and a space after it, so asking for pointsLabel does not pick
    // up an entry for a longer name that merely starts the same way.
    QStringList out;
    for (const QString& entry : demolayout::layoutBreaks(window, size))
        if (entry.contains(QLatin1Char('#') + name + QLatin1Char(' ')))
            out << entry;
    return out;
}

} // namespace

class PointsLabelTest : public QObject {
    Q_OBJECT
private slots:
    void pointsLabelShowsWholeLines() {
        // One text that fits, one with spaces to wrap at, and one without a space, which cannot be
        // broken between words.
        const QList<std::pair<QString, QString>> labels = {
            {QStringLiteral("short"), QStringLiteral("Available points: 340")},
            {QStringLiteral("long"),
             QStringLiteral("Available points: 12,345 (worth $123.45 off a next visit to any of "
                            "our three Demo Bistro stores in Ponsonby, Grey Lynn and Mt Eden)")},
            {QStringLiteral("very long unbroken"),
             QStringLiteral("Availablepoints:12345worth$123.45offanextvisittoanyofourthreeDemo"
                            "BistrostoresinPonsonbyGreyLynnandMtEden")},
        };
        const QList<QSize> sizes = {QSize(1280, 800), QSize(1024, 768), QSize(400, 800)};
        ordersroot::OrdersRoot r(1280);
        QWidget* window = r.root->window();
        r.settings.setIsRetailMode(true);
        fillPointsCart(r.root->get<OrderProvider>(), 2);
        for (const QSize size : sizes) {
            // Only the 400 px size falls below 650, so two sizes are measured as tills and one as
            // a phone.
            const bool phone = size.width() < 650;
            window->resize(size);
            // At phone size the label is in the cart tab, index 1, and stays invisible to
            // shownNamed until that tab is current. The phone size comes last in the list, so the
            // till sizes run before the tab is changed.
            if (phone)
                r.root->get<BottomBarProvider>().updateCurrentIndex(1);
            for (const auto& [kind, text] : labels) {
                const QString at = QStringLiteral("%1 label at %2 x %3")
                                       .arg(kind)
                                       .arg(size.width())
                                       .arg(size.height());
                // Only the label text changes from case to case. The points stay at 12345 even
                // where the short text says 340, so a label worded from the number would not
                // match.
                model::CustomerDetailsModel customer;
                customer.clientId = QStringLiteral("41");
                customer.firstName = QStringLiteral("Aroha");
                customer.availablePoints = 12345;
                customer.availablePointsLabel = text;
                r.root->get<CustomerInfoProvider>().setSelectedCustomer(customer);
                // The whole text is the label's tool tip once it may be cut, else its text.
                const auto shownLabel = [window, text]() -> QLabel* {
                    // Looked up afresh on each call, as the bar may have been redrawn. Null also
                    // while the label still has the text of the case before, so the wait goes on
                    // until the new customer is shown.
                    auto* label = qobject_cast<QLabel*>(shownNamed(window, "pointsLabel"));
                    if (!label)
                        return nullptr;
                    const QString whole =
                        label->toolTip().isEmpty() ? label->text() : label->toolTip();
                    return whole.trimmed() == text ? label : nullptr;
                };
                QTRY_VERIFY2(shownLabel(), qPrintable(at + QStringLiteral(": no points label")));
                // Retried because the layout may settle after the text has arrived. The message
                // asks for the breaks again, so it lists what is still wrong when the wait gives
                // up.
                QTRY_VERIFY2(breaksOf(window, size, QStringLiteral("pointsLabel")).isEmpty(),
                             qPrintable(at + QLatin1Char('\n') +
                                        breaksOf(window, size, QStringLiteral("pointsLabel"))
                                            .join(QLatin1Char('\n'))));
                // Found again after the wait: a reply landing under it draws the bar anew.
                QLabel* label = nullptr;
                QTRY_VERIFY2((label = shownLabel()) != nullptr,
                             qPrintable(at + QStringLiteral(": no points label")));
                // The line breaks are in the label's own text, so splitting it counts the lines:
                // one without a break gives 1, and 2 is the limit.
                const QStringList lines = label->text().split(QLatin1Char('\n'));
                QVERIFY2(lines.size() <= 2, qPrintable(at));
                // What fits is shown whole; what does not keeps a readable start.
                if (kind == QLatin1String("short"))
                    QCOMPARE(label->text().trimmed(), text);
                // All three texts begin with these nine letters, the unbroken one too, so this
                // holds however much is cut from the end.
                QVERIFY2(label->text().startsWith(QStringLiteral("Available")), qPrintable(at));
                // The label's corner is mapped into the window's coordinates first, since its own
                // position is relative to its parent.
                QVERIFY2(QRect(QPoint(0, 0), window->size())
                             .contains(QRect(label->mapTo(window, QPoint(0, 0)), label->size())),
                         qPrintable(at + QStringLiteral(": the label reaches past the window")));
                // Phone size skips the checks on the two halves and the picture for each text. One
                // picture is taken after the loop, with the unbroken text on show.
                if (phone)
                    continue;
                // The totals keep their half of the bar, and the total shows whole.
                const auto widthOf = [window](const char* name) {
                    // A hidden or absent widget gives -1. The checks for more than 0 are needed
                    // beside the comparison, as two absent halves would otherwise count as equal.
                    QWidget* shown = shownNamed(window, QString::fromLatin1(name));
                    return shown ? shown->width() : -1;
                };
                // Two pixels of difference are allowed because an odd width cannot be halved
                // evenly: 1023 px splits into 511 and 512.
                QTRY_VERIFY2(widthOf("retailTotals") > 0 && widthOf("retailActions") > 0 &&
                                 std::abs(widthOf("retailTotals") - widthOf("retailActions")) <= 2,
                             qPrintable(at + QStringLiteral(": totals %1 px, actions %2 px")
                                                 .arg(widthOf("retailTotals"))
                                                 .arg(widthOf("retailActions"))));
                QVERIFY2(breaksOf(window, size, QStringLiteral("retailTotalValue")).isEmpty(),
                         qPrintable(at + QLatin1Char('\n') +
                                    breaksOf(window, size, QStringLiteral("retailTotalValue"))
                                        .join(QLatin1Char('\n'))));
                if (const QString folder = qEnvironmentVariable("POS_TEST_OUTPUT");
                    !folder.isEmpty() && kind != QLatin1String("short")) {
                    QDir().mkpath(folder + QStringLiteral("/demo_layout"));
                    window->grab().save(folder +
                                        QStringLiteral("/demo_layout/points %1.png").arg(at));
                }
            }
            // The folder was made by the till sizes, which come earlier in the list, so the
            // picture can be saved without mkpath here.
            if (phone && !QString(qgetenv("POS_TEST_OUTPUT")).isEmpty())
                window->grab().save(QString::fromLocal8Bit(qgetenv("POS_TEST_OUTPUT")) +
                                    QStringLiteral("/demo_layout/points phone.png"));
        }
    }
};

POS_TEST_CLASS(PointsLabelTest)
#include "tst_points_label.moc"
