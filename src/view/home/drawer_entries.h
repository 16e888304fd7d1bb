#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace view {

enum class DrawerEntry {
    Profile,
    HomeLayout,
    TableOrders,
    PhoneOrders,
    AllOrders,
    OfflineOrders,
    KioskSetup,
    PendingCarts,
    AddTable,
    ModeSwitch,
    Settings,
};

enum class DrawerForm { Desktop, Mobile };

struct DrawerInput {
    QString userType; // compared in lower case
    bool isRetailMode = false;
    bool isOnMaxHomePage = false;
    DrawerForm form = DrawerForm::Desktop;
};

struct DrawerRow {
    DrawerEntry entry;
    QString title;
    quint32 background;
    // False while the page the entry opens is not part of the application yet: the row is shown
    // greyed and a tap does nothing.
    bool available;

    friend bool operator==(const DrawerRow&, const DrawerRow&) = default;
};

// The rows of the drawer for that user and mode, in order; rows that are not shown take no room.
QList<DrawerRow> drawerRows(const DrawerInput& input);

// Whether the entry's page (or action) exists in this build.
bool isDrawerEntryBuilt(DrawerEntry entry);

// Every character but the last four turned into a bullet; four or fewer all bullets; "" stays "".
QString maskMerchantKey(const QString& key);

// Why the table orders cannot open now, or none when they can.
std::optional<QString> tableOrdersRefusal(bool isOfflineMode, bool isConnected);

} // namespace view
