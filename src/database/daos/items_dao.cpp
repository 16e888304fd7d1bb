#include "database/daos/items_dao.h"

#include "database/connection/text_fold.h"

#include "database/schema/column_kinds.h"
#include "database/schema/errors.h"

#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace db {

namespace {
const QString kTable = QStringLiteral("items");

// Reads the price lists in the one shape that PriceListConverter writes them:
// [{"price":..,"formatted_price":..,"discount":..,"discount_price":..,
//   "formatted_discount_price":..,"size":..,"size_id":..,"size_trans":..,"variableprice":..}, ..]
// with no blanks, texts or null for the texts, a number or null for discount_price, a whole
// number or null for size_id. That is several times faster than building a JSON tree and reading
// it. Whatever else the column holds (another key order, blanks, escapes, text beyond ASCII,
// other kinds of values, broken JSON) is refused here and read by the general reader, so both
// paths give the same prices.
class PriceListScanner {
public:
    explicit PriceListScanner(std::string_view text)
        : m_text(text) {}

    bool read(QList<model::Price>& out) {
        if (!literal("["))
            return false;
        do {
            model::Price price;
            if (!readPrice(price))
                return false;
            out.push_back(std::move(price));
        } while (literal(","));
        return literal("]") && m_at == m_text.size();
    }

private:
    bool readPrice(model::Price& p) {
        std::optional<QString> variablePrice;
        if (!(literal("{\"price\":") && text(p.price) && literal(",\"formatted_price\":") &&
              text(p.formattedPrice) && literal(",\"discount\":") && text(p.discount) &&
              literal(",\"discount_price\":") && number(p.discountPrice) &&
              literal(",\"formatted_discount_price\":") && text(p.formattedDiscountPrice) &&
              literal(",\"size\":") && text(p.size) && literal(",\"size_id\":") &&
              whole(p.sizeId) && literal(",\"size_trans\":") && text(p.sizeTrans) &&
              literal(",\"variableprice\":") && text(variablePrice) && literal("}")))
            return false;
        // The general reader's rule for this key: null reads as "0".
        p.variablePrice = variablePrice.value_or(QStringLiteral("0"));
        return true;
    }

    bool literal(std::string_view expected) {
        if (m_text.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    // A JSON text of printable ASCII without escapes, or null.
    bool text(std::optional<QString>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        if (!literal("\""))
            return false;
        const size_t from = m_at;
        for (; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
        }
        if (m_at == m_text.size())
            return false;
        out = QString::fromLatin1(m_text.data() + from, qsizetype(m_at - from));
        ++m_at;
        return true;
    }

    // The span of a JSON number at the current place; empty when there is none.
    std::string_view numberSpan(bool& isWhole) {
        const size_t from = m_at;
        size_t at = m_at;
        const auto digits = [&] {
            const size_t start = at;
            while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9')
                ++at;
            return at - start;
        };
        if (at < m_text.size() && m_text[at] == '-')
            ++at;
        const size_t intStart = at;
        const size_t intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == '0'))
            return {};
        isWhole = true;
        if (at < m_text.size() && m_text[at] == '.') {
            ++at;
            if (digits() == 0)
                return {};
            isWhole = false;
        }
        if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
            ++at;
            if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
                ++at;
            if (digits() == 0)
                return {};
            isWhole = false;
        }
        m_at = at;
        return m_text.substr(from, at - from);
    }

