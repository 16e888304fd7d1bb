// The cart store: single lines, whole cart snapshots, header status and the cart lists.
#include "data/local_database.h"
#include "data/local_database_internal.h"

#include "database/daos/cart_dao.h"
#include "model/number_text.h"
#include "model/uuid.h"

#include <QDebug>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A trace of every stored line: off unless asked for
// (QT_LOGGING_RULES="pos.storage.cart.debug=true"), because each cart save writes every line and
// the text costs more than the write.
Q_LOGGING_CATEGORY(lcCartStore, "pos.storage.cart", QtInfoMsg)

db::CartDao& cartDao() {
    // Asked of the open database on each call and kept nowhere here, so no reference outlives one
    // function's use of it.
    return LocalDatabase::database().cartDao();
}

// Keeps the three states of a column apart on the way to the row: Absent gives a default-built
// value, Null an explicit null and Value the value itself. Treating Absent as Null would put an
// empty value where the header had nothing to say about the column.
template <class T> db::Value<T> toValue(const model::ColumnWrite<T>& write) {
    switch (write.state) {
    case model::ColumnWrite<T>::State::Absent:
        return db::Value<T>();
    case model::ColumnWrite<T>::State::Null:
        return db::Value<T>(std::nullopt);
    case model::ColumnWrite<T>::State::Value:
        break;
    }
    return db::Value<T>(write.value);
}

// The unit price at the front of a price descriptor ("12.50|Large|3" gives 12.5); the whole text
// when it has no bars; 0 when neither reads as a number.
double extractPriceFromDescriptor(const QString& descriptor) {
    // An empty descriptor is priced at 0 before any parsing is tried.
    if (descriptor.isEmpty())
        return 0.0;
    // section() gives back the whole text when there is no bar, so a plain "7.25" is read here as
    // well and gives 7.25.
    if (const auto first = model::readRealNumber(descriptor.section(QLatin1Char('|'), 0, 0)))
        return *first;
    return model::readRealNumber(descriptor).value_or(0.0);
}

void logLine(const model::CartItem& line) {
    // qCDebug skips its own arguments when the category is off, but not the copying of the two
    // maps and the walk over their keys below. Returning here spares that cost for each line of
    // each save.
    if (!lcCartStore().isDebugEnabled())
        return;
    qCDebug(lcCartStore).noquote() << "========== LocalDatabase._cartItemToCompanion ==========";
    qCDebug(lcCartStore).noquote() << "cartItem.itemId: " + line.itemId;
    qCDebug(lcCartStore).noquote() << "cartItem.itemName: " + line.itemName;
    const auto describe = [](const char* name, const std::optional<model::Json>& map) {
        const model::Json value = map.value_or(model::Json());
        qCDebug(lcCartStore).noquote()
            << QStringLiteral("cartItem.%1: ").arg(QLatin1String(name)) + model::compactJson(value);
        qCDebug(lcCartStore).noquote()
            << QStringLiteral("cartItem.%1 type: ").arg(QLatin1String(name)) +
                   model::kindName(value);
        // Only an object has keys to list. Any other value stops after its text and its type.
        if (!value.is_object())
            return;
        for (auto it = value.begin(); it != value.end(); ++it)
            qCDebug(lcCartStore).noquote()
                << QStringLiteral("%1[%2]: %3 (type: %4)")
                       .arg(QLatin1String(name), QString::fromStdString(it.key()),
                            model::compactJson(it.value()), model::kindName(it.value()));
    };
    describe("addonQty", line.addonQty);
    describe("subItem", line.subItem);
    qCDebug(lcCartStore).noquote()
        << "========== LocalDatabase._cartItemToCompanion - End ==========";
}

// Lets only a JSON object through: an array, a text, a number or a JSON null becomes no value. The
// columns filled from it therefore hold an object or nothing.
std::optional<model::Json> objectOrNull(const std::optional<model::Json>& value) {
    if (value && value->is_object())
        return value;
    return std::nullopt;
}

