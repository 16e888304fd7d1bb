/*
 * Keeps the choices made for one product, prices them and decides whether the product may be added
 * to the order. Free functions turn price entries and typed text into display texts and numbers;
 * ProductSelection stores the chosen entry, quantity and add-ons. Add-on quantities and add-on
 * prices sit in two containers that share the (group, option) key, and runningPrice joins them on
 * each call. validateAdd then checks the finished selection against the item's details.
 */
#include "providers/order/product_selection.h"

#include "model/html_entities.h"
#include "model/number_text.h"
#include "providers/order/order_provider_util.h"
#include "utils/price_format_util.h"

#include <cmath>

namespace cart {

// The finite check is needed because NaN also compares as different from 0 and would otherwise
// count as a discount.
bool isOnOffer(const model::Price& entry) {
    return entry.discountPrice && std::isfinite(*entry.discountPrice) &&
           *entry.discountPrice != 0.0;
}

QString unitPriceText(const model::Price& entry) {
    return isOnOffer(entry) ? entry.formattedDiscountPrice.value_or(QString())
                            : entry.formattedPrice.value_or(QString());
}

// Both texts are decoded for the comparison only. With the sign "&#36;", "$5.00" comes back
// unchanged and "5.00" becomes "&#36;5.00". An empty sign is ruled out first, since every text
// starts with an empty one.
QString withCurrencySign(const QString& priceText, const QString& currencySign) {
    const QString sign = model::decodeHtmlEntities(currencySign);
    const bool signed_ = !sign.isEmpty() && model::decodeHtmlEntities(priceText).startsWith(sign);
    return signed_ ? priceText : currencySign + priceText;
}

QString dealLabel(const model::Price& entry, const QString& currencySign) {
    return entry.size.value_or(QString()) + QLatin1Char(' ') +
           withCurrencySign(unitPriceText(entry), currencySign);
}

bool isVariablePriced(const QList<model::Price>& prices) {
    return !prices.isEmpty() && prices.first().isVariablePrice();
}

bool isVariablePriced(const model::ItemDetailsModel& details) {
    return details.prices && isVariablePriced(*details.prices);
}

// Zero and negative numbers get the same message as an empty field; the number format message is
// kept for text that does not read as a finite number. So "-2" gives kEnterValidQuantity and "abc"
// gives kEnterValidNumberQuantity.
TypedQuantity readTypedQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {0, kEnterValidQuantity};
    const std::optional<double> value = model::readRealNumber(trimmed);
    if (!value || !std::isfinite(*value))
        return {0, kEnterValidNumberQuantity};
    if (*value <= 0)
        return {0, kEnterValidQuantity};
    return {*value, std::nullopt};
}

std::optional<int> ProductSelection::addonQuantity(int group, int option) const {
    for (const auto& [g, options] : m_addons) {
        if (g != group)
            continue;
        for (const auto& [o, qty] : options) {
            if (o == option)
                return qty;
        }
    }
    return std::nullopt;
}

// A group stays in the list with no options after its last one is taken out, so finding the group
// is not enough: its options must be non-empty too.
bool ProductSelection::hasChoiceIn(int group) const {
    for (const auto& [g, options] : m_addons) {
        if (g == group)
            return !options.isEmpty();
    }
    return false;
}

void ProductSelection::chooseEntry(const QString& itemId, int entryIndex,
                                   const QString& unitPriceText) {
    // Picking another size of the same item keeps its add-ons and typed quantity; only a change of
    // item drops them.
    if (itemId != m_itemId) {
        // What was chosen for another item has no price in this one.
        clearAddons();
        m_variable = false;
        m_typedQuantity = 0;
        m_variableUnit = 0;
    }
    m_itemId = itemId;
    m_entryIndex = entryIndex;
    m_unitPriceText = unitPriceText;
}

bool ProductSelection::stepQuantity(bool up) {
    if (up) {
        m_quantity += 1;
        return true;
    }
    if (m_quantity <= 1)
        return false;
    m_quantity -= 1;
    return true;
}

// From here on runningPrice uses the typed quantity instead of the stepped one, until chooseEntry
// moves to another item or the selection is cleared. A unit price that is not finite counts as 0,
// so the total stays a number.
void ProductSelection::setTypedQuantity(double unit, double quantity) {
    m_variable = true;
    m_variableUnit = std::isfinite(unit) ? unit : 0.0;
    m_typedQuantity = std::isfinite(quantity) && quantity > 0 ? quantity : 0.0;
}

void ProductSelection::clearAddons() {
    m_addons.clear();
    m_addonPrices.clear();
}

