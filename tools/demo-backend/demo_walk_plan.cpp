/*
 * Holds the fixed table of demo walks and answers questions about it: which walks a typed list
 * selects, how they are printed and how long they may take. The table's order matters twice, since
 * it is the running order and also what lets needed walks be gathered in a single pass. The
 * selection is returned as copies in table order, and the listing and the budget work on whatever
 * list they are given.
 */
#include "demo_walk_plan.h"

#include <QSet>

#include <algorithm>

namespace demobackend {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A new walk needs a unique name, since names are how walks are found, and a place below every
// walk it needs. The name "sign-in" is also written out in chosenWalks(), so the two must change
// together.
const QList<WalkInfo>& allWalks() {
    // The budgets are a few times what each walk takes while a full build runs beside it.
    static const QList<WalkInfo> walks = {
        {QStringLiteral("sign-in"),
         60,
         QStringLiteral("merchant key, login, the first download and the signed-in home"),
         {}},
        {QStringLiteral("home"),
         40,
         QStringLiteral("categories, search, item details and the compact home"),
         {}},
        {QStringLiteral("orders"), 30, QStringLiteral("fast orders at both widths"), {}},
        {QStringLiteral("printing"),
         30,
         QStringLiteral("an online order, a table ticket and the send-to-printer dialog"),
         {}},
        {QStringLiteral("online-orders"),
         40,
         QStringLiteral("the day's orders, an order's details, the status dialogs and an accept "
                        "that prints"),
         {QStringLiteral("printing")}},
        {QStringLiteral("bell"),
         40,
         QStringLiteral("the new-order bell and its panel; a new order that rings and prints, "
                        "then opened and viewed"),
         {QStringLiteral("printing")}},
        {QStringLiteral("cart"), 40, QStringLiteral("the cart panel and its dialogs"), {}},
        {QStringLiteral("customers"),
         30,
         QStringLiteral("the cart's customer picker searching \"ar\" and the add-customer page"),
         {}},
        {QStringLiteral("phone-orders"),
         60,
         QStringLiteral("a new phone order through the customer form, saved and its ticket "
                        "printed; the phone orders pages: open orders, a locked one, the delete "
                        "question, one opened into the cart, and the offline list with Sync"),
         {}},
        {QStringLiteral("sale"), 40, QStringLiteral("cash sales, placed and queued"), {}},
        {QStringLiteral("card"), 60, QStringLiteral("card sales, approved and declined"), {}},
        {QStringLiteral("checkout"),
         30,
         QStringLiteral("the payment, success and e-mail dialogs"),
         {}},
        {QStringLiteral("printers"),
         30,
         QStringLiteral("adding a printer, its settings and the receipt switches"),
         {}},
        {QStringLiteral("vouchers"), 30, QStringLiteral("a voucher and points on the cart"), {}},
        {QStringLiteral("settings"), 30, QStringLiteral("the settings page"), {}},
        {QStringLiteral("customer-display"),
         30,
         QStringLiteral("the customer display switched on, welcoming, then showing two lines"),
         {}},
        {QStringLiteral("tables"),
         40,
         QStringLiteral("table orders, a bill, moving and taking it over, adding a table; the "
                        "waiter offline"),
         {}},
        {QStringLiteral("offline"),
         30,
         QStringLiteral("offline orders, their details and pending carts"),
         {}},
        {QStringLiteral("split"),
         90,
         QStringLiteral("table 8's bill of 100.00 split three ways (a share by card, a placement "
                        "refused once), table 7's split continued, its tile and a split order's "
                        "payment history"),
         {}},
        {QStringLiteral("retail"),
         30,
         QStringLiteral("the retail home: scans, a customer, text search, an unknown code"),
         {}},
        {QStringLiteral("kiosk"),
         60,
         QStringLiteral("kiosk setup, the shell's idle warning, an order paid by card and the "
                        "staff exit"),
         {}},
        {QStringLiteral("logout"),
         40,
         QStringLiteral("the drawer, a queued order the back end refuses and the logout"),
         {}},
        {QStringLiteral("initial-sync"),
         60,
         QStringLiteral("signing in again while the first download fails, then Retry Sync"),
         {QStringLiteral("logout")}},
    };
    return walks;
}

// Checks the names first, then adds what they need, then filters the table. For example, "bell"
// brings in "printing", and the result is sign-in, printing, bell, whatever order the names were
// typed in.
std::optional<QList<WalkInfo>> chosenWalks(const QString& names, QString* error) {
    const QList<WalkInfo>& walks = allWalks();
    // A set, so a name given twice, or both typed and needed, selects its walk once.
    QSet<QString> wanted;
    for (const QString& raw : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Spaces around a name are dropped, so "cart, sale" works. An entry of spaces alone is
        // skipped, which makes a list of nothing but spaces and commas count as empty.
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const bool known = std::any_of(walks.begin(), walks.end(),
                                       [&name](const WalkInfo& walk) { return walk.name == name; });
        if (!known) {
            // The caller may pass null when it does not want the message. Both texts go into one
            // arg() call, so a "%2" typed inside the unknown name is not replaced by the list of
            // walks.
            if (error) {
                QStringList all;
                for (const WalkInfo& walk : walks)
                    all << walk.name;
                *error = QStringLiteral("no walk is called \"%1\"; the walks are %2")
                             .arg(name, all.join(QStringLiteral(", ")));
            }
            // The first unknown name ends the call, so a partly valid list selects nothing.
            return std::nullopt;
        }
        wanted.insert(name);
    }
    // Read before the needs are added, while an empty set still means that no walk was named.
    const bool everything = wanted.isEmpty();
    // A walk's needs come before it in the list, so one pass from the end gathers them all.
    for (auto walk = walks.rbegin(); walk != walks.rend(); ++walk)
        if (wanted.contains(walk->name))
            for (const QString& need : walk->needs)
                wanted.insert(need);
    // Filtering the table, not the set, restores the running order, as a QSet has none. With
    // "initial-sync" the set also holds "logout", and the result is sign-in, logout, initial-sync.
    QList<WalkInfo> chosen;
    for (const WalkInfo& walk : walks)
        if (everything || walk.name == QLatin1String("sign-in") || wanted.contains(walk.name))
            chosen.append(walk);
    return chosen;
}

// Tabs separate the fields and a newline ends each walk, so a name or description in the table
// must contain neither.
QString walkListing(const QList<WalkInfo>& walks) {
    QString out;
    for (const WalkInfo& walk : walks)
        out += walk.name + QLatin1Char('\t') + QString::number(walk.budgetSeconds) +
               QLatin1Char('\t') + walk.what + QLatin1Char('\n');
    return out;
}

// A plain sum, because the walks run one after another: sign-in, printing and bell give 60 + 30 +
// 40 = 130 seconds, and the whole table gives 970. An empty list gives 0.
int budgetOf(const QList<WalkInfo>& walks) {
    int seconds = 0;
    for (const WalkInfo& walk : walks)
        seconds += walk.budgetSeconds;
    return seconds;
}

} // namespace demobackend