// The row of a line. The line then carries the cart id and the line id that are stored.
db::CartItemsCompanion cartItemToCompanion(model::CartItem& line, const QString& localCartId) {
    // The number goes to the price column, while the descriptor is stored whole further down.
    // "12.50|Large|3" is kept as 12.5 in price and unchanged in priceDescriptor, so the size and
    // the rest of the text are not lost.
    const double unitPrice = extractPriceFromDescriptor(line.price);
    // The new id is written into the caller's line, not just into the row. Without that, the next
    // save would see a line with no id and give it another one.
    if (line.localLineId.isEmpty())
        line.localLineId = model::uuidV4();
    line.localCartId = localCartId;
    // Taken after both ids are set on the line. The two keys are then written again explicitly, so
    // the payload names the same cart and line as the columns, whatever toJson() does with them.
    model::Json payload = line.toJson();
    payload["local_cart_id"] = model::jsonText(localCartId);
    payload["local_line_id"] = model::jsonText(line.localLineId);
    logLine(line);

    // Quantity and total arrive as text. Text that does not read as a number is stored as 0 and
    // does not stop the save.
    db::CartItemsCompanion c = db::CartItemsCompanion::insert({
        .categoryId = line.categoryId,
        .itemId = line.itemId,
        .itemName = line.itemName,
        .price = unitPrice,
        .qty = model::readWholeNumber(line.qty).value_or(0),
        .totalPrice = model::readRealNumber(line.totalPrice).value_or(0.0),
    });
    c.priceDescriptor = line.price;
    // An empty discount leaves the column unset, while text that is there but unreadable is stored
    // as 0.0. The row so tells "no discount given" from "a discount of nothing".
    if (!line.discount.isEmpty())
        c.discount = model::readRealNumber(line.discount).value_or(0.0);
    if (!line.row.isEmpty())
        c.row = line.row;
    if (!line.tableNumber.isEmpty())
        c.tableNumber = line.tableNumber;
    // Missing and empty mean the same here: both leave the column unset.
    if (line.variablePrice && !line.variablePrice->isEmpty())
        c.variablePrice = *line.variablePrice;
    c.notes = line.notes;
    c.cookingRef = line.cookingRef;
    // This column is given a value even when the line has none: an empty flag is stored as the
    // text "0".
    c.nonTaxable = line.nonTaxable.isEmpty() ? QStringLiteral("0") : line.nonTaxable;
    c.localCartId = localCartId;
    c.localLineId = line.localLineId;
    c.subItemJson = objectOrNull(line.subItem);
    c.addonQtyJson = objectOrNull(line.addonQty);
    // The payload is moved, so this must stay its last use.
    c.payloadJson = std::move(payload);
    return c;
}

// toHeaderWrite() decides what each column gets; this only carries it over. Columns that pass
// through toValue() can be absent or null, the others are assigned as they are. A new header
// column has to be added here and in cartHeaderFromDb, or it is written without being read back,
// or the reverse.
db::CartHeadersCompanion headerToCompanion(const model::CartHeaderSnapshot& header) {
    const model::CartHeaderWrite w = header.toHeaderWrite();
    db::CartHeadersCompanion c;
    c.localCartId = w.localCartId;
    c.status = w.status;
    c.queueReason = w.queueReason;
    c.orderType = w.orderType;
    c.orderCategory = w.orderCategory;
    c.isPhoneOrder = w.isPhoneOrder;
    c.tableNumber = toValue(w.tableNumber);
    c.customerName = toValue(w.customerName);
    c.customerPhone = toValue(w.customerPhone);
    c.customerEmail = toValue(w.customerEmail);
    c.customerAddress = toValue(w.customerAddress);
    c.notes = toValue(w.notes);
    c.currency = w.currency;
    c.itemCount = w.itemCount;
    c.itemSubtotal = w.itemSubtotal;
    c.discountTotal = w.discountTotal;
    c.taxTotal = w.taxTotal;
    c.feeTotal = w.feeTotal;
    c.grandTotal = w.grandTotal;
    c.adjustmentsJson = w.adjustmentsJson;
    c.payloadJson = w.payloadJson;
    c.hasQueuedOrder = w.hasQueuedOrder;
    c.synced = w.synced;
    c.linkedLocalOrderId = toValue(w.linkedLocalOrderId);
    c.lastError = toValue(w.lastError);
    c.syncAttemptedAt = toValue(w.syncAttemptedAt);
    c.syncedAt = toValue(w.syncedAt);
    c.createdAt = toValue(w.createdAt);
    c.updatedAt = w.updatedAt;
    return c;
}

