#pragma once

#include "model/item_model.h"
#include "providers/search/search_provider.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <functional>

class OrderProvider;
class RetailSearchProvider;
namespace feedback {
class UserFeedback;
}

namespace retail {

inline const QString kProductNotFound = QStringLiteral("Product not found");

// Whether the entry's first price is sold by a typed quantity.
bool isVariableEntry(const model::ItemModel& entry);

// What the retail scan field does with typing, Enter, the clear icon and a tapped result.
//
// A scanner types a code and Enter within milliseconds, faster than any search of the typed
// text returns, and often the next code before the first one's add has ended. So Enter never
// settles on the per-keystroke results: it takes the trimmed code, empties the field at once
// (the next scan starts in an empty field), and queues the code for a fresh exact lookup of its
// own. Codes are looked up one after another and handed to the cart engine's retail adds in the
// order they were scanned, each once.
class BarcodeEntryController : public QObject {
    Q_OBJECT
public:
    // Takes over the cart engine's retail search hook (see the constructor).
    // orderType: the lower-case name of the order category in force at each use.
    // lookup: an exact barcode lookup; none reads the local catalogue.
    BarcodeEntryController(RetailSearchProvider& search, OrderProvider& order,
                           feedback::UserFeedback& feedback, std::function<QString()> orderType,
                           ItemSearchSource lookup = {}, QObject* parent = nullptr);

    // Every change of the field's text: a search of the text, or the end of the search.
    void textChanged(const QString& text);
    // Enter. In barcode mode a non-empty code is queued and the field emptied; otherwise the
    // search ends and nothing is added.
    void submitted(const QString& text);
    // The clear icon.
    void clear();
    // A tap on a shown result row. The first tap wins: the list is hidden at that tap, and a tap
    // on a row of a list that is no longer shown adds nothing. False when the tap was dropped.
    bool tapResult(const model::ItemModel& entry);

    // Codes waiting for their lookup, the one being looked up included.
    int pendingCodes() const { return static_cast<int>(m_codes.size()); }

signals:
    // A queued code's lookup ended (found or not).
    void codeSettled(const QString& code, bool found);

private:
    QCoro::Task<void> drain();
    void add(const model::ItemModel& entry);

    RetailSearchProvider& m_search;
    OrderProvider& m_order;
    feedback::UserFeedback& m_feedback;
    std::function<QString()> m_orderType;
    ItemSearchSource m_lookup;
    std::deque<QString> m_codes;
    bool m_draining = false;
};

} // namespace retail
