/*
 * Holds the side drawer's rules as functions without state: which rows a user gets, in which order
 * and under which titles, how a merchant key is masked, and when table orders are refused.
 * drawerRows works from the user type, the retail flag and the drawer's form, and marks each row
 * with the answer of isDrawerEntryBuilt.
 */
#include "view/home/drawer_entries.h"

#include "constants/constant_colors.h"

namespace view {

namespace {
// The toolkit's light green behind the phone-size drawer's table and phone order rows.
constexpr quint32 kLightGreen = 0xFF8BC34A;
} // namespace

// There is no default case, so a compiler that checks enum switches can point out an entry not
// listed; until it gets a case it counts as not built.
bool isDrawerEntryBuilt(DrawerEntry entry) {
    switch (entry) {
    case DrawerEntry::Profile:
    case DrawerEntry::HomeLayout:
    case DrawerEntry::ModeSwitch:
    case DrawerEntry::Settings:
    case DrawerEntry::OfflineOrders:
    case DrawerEntry::PendingCarts:
    case DrawerEntry::AllOrders:
    case DrawerEntry::TableOrders:
    case DrawerEntry::AddTable:
    case DrawerEntry::KioskSetup:
    case DrawerEntry::PhoneOrders:
        return true;
    }
    return false;
}

// The order of the add calls is the order of the rows. A retail cashier on a drawer that is not
// mobile gets Profile, All orders, Offline orders, Kiosk Setup, Pending carts, Add table, Switch
// to Hospitality Mode and Settings.
QList<DrawerRow> drawerRows(const DrawerInput& input) {
    // Lower-cased so that "Cashier" and "cashier" match. Other types get neither the cashier's
    // rows nor the waiter's limits.
    const QString type = input.userType.toLower();
    const bool cashier = type == QLatin1String("cashier");
    const bool waiter = type == QLatin1String("waiter");
    const bool retail = input.isRetailMode;
    const bool mobile = input.form == DrawerForm::Mobile;

    QList<DrawerRow> rows;
    const auto add = [&](DrawerEntry entry, const QString& title, bool green = false) {
        // The green flag counts only in the mobile form; elsewhere those rows stay white.
        const quint32 background = mobile && green ? kLightGreen : constants::kWhite;
        rows.append(DrawerRow{entry, title, background, isDrawerEntryBuilt(entry)});
    };
    add(DrawerEntry::Profile, QStringLiteral("Profile"));
    // The title names the page the row leads to, so on the max home page it reads "Home".
    if (!retail)
        add(DrawerEntry::HomeLayout, input.isOnMaxHomePage ? QStringLiteral("Home")
                                                           : (mobile ? QStringLiteral("Max Home")
                                                                     : QStringLiteral("Max home")));
    // In retail mode only waiters get table orders; outside it the user type does not matter.
    if (retail ? waiter : true)
        add(DrawerEntry::TableOrders, QStringLiteral("Table orders"), true);
    if (!retail && !waiter)
        add(DrawerEntry::PhoneOrders, QStringLiteral("Phone orders"), true);
    add(DrawerEntry::AllOrders, QStringLiteral("All orders"));
    if (cashier) {
        add(DrawerEntry::OfflineOrders, QStringLiteral("Offline orders"));
        if (!mobile)
            add(DrawerEntry::KioskSetup, QStringLiteral("Kiosk Setup"));
        add(DrawerEntry::PendingCarts, QStringLiteral("Pending carts"));
        add(DrawerEntry::AddTable, QStringLiteral("Add table"));
    }
    if (!waiter && !mobile)
        add(DrawerEntry::ModeSwitch, retail ? QStringLiteral("Switch to Hospitality Mode")
                                            : QStringLiteral("Switch to Retail Mode"));
    add(DrawerEntry::Settings, QStringLiteral("Settings"));
    return rows;
}

// Keeps the key's length and shows its last four characters: "ABCDEFGHIJ" becomes six bullets and
// "GHIJ".
QString maskMerchantKey(const QString& key) {
    const QChar bullet(0x2022);
    // A key of four characters or fewer would otherwise be shown in full, so it becomes bullets
    // only.
    if (key.size() <= 4)
        return QString(key.size(), bullet);
    return QString(key.size() - 4, bullet) + key.right(4);
}

// Returns the message to show, or nullopt when table orders may open. Offline mode refuses even
// while connected.
std::optional<QString> tableOrdersRefusal(bool isOfflineMode, bool isConnected) {
    if (isOfflineMode || !isConnected)
        return QStringLiteral("Table orders are only available when online. Please check your "
                              "internet connection and ensure you are not in offline mode.");
    return std::nullopt;
}

} // namespace view