// The one way from a stored row to the columns the model reads. Both the single-line read and the
// whole-cart read go through it, so a line comes out the same by either path.
model::CartItemRowColumns rowColumns(const db::CartItemData& row) {
    return model::CartItemRowColumns{
        .categoryId = row.categoryId,
        .itemId = row.itemId,
        .itemName = row.itemName,
        .itemImage = row.itemImage,
        .price = row.price,
        .priceDescriptor = row.priceDescriptor,
        .qty = row.qty,
        .row = row.row,
        .localCartId = row.localCartId,
        .localLineId = row.localLineId,
        .tableNumber = row.tableNumber,
        .notes = row.notes,
        .cookingRef = row.cookingRef,
        .nonTaxable = row.nonTaxable,
        .totalPrice = row.totalPrice,
        .discount = row.discount,
        .variablePrice = row.variablePrice,
        .subItemJson = row.subItemJson,
        .addonQtyJson = row.addonQtyJson,
        .payloadJson = row.payloadJson,
    };
}

// What this process last wrote of one cart's lines, in stored order, for as long as nothing else
// has written a line since (the lines' write generation says so). A save then writes only the
// lines that are new or gone, and a read converts only the lines it has not read before; the
// rows stored end the same as a full rewrite's, apart from the lines' own row numbers.
struct StoredLine {
    model::CartItem written;             // the line as it was turned into its row
    std::optional<model::CartItem> read; // what reading that row gives, once known
};
// The record of one cart. The lines stand in the order of the list last saved, which keptLines and
// the whole-cart read both rely on when they compare by position.
struct StoredCart {
    QString localCartId;
    // The lines' write generation just after this process's own save. Once the database reports
    // another number, the record no longer describes the stored rows.
    quint64 generation = 0;
    std::vector<StoredLine> lines;
};

// A single slot for the whole process: saving a second cart replaces the record of the first. It
// takes no lock, so its users have to stay on one thread.
std::optional<StoredCart>& storedCart() {
    static std::optional<StoredCart> cart;
    return cart;
}

// Gives the record only if it is for this cart and no line has been written since. The pointer
// leads into the slot, so it is good only until the slot is reset or assigned again.
const StoredCart* currentStoredCart(const QString& localCartId) {
    const std::optional<StoredCart>& cart = storedCart();
    if (!cart || cart->localCartId != localCartId ||
        cart->generation != cartDao().cartItemsGeneration())
        return nullptr;
    return &*cart;
}

// A line read from its row, as the whole-cart read gives it.
model::CartItem readLine(const db::CartItemData& row) {
    // An empty header is enough, because only the item is taken from the bundle. Going through
    // fromRows keeps the conversion equal to that of a whole cart.
    return model::CartSnapshotBundle::fromRows(model::CartHeaderSnapshot{}, {rowColumns(row)})
        .items.first();
}

