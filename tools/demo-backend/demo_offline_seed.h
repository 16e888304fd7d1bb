#pragma once

#include "demo_backend.h"

class QDateTime;
class QString;

namespace demobackend {

struct DemoMerchant;

// What a till that worked through a patchy lunchtime keeps on the device, written to its local
// database: two orders taken offline (one uploaded since, one whose upload the back end refused),
// table 7's split bill with one share paid, and two carts still being worked on.
void seedOfflineSamples(const DemoMerchant& merchant);

// One line of an order or cart the demo till keeps: its prices include GST.
struct DemoTillLine {
    const char* itemId;
    const char* name;
    const char* price; // unit price, size name and size id joined by "|"
    const char* qty;
};

// An order the demo till queued while offline, paid on collection: its lines and a total that
// is theirs (GST inside), queued at that time. Stored as it stands by demoStoreQueuedOrder.
Json demoQueuedOrder(const DemoMerchant& merchant, const QString& localId, const char* customer,
                     const QList<DemoTillLine>& lines, const QDateTime& queuedAt);
void demoStoreQueuedOrder(const QString& localId, const char* customer, const Json& payload);

// The head of an order the demo till queued: its device, merchant and cashier, paid on collection.
Json demoTillOrderHead(const DemoMerchant& merchant, const char* customer);

// Table 7's bill (as the demo back end serves it) split three ways with one share paid, so that
// the table offers "Continue Split" and the offline orders list it.
void seedTableSplit();
// Ends the seeded split bill (a split payment in progress holds the logout back).
void endSeededSplitBill();

// An order two guests paid by split (card, then cash), uploaded since: its details list the
// payment history.
void seedSplitPaidOrder(const DemoMerchant& merchant);
QString seededSplitPaidOrderId();

// The local ids of the two orders (the uploaded one, then the refused one).
QString seededSyncedOrderId();
QString seededRefusedOrderId();

} // namespace demobackend