ProductSelection::AddonOutcome ProductSelection::selectAddon(int group, int option, int quantity,
                                                             const QString& price, bool onlyOne,
                                                             bool remove, bool updateQty,
                                                             int maxAllowed) {
    // g and o are the positions of the group and of the option within it, -1 when not found.
    // Groups are appended only when g is -1, so each group index occurs once.
    int g = -1;
    for (int i = 0; i < m_addons.size(); ++i) {
        if (m_addons[i].first == group)
            g = i;
    }
    int o = -1;
    if (g >= 0) {
        for (int i = 0; i < m_addons[g].second.size(); ++i) {
            if (m_addons[g].second[i].first == option)
                o = i;
        }
    }
    const bool chosen = o >= 0;
    const AddonOptions only = {{option, quantity}};
    // Replaces the whole option list of the group, or adds the group when it has no entry yet.
    const auto setGroup = [&](const AddonOptions& options) {
        if (g < 0)
            m_addons.append({group, options});
        else
            m_addons[g].second = options;
    };
    const auto remember = [&] { m_addonPrices[{group, option}] = numberOr0(price); };

    // Handles steps on a chosen option, removals, and a second tap: without updateQty, selecting a
    // chosen option again takes it out. With updateQty the quantity is set to the given value, not
    // added to the old one.
    if (chosen || remove) {
        if (updateQty && onlyOne) {
            setGroup(only);
            remember();
        } else if (updateQty) {
            if (chosen)
                m_addons[g].second[o].second = quantity;
            else if (g >= 0)
                m_addons[g].second.append({option, quantity});
            else
                setGroup(only);
            remember();
        } else if (chosen) {
            // The option's price stays in m_addonPrices. It does no harm there, because
            // runningPrice walks m_addons, and choosing the option again overwrites it.
            m_addons[g].second.removeAt(o);
        } else {
            return AddonOutcome::unchanged;
        }
        return AddonOutcome::changed;
    }
    if (updateQty)
        return AddonOutcome::unchanged; // a step on an option that is not chosen
    // With onlyOne the new option takes the place of the earlier choice, so the limit is not
    // consulted. Otherwise, with maxAllowed 2 and two options chosen, a third returns limitReached
    // and stores neither option nor price.
    if (g < 0 || onlyOne) {
        setGroup(only);
    } else if (m_addons[g].second.size() < maxAllowed) {
        m_addons[g].second.append({option, quantity});
    } else {
        return AddonOutcome::limitReached;
    }
    remember();
    return AddonOutcome::changed;
}

double unitPriceValue(const QString& text) {
    if (const std::optional<double> plain = model::readRealNumber(text))
        return std::isfinite(*plain) ? *plain : 0.0;
    // The back end's formatted prices carry the currency ("$5.00", "&#36;5.00").
    const double amount = parsePrettyPriceValue(model::decodeHtmlEntities(text));
    return std::isfinite(amount) ? amount : 0.0;
}

// For example, "$5.00" at quantity 2 with one add-on of 1.50 at quantity 1 gives 5.00 * 2 + 1.50 =
// 11.50. An add-on without a remembered price adds 0.
double ProductSelection::runningPrice() const {
    double total = m_variable ? variablePart() : unitPriceValue(m_unitPriceText) * m_quantity;
    for (const auto& [group, options] : m_addons) {
        for (const auto& [option, qty] : options)
            total += m_addonPrices.value({group, option}, 0.0) * qty;
    }
    return total;
}

std::optional<AddRefusal> validateAdd(const model::ItemDetailsModel& details,
                                      const ProductSelection& selection, const QString& typedText) {
    if (!details.prices || details.prices->isEmpty())
        return AddRefusal{kNoPrice, true};
    const bool hasCookingRefs =
        details.cookingRef && details.cookingRef->is_object() && !details.cookingRef->empty();
    if (hasCookingRefs && selection.cookingRef().isEmpty())
        return AddRefusal{kSelectCookingRef, true};
    const QList<model::AddonItem> groups = details.addonItem.value_or(QList<model::AddonItem>{});
    // The loop position is the group index that selectAddon stored, so both must number the groups
    // in the order of details.addonItem.
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].requireAddons.value_or(QString()) == QLatin1String("2") &&
            !selection.hasChoiceIn(i))
            return AddRefusal{kSelectMandatoryAddons, true};
    }
    // The typed text is read again rather than taken from the selection, where a refused entry is
    // just 0 and the reason is lost. This refusal is the one that plays no failure sound.
    if (isVariablePriced(details)) {
        if (const TypedQuantity typed = readTypedQuantity(typedText); typed.refusal)
            return AddRefusal{*typed.refusal, false};
    }
    return std::nullopt;
}

} // namespace cart