// The lines of `lines` kept from `stored` when the new list is the stored one with some lines
// taken out and new lines (with ids not stored) added at its end, every kept line unchanged: then
// deleting the lines that went and inserting the new ones gives the rows a full rewrite gives.
// Otherwise none.
std::optional<std::vector<bool>> keptLines(const StoredCart& stored,
                                           const QList<model::CartItem>& lines) {
    // Maps each stored line id to its position. With stored lines A, B, C, the new list A, C, D
    // gives kept = {true, false, true}: B is to be deleted and D inserted.
    QHash<QString, qsizetype> storedAt;
    for (qsizetype i = 0; i < qsizetype(stored.lines.size()); ++i) {
        // Two stored lines under one id could not be told apart by a delete that goes by id, so a
        // full rewrite is asked for.
        if (storedAt.contains(stored.lines[size_t(i)].written.localLineId))
            return std::nullopt;
        storedAt.insert(stored.lines[size_t(i)].written.localLineId, i);
    }
    std::vector<bool> kept(stored.lines.size(), false);
    QSet<QString> seen;
    // The position of the last kept line, starting before the first. Kept lines must come in
    // rising positions, because their rows stay where they are.
    qsizetype previous = -1;
    bool appending = false;
    for (const model::CartItem& line : lines) {
        // A line without an id cannot be matched to a row, and an id used twice would match one
        // row twice.
        if (line.localLineId.isEmpty() || seen.contains(line.localLineId))
            return std::nullopt;
        seen.insert(line.localLineId);
        const auto at = storedAt.constFind(line.localLineId);
        if (at == storedAt.constEnd()) {
            appending = true;
            continue;
        }
        // Three cases need a rewrite. A, D, C has a stored line after a new one; C, A has position
        // 0 after position 2; and a line whose content differs from what was written needs its row
        // replaced. Equality covers the whole line, not just its id.
        if (appending || *at < previous || !(stored.lines[size_t(*at)].written == line))
            return std::nullopt;
        previous = *at;
        kept[size_t(*at)] = true;
    }
    return kept;
}

} // namespace

namespace storage_internal {

// Drops the record whichever cart it is for. The next save then rewrites all lines and the next
// read fetches them all, which costs time but changes no result.
void forgetStoredCart() {
    storedCart().reset();
}

// The way back from headerToCompanion. Nullable columns stay optional in the snapshot, so a null
// is not turned into an empty text here.
model::CartHeaderSnapshot cartHeaderFromDb(const db::CartHeaderData& row) {
    model::CartHeaderSnapshot s;
    s.localCartId = row.localCartId;
    s.status = row.status;
    s.queueReason = row.queueReason;
    s.orderType = row.orderType;
    s.orderCategory = row.orderCategory;
    s.isPhoneOrder = row.isPhoneOrder;
    s.tableNumber = row.tableNumber;
    s.customerName = row.customerName;
    s.customerPhone = row.customerPhone;
    s.customerEmail = row.customerEmail;
    s.customerAddress = row.customerAddress;
    s.notes = row.notes;
    s.currency = row.currency;
    s.itemCount = row.itemCount;
    s.itemSubtotal = row.itemSubtotal;
    s.discountTotal = row.discountTotal;
    s.taxTotal = row.taxTotal;
    s.feeTotal = row.feeTotal;
    s.grandTotal = row.grandTotal;
    s.adjustmentsJson = row.adjustmentsJson;
    s.payloadJson = row.payloadJson;
    s.hasQueuedOrder = row.hasQueuedOrder;
    s.synced = row.synced;
    s.linkedLocalOrderId = row.linkedLocalOrderId;
    s.lastError = row.lastError;
    s.syncAttemptedAt = row.syncAttemptedAt;
    s.syncedAt = row.syncedAt;
    s.createdAt = row.createdAt;
    s.updatedAt = row.updatedAt;
    return s;
}

// Writes the header row alone and leaves the cart's lines and the remembered record as they are.
void storeCartHeader(const model::CartHeaderSnapshot& header) {
    cartDao().upsertCartHeader(headerToCompanion(header));
}

} // namespace storage_internal

using storage_internal::cartHeaderFromDb;

