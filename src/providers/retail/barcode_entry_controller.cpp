#include "providers/retail/barcode_entry_controller.h"

#include "providers/order/order_provider.h"
#include "providers/search/retail_search_provider.h"
#include "utils/user_feedback.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace retail {

namespace {
Q_LOGGING_CATEGORY(lcScan, "pos.retail.scan")

} // namespace

bool isVariableEntry(const model::ItemModel& entry) {
    return !entry.prices.isEmpty() && entry.prices.first().isVariablePrice();
}

BarcodeEntryController::BarcodeEntryController(RetailSearchProvider& search, OrderProvider& order,
                                               feedback::UserFeedback& feedback,
                                               std::function<QString()> orderType,
                                               ItemSearchSource lookup, QObject* parent)
    : QObject(parent)
    , m_search(search)
    , m_order(order)
    , m_feedback(feedback)
    , m_orderType(std::move(orderType))
    , m_lookup(lookup ? std::move(lookup) : cachedRetailItemSearch()) {
    // Enter and a tapped row empty the field themselves. An add that ends while the next code is
    // being typed only gives the field its focus back: clearing it would eat that code.
    m_order.setRetailSearchStopper([retail = QPointer<RetailSearchProvider>(&search)] {
        if (retail)
            retail->requestFocus();
    });
}

void BarcodeEntryController::textChanged(const QString& text) {
    m_search.setSearchText(text);
    if (text.isEmpty()) {
        m_search.stopSearching();
        return;
    }
    m_search.searchItems(text, m_orderType());
}

void BarcodeEntryController::submitted(const QString& text) {
    const QString code = text.trimmed();
    if (code.isEmpty() || m_search.searchWithoutBarcode()) {
        m_search.stopSearching();
        return;
    }
    m_feedback.playSound(feedback::Sound::Silence);
    // The field is the next scan's from now on.
    m_search.stopSearching();
    m_codes.push_back(code);
    drain();
}

void BarcodeEntryController::clear() {
    m_feedback.playSound(feedback::Sound::Button);
    m_search.stopSearching();
}

bool BarcodeEntryController::tapResult(const model::ItemModel& entry) {
    const bool shown = m_search.isSearching() && m_search.searchWithoutBarcode() &&
                       m_search.searchedItems().contains(entry);
    if (!shown || entry.prices.isEmpty())
        return false;
    m_feedback.playSound(feedback::Sound::Button);
    // Hidden now, so that a second tap before the add ends finds no list to tap.
    m_search.stopSearching();
    add(entry);
    return true;
}

QCoro::Task<void> BarcodeEntryController::drain() {
    if (m_draining)
        co_return;
    m_draining = true;
    const QPointer<BarcodeEntryController> self(this);
    while (!m_codes.empty()) {
        const QString code = m_codes.front();
        const QString type = m_orderType();
        const ItemSearchSource lookup = m_lookup;
        QList<model::ItemModel> found;
        try {
            found = co_await lookup(code, true, type);
        } catch (const std::exception& error) {
            qCWarning(lcScan) << "barcode lookup failed:" << error.what();
        }
        if (!self)
            co_return;
        m_codes.pop_front();
        std::optional<model::ItemModel> match;
        for (const model::ItemModel& entry : sellableEntries(found)) {
            // Exact, as stored: "abc" does not find "ABC".
            if (entry.barcode.value_or(QString()) == code) {
                match = entry;
                break;
            }
        }
        if (match) {
            add(*match);
        } else {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kProductNotFound);
            m_search.requestFocus();
        }
        emit codeSettled(code, match.has_value());
    }
    m_draining = false;
}

void BarcodeEntryController::add(const model::ItemModel& entry) {
    // Not awaited: the cart engine's retail queue keeps the adds in the order they start here.
    if (isVariableEntry(entry))
        m_order.retailAddToCartVariablePriceItem(entry.catId, entry, entry.itemId);
    else
        m_order.retailAddToCart(entry.catId, entry, entry.itemId);
}

} // namespace retail

#include "moc_barcode_entry_controller.cpp"