    bool number(std::optional<double>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        bool isWhole = false;
        const std::string_view span = numberSpan(isWhole);
        double value = 0;
        if (span.empty() || span.size() > 32 ||
            std::from_chars(span.data(), span.data() + span.size(), value).ec != std::errc() ||
            !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

    bool whole(std::optional<qint64>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        bool isWhole = false;
        const std::string_view span = numberSpan(isWhole);
        qint64 value = 0;
        if (span.empty() || !isWhole || span.size() > 18 ||
            std::from_chars(span.data(), span.data() + span.size(), value).ec != std::errc())
            return false;
        out = value;
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

QList<model::Price> readPrices(const RawValue& raw) {
    std::string scratch;
    const std::string_view text = read::textBytes(raw, scratch);
    if (text.empty() || text == "[]")
        return {};
    QList<model::Price> prices;
    if (PriceListScanner(text).read(prices))
        return prices;
    const std::vector<model::Price> general = PriceListConverter::fromSql(text);
    return QList<model::Price>(general.begin(), general.end());
}

// The columns of the listing statement, in its order, read by the same rules as whole rows.
ItemListing readListing(const SQLite::Statement& st, const ItemsTable& t) {
    int index = 0;
    const auto next = [&] { return RawValue::fromColumn(st.getColumn(index++)); };
    const auto required = [&](const ColumnInfo& column) {
        const RawValue raw = next();
        if (raw.isNull())
            throw NullValueError(column.tableName, column.sqlName);
        return raw;
    };
    const auto text = [&](const ColumnInfo& column) {
        return kind::Text::read(required(column), column);
    };
    const auto nullableText = [&](const ColumnInfo& column) {
        return kind::Text::readNullable(next(), column);
    };
    ItemListing l;
    l.itemId = text(t.itemId());
    l.catId = text(t.catId());
    l.packagingFee = text(t.packagingFee());
    l.packagingIncremental = text(t.packagingIncremental());
    l.itemName = text(t.itemName());
    l.itemNameTrans = nullableText(t.itemNameTrans());
    l.itemDescription = nullableText(t.itemDescription());
    l.itemDescriptionTrans = nullableText(t.itemDescriptionTrans());
    l.discount = nullableText(t.discount());
    l.dish = nullableText(t.dish());
    l.photo = nullableText(t.photo());
    l.photoUrl = nullableText(t.photoUrl());
    l.iconDish = nullableText(t.iconDish());
    l.barcode = nullableText(t.barcode());
    l.singleItem = kind::Integer::read(required(t.singleItem()), t.singleItem());
    l.cookingRef = nullableText(t.cookingRef());
    l.prices = readPrices(required(t.pricesJson()));
    return l;
}

ItemListing listingOf(Item&& row) {
    ItemListing l;
    l.itemId = std::move(row.itemId);
    l.catId = std::move(row.catId);
    l.packagingFee = std::move(row.packagingFee);
    l.packagingIncremental = std::move(row.packagingIncremental);
    l.itemName = std::move(row.itemName);
    l.itemNameTrans = std::move(row.itemNameTrans);
    l.itemDescription = std::move(row.itemDescription);
    l.itemDescriptionTrans = std::move(row.itemDescriptionTrans);
    l.discount = std::move(row.discount);
    l.dish = std::move(row.dish);
    l.photo = std::move(row.photo);
    l.photoUrl = std::move(row.photoUrl);
    l.iconDish = std::move(row.iconDish);
    l.barcode = std::move(row.barcode);
    l.singleItem = row.singleItem;
    l.cookingRef = std::move(row.cookingRef);
    l.prices = QList<model::Price>(row.pricesJson.begin(), row.pricesJson.end());
    return l;
}

} // namespace

void ItemsDao::upsertItems(const std::vector<ItemsCompanion>& items) {
    if (items.empty())
        return;
    m_db.transaction([&] {
        written(kTable);
        const ItemsTable& t = m_db.items();
        const ColumnSet key{t.itemId(), t.catId(), t.orderCatType()};
        for (const ItemsCompanion& c : items)
            t.upsert(c, key);
    });
}

std::vector<Item> ItemsDao::getItemsByCategoryAndType(const QString& catId,
                                                      const QString& orderType) {
    return m_db.items().select("WHERE \"cat_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\"",
                               catId, orderType);
}

std::optional<Item> ItemsDao::getItemByIdAndOrderType(const QString& itemId,
                                                      const QString& orderType) {
    return m_db.items().selectOne(
        "WHERE \"item_id\" = ? AND \"order_cat_type\" = ? ORDER BY \"id\" LIMIT 1", itemId,
        orderType);
}

int ItemsDao::countItemsByOrderType(const QString& orderType) {
    return int(m_db.items().count("\"order_cat_type\" = ?", orderType));
}

std::vector<ItemListing> ItemsDao::listingsByIds(const std::vector<qint64>& ids) {
    // One prepared statement stepped once per id: each step is a row id lookup, and nothing is
    // read that the listing does not show (the time stamps alone cost a quarter of a broad
    // search). The steps share one read transaction: on its own, each step would take and drop
    // the file's read lock, which cost more than the lookups.
    static const std::string sql =
        "SELECT \"item_id\", \"cat_id\", \"packaging_fee\", \"packaging_incremental\", "
        "\"item_name\", \"item_name_trans\", \"item_description\", \"item_description_trans\", "
        "\"discount\", \"dish\", \"photo\", \"photo_url\", \"icon_dish\", \"barcode\", "
        "\"single_item\", \"cooking_ref\", \"prices_json\" FROM \"items\" WHERE \"id\" = ?";
    std::vector<ItemListing> out;
    if (ids.empty())
        return out;
    out.reserve(ids.size());
    const ItemsTable& t = m_db.items();
    m_db.transaction([&] {
        Executor::Lease st = m_db.executor().prepare(sql);
        for (const qint64 id : ids) {
            st->bind(1, static_cast<int64_t>(id));
            if (st->executeStep())
                out.push_back(readListing(*st, t));
            st->reset();
        }
    });
    return out;
}

std::vector<ItemListing> ItemsDao::searchItems(const QString& text, const QString& orderType) {
    if (!ItemSearchIndex::canSearch(text)) {
        std::vector<ItemListing> out;
        for (Item& row : searchItemsScan(text, orderType))
            out.push_back(listingOf(std::move(row)));
        return out;
    }
    return listingsByIds(m_index.search(orderType, text));
}

std::vector<Item> ItemsDao::searchItemsScan(const QString& text, const QString& orderType) {
    static const std::string tail =
        "WHERE \"order_cat_type\" = ? AND (" + foldedContains("item_name").toStdString() + " OR " +
        foldedContains("item_name_trans").toStdString() + " OR " +
        foldedContains("item_description").toStdString() + " OR " +
        foldedContains("item_description_trans").toStdString() + " OR " +
        foldedContains("barcode").toStdString() + ") ORDER BY \"id\"";
    const QString needle = foldCase(text);
    return m_db.items().select(tail, orderType, needle, needle, needle, needle, needle);
}

std::vector<ItemListing> ItemsDao::searchItemsByBarcode(const QString& barcode,
                                                        const QString& orderType) {
    return listingsByIds(m_index.barcode(orderType, barcode));
}

int ItemsDao::deleteAllItems() {
    const int n = m_db.items().deleteAll();
    written(kTable);
    return n;
}

} // namespace db