namespace {
// Keeps the order of the rows, so the order of each list is the one its query gave.
QList<model::CartHeaderSnapshot> snapshots(const std::vector<db::CartHeaderData>& rows) {
    QList<model::CartHeaderSnapshot> out;
    out.reserve(qsizetype(rows.size()));
    for (const db::CartHeaderData& row : rows)
        out.push_back(cartHeaderFromDb(row));
    return out;
}
} // namespace

// ---- Lines

void LocalDatabase::saveCartItem(model::CartItem& line, const QString& localCartId) {
    // The caller's line comes back changed: it carries the cart id and, if it had none, a new line
    // id. The caller needs that id to update or delete the line later.
    cartDao().addToCart(cartItemToCompanion(line, localCartId));
}

void LocalDatabase::deleteCartItemByLocalLineId(const QString& localCartId,
                                                const QString& localLineId) {
    cartDao().deleteCartItemByLocalLineId(localCartId, localLineId);
}

void LocalDatabase::updateCartItemByLocalLineId(const QString& localCartId,
                                                const QString& localLineId, double totalPrice,
                                                const CartLineUpdate& update) {
    // The total is its own argument and is set on each edit, while the other fields are taken from
    // the update as they stand. The time of the change is the moment of this call.
    db::CartLineEdit edit;
    edit.totalPrice = totalPrice;
    edit.qty = update.qty;
    edit.price = update.price;
    edit.discount = update.discount;
    edit.variablePrice = update.variablePrice;
    edit.priceDescriptor = update.priceDescriptor;
    edit.updatedAt = QDateTime::currentDateTime();
    cartDao().updateCartItem(localCartId, localLineId, edit);
}

// ---- Snapshots

void LocalDatabase::saveCartSnapshot(const model::CartHeaderSnapshot& header,
                                     QList<model::CartItem>& lines) {
    if (header.localCartId.isEmpty())
        throw std::invalid_argument("localCartId is required to persist a cart snapshot.");
    // A cart without lines is not kept: saving an empty list removes the header as well as the
    // lines, so a later read of that cart finds nothing.
    if (lines.isEmpty()) {
        deleteCartSnapshot(header.localCartId);
        return;
    }
    const QString& cartId = header.localCartId;
    // The line ids first: a line that has none gets its id here, as its row would give it.
    for (model::CartItem& line : lines) {
        // Has to come before keptLines, which refuses lines without an id and compares whole
        // lines, cart id included. Set later, the ids would make unchanged lines look changed.
        if (line.localLineId.isEmpty())
            line.localLineId = model::uuidV4();
        line.localCartId = cartId;
    }
    const db::CartHeadersCompanion headerRow = headerToCompanion(header);
    db::CartDao& dao = cartDao();
    // Points into the slot that the last statement of this method overwrites, so it may be used
    // only before that.
    const StoredCart* stored = currentStoredCart(cartId);
    const std::optional<std::vector<bool>> kept =
        stored ? keptLines(*stored, lines) : std::optional<std::vector<bool>>();

    StoredCart next;
    next.localCartId = cartId;
    next.lines.reserve(size_t(lines.size()));
    if (kept) {
        // Holds an entry for each kept line, even one that has not been read yet. Being in this
        // map is what marks a line as already stored, and its value carries the earlier read over
        // to the new record.
        QHash<QString, std::optional<model::CartItem>> reads;
        for (size_t i = 0; i < stored->lines.size(); ++i) {
            if ((*kept)[i])
                reads.insert(stored->lines[i].written.localLineId, stored->lines[i].read);
        }
        std::vector<db::CartItemsCompanion> added;
        for (model::CartItem& line : lines) {
            if (!reads.contains(line.localLineId))
                added.push_back(cartItemToCompanion(line, cartId));
        }
        // Header and lines change in one transaction, so a failure cannot leave a new header over
        // old lines. An exception also skips the update of the record below.
        database().transaction([&] {
            dao.upsertCartHeader(headerRow);
            for (size_t i = 0; i < stored->lines.size(); ++i) {
                if (!(*kept)[i])
                    dao.deleteCartItemByLocalLineId(cartId, stored->lines[i].written.localLineId);
            }
            // Placed after the deletes and before the inserts, when the rows left under this cart
            // are just the kept ones.
            dao.stampCartItemsAsNew(cartId);
            dao.bulkInsertCartItems(added);
        });
        // value() gives an empty optional for an id that is not in the map, so lines just added
        // start as not yet read.
        for (const model::CartItem& line : lines)
            next.lines.push_back({line, reads.value(line.localLineId)});
    } else {
        std::vector<db::CartItemsCompanion> rows;
        rows.reserve(size_t(lines.size()));
        for (model::CartItem& line : lines)
            rows.push_back(cartItemToCompanion(line, cartId));
        database().transaction([&] {
            dao.upsertCartHeader(headerRow);
            dao.deleteCartItemsByLocalCartId(cartId);
            dao.bulkInsertCartItems(rows);
        });
        // What a row reads as follows from the line it was written from alone, so a line written
        // again unchanged keeps what it read as before.
        QHash<QString, const StoredLine*> before;
        // The generation is deliberately not compared here. Even if another writer has touched the
        // rows, the old record still tells what a given line reads as, and only lines equal in
        // full take that over.
        if (storedCart() && storedCart()->localCartId == cartId) {
            for (const StoredLine& line : storedCart()->lines)
                before.insert(line.written.localLineId, &line);
        }
        for (const model::CartItem& line : lines) {
            const StoredLine* old = before.value(line.localLineId);
            next.lines.push_back({line, old && old->written == line ? old->read : std::nullopt});
        }
    }
    // Read after the transaction, because the save's own line writes move the number on. Taken
    // earlier, it would make the record look outdated at once.
    next.generation = dao.cartItemsGeneration();
    // Comes last: the assignment destroys the old lines, to which the pointers used above lead.
    storedCart() = std::move(next);
}

