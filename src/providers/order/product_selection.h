#pragma once

#include "model/item_model.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace cart {

// Add-on group index -> (option index -> chosen quantity), both in the order chosen: the form
// body sends the options in that order.
using AddonOptions = QList<std::pair<int, int>>;
using AddonSelection = QList<std::pair<int, AddonOptions>>;

inline const QString kSelectCookingRef = QStringLiteral("Please select a cooking reference");
inline const QString kSelectMandatoryAddons =
    QStringLiteral("Please select all the addons that are marked \"Mandatory\"");
inline const QString kEnterValidQuantity = QStringLiteral("Please enter a valid quantity");
inline const QString kEnterValidNumberQuantity =
    QStringLiteral("Please enter a valid number format quantity");
inline const QString kNoPrice = QStringLiteral("This item has no price and cannot be added.");

// An entry is on offer only when its discount price is there and not 0: the back end leaves the
// key out for an entry without a discount.
bool isOnOffer(const model::Price& entry);
// The entry's unit price text: its formatted discount price when on offer, else its formatted
// price (either "" when absent).
QString unitPriceText(const model::Price& entry);
// The amount of a unit price text, plain ("5.00") or formatted with its currency ("$5.00",
// "&#36;5.00"); 0 when it holds none.
double unitPriceValue(const QString& text);
// The price text after the currency sign, unless the text already starts with the sign (either
// may hold HTML character references; both are kept as they are).
QString withCurrencySign(const QString& priceText, const QString& currencySign);
// The label of a size chip: the size, a blank, and the unit price text after the currency sign
// (withCurrencySign).
QString dealLabel(const model::Price& entry, const QString& currencySign);
// Sold by a typed quantity: the first entry has a reference quantity above 0.
bool isVariablePriced(const QList<model::Price>& prices);
bool isVariablePriced(const model::ItemDetailsModel& details);

// The quantity typed for a variable-priced item: a finite number above 0 in the records' decimal
// grammar (never the locale's), blanks around it ignored. Anything else is worth 0 and says why.
struct TypedQuantity {
    double value = 0;
    std::optional<QString> refusal;
};
TypedQuantity readTypedQuantity(const QString& text);

// What the product details have chosen for the item on screen. The running price is always
// computed from the choices, never stepped, so that it cannot drift from them.
class ProductSelection {
public:
    enum class AddonOutcome { changed, unchanged, limitReached };

    const QString& itemId() const { return m_itemId; }
    // Position of the chosen entry in the item's price list; -1 while none is chosen or the
    // caller knew only its size.
    int entryIndex() const { return m_entryIndex; }
    const QString& unitPriceText() const { return m_unitPriceText; }
    const QString& cookingRef() const { return m_cookingRef; }
    const AddonSelection& addons() const { return m_addons; }
    int quantity() const { return m_quantity; }
    bool isVariable() const { return m_variable; }
    double typedQuantity() const { return m_typedQuantity; }
    // The typed quantity's share of the running price.
    double variablePart() const { return m_typedQuantity * m_variableUnit; }
    // The stored quantity of an option; none while it is not chosen.
    std::optional<int> addonQuantity(int group, int option) const;
    bool hasChoiceIn(int group) const;

    void chooseEntry(const QString& itemId, int entryIndex, const QString& unitPriceText);
    // One up, or one down while above 1; false when nothing changed.
    bool stepQuantity(bool up);
    void resetQuantity() { m_quantity = 1; }
    void setCookingRef(const QString& cookingRef) { m_cookingRef = cookingRef; }
    // A variable-priced item: `quantity` units at `unit` each; a quantity that is not a finite
    // number above 0 counts as 0.
    void setTypedQuantity(double unit, double quantity);
    // The add-on rules of the details' cells and steppers (see OrderProvider).
    AddonOutcome selectAddon(int group, int option, int quantity, const QString& price,
                             bool onlyOne, bool remove, bool updateQty, int maxAllowed);
    void clearAddons();
    void clear() { *this = ProductSelection{}; }

    // Unit price x quantity (or, for a variable-priced item, typed quantity x unit) plus each
    // chosen add-on's price x its own quantity: add-ons are counted once, whatever the quantity.
    double runningPrice() const;

private:
    QString m_itemId;
    int m_entryIndex = -1;
    QString m_unitPriceText;
    QString m_cookingRef;
    AddonSelection m_addons;
    // The price given with each chosen option, by (group, option).
    QMap<std::pair<int, int>, double> m_addonPrices;
    int m_quantity = 1;
    bool m_variable = false;
    double m_typedQuantity = 0;
    double m_variableUnit = 0;
};

// Why "Add to order" may not go on, first reason first; none when it may. `typedText` is the
// quantity field of a variable-priced item. failureSound tells whether the refusal plays the
// failure sound.
struct AddRefusal {
    QString message;
    bool failureSound = false;
    bool operator==(const AddRefusal&) const = default;
};
std::optional<AddRefusal> validateAdd(const model::ItemDetailsModel& details,
                                      const ProductSelection& selection, const QString& typedText);

} // namespace cart