std::optional<model::CartHeaderSnapshot>
LocalDatabase::getCartHeaderById(const QString& localCartId) {
    const auto row = cartDao().getCartHeaderById(localCartId);
    if (!row)
        return std::nullopt;
    return cartHeaderFromDb(*row);
}

std::optional<model::CartSnapshotBundle>
LocalDatabase::getCartSnapshotBundle(const QString& localCartId) {
    db::CartDao& dao = cartDao();
    const auto header = dao.getCartHeaderById(localCartId);
    // The header decides whether a cart exists. Without one there is no bundle, even if lines are
    // stored.
    if (!header)
        return std::nullopt;
    std::optional<StoredCart>& cache = storedCart();
    const bool remembered = currentStoredCart(localCartId) != nullptr;
    qsizetype unread = 0;
    if (remembered) {
        for (const StoredLine& line : cache->lines)
            unread += line.read ? 0 : 1;
    }
    // The rows are those this process wrote last: a few lines not read before are read alone,
    // the others are taken as read before.
    constexpr qsizetype kReadAlone = 4;
    // With ten remembered lines, two of them unread, two single reads are made. With five unread,
    // the whole cart is fetched with one query instead.
    if (remembered && unread <= kReadAlone) {
        model::CartSnapshotBundle bundle;
        bundle.header = cartHeaderFromDb(*header);
        bundle.items.reserve(qsizetype(cache->lines.size()));
        for (StoredLine& line : cache->lines) {
            if (!line.read) {
                const auto row =
                    dao.getCartItemByLocalLineId(localCartId, line.written.localLineId);
                // The generation says that nobody has written since, so each row must be there. A
                // missing one raises an error, because skipping it would return a cart that is
                // silently short of a line.
                if (!row)
                    throw std::runtime_error("a stored cart line is missing");
                // Kept in the record, so the next read of an unchanged cart needs no query for
                // this line.
                line.read = readLine(*row);
            }
            bundle.items.append(*line.read);
        }
        return bundle;
    }
    QList<model::CartItemRowColumns> rows;
    for (const db::CartItemData& line : dao.getCartItemsByLocalCartId(localCartId))
        rows.push_back(rowColumns(line));
    model::CartSnapshotBundle bundle =
        model::CartSnapshotBundle::fromRows(cartHeaderFromDb(*header), rows);
    // What was read is remembered only where count, position and line id all agree with the
    // record. A line that does not match stays unread and is fetched again next time.
    if (remembered && bundle.items.size() == qsizetype(cache->lines.size())) {
        for (qsizetype i = 0; i < bundle.items.size(); ++i) {
            StoredLine& line = cache->lines[size_t(i)];
            if (line.written.localLineId == bundle.items[i].localLineId)
                line.read = bundle.items[i];
        }
    }
    return bundle;
}

void LocalDatabase::deleteCartSnapshot(const QString& localCartId) {
    if (localCartId.isEmpty())
        return;
    db::CartDao& dao = cartDao();
    // Lines and header go together or not at all, so no header is left without its lines.
    database().transaction([&] {
        dao.deleteCartItemsByLocalCartId(localCartId);
        dao.deleteCartHeader(localCartId);
    });
}

void LocalDatabase::deleteWholeCart() {
    // Removes only the cart stored under the active cart id. Carts saved under other ids stay.
    deleteCartSnapshot(QString::fromLatin1(kActiveCartId));
}

// ---- Header status

void LocalDatabase::updateCartHeaderMeta(const QString& localCartId, const CartHeaderMeta& meta) {
    if (localCartId.isEmpty())
        return;
    db::CartHeaderMeta m;
    m.status = meta.status;
    m.queueReason = meta.queueReason;
    m.hasQueuedOrder = meta.hasQueuedOrder;
    m.isPhoneOrder = meta.isPhoneOrder;
    m.synced = meta.synced;
    m.linkedLocalOrderId = meta.linkedLocalOrderId;
    m.lastError = meta.lastError;
    m.syncAttemptedAt = meta.syncAttemptedAt;
    m.syncedAt = meta.syncedAt;
    // An empty customer text is no value: this never empties a column.
    const auto nonEmpty = [](const std::optional<QString>& text) {
        // Both a missing text and an empty one come out as no value. Status, error and the other
        // fields are passed on without this filter.
        return text && !text->isEmpty() ? text : std::nullopt;
    };
    m.customerName = nonEmpty(meta.customerName);
    m.customerPhone = nonEmpty(meta.customerPhone);
    m.customerEmail = nonEmpty(meta.customerEmail);
    m.customerAddress = nonEmpty(meta.customerAddress);
    cartDao().updateCartHeaderMeta(localCartId, m);
}

// ---- Lists

QList<model::CartHeaderSnapshot> LocalDatabase::getCartHeaders() {
    return snapshots(cartDao().getCartHeadersBySyncedStatus());
}

std::unique_ptr<LocalDatabase::CartHeadersWatch> LocalDatabase::watchCartHeaders(QObject* parent) {
    // Bound to the header table alone: the list is made again by getCartHeaders when that table
    // changes, and a write to cart lines by itself is not what it watches.
    return std::make_unique<CartHeadersWatch>(
        database(), QSet<QString>{QStringLiteral("cart_headers")}, [] { return getCartHeaders(); },
        parent);
}

QList<model::CartHeaderSnapshot> LocalDatabase::getPendingPhoneOrderCarts() {
    return snapshots(cartDao().getPendingPhoneOrderCarts());
}

bool LocalDatabase::hasPendingPhoneOrders() {
    // Asks the same query as the list, so the two cannot disagree, but skips turning the rows into
    // snapshots.
    return !cartDao().getPendingPhoneOrderCarts().empty();
}
