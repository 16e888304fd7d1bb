#pragma once

#include "model/order_total_model.h"
#include "providers/cart_panel/cart_panel_model.h"

#include <QList>
#include <QString>

#include <optional>

// What the table grids and the table orders pages decide, without any widget.
namespace tables {

inline const QString kNotActiveTable = QStringLiteral("This table is not an Active Table");
inline const QString kAlreadyActiveTable = QStringLiteral("This table is already an Active Table");

// Which of a grid's two callbacks a tap on a tile calls.
enum class TableTap { ActiveOnTap, InactiveOnTap };
// On the table orders grid an occupied tile, or any tile for a cashier, opens the table. In the
// move dialog only a free tile is a target, whoever taps it.
TableTap routeTableTap(bool occupied, bool isCashier, bool inMoveDialog);

// One table's bill under its lines: the rows of totals and whether the two buttons show.
struct BillInput {
    QString sign;
    bool hasLines = false;
    model::OrderTotalModel totals;
    QString pointsApply;
    QString pointsAmount;
    QString merchantDiscountLabel;
};
struct ActiveTableBillViewModel {
    QList<cartpanel::TotalsRow> rows; // Row, or Total for the last one in large type
    bool showButtons = false;
    static ActiveTableBillViewModel build(const BillInput& in);
};

// The checkout button's answer to "does this bill have a split under way", asked anew on every
// redraw and kept per cart id, so that a bill never shows the answer of another bill.
class SplitCheck {
public:
    static QString keyFor(const std::optional<QString>& cartId);
    // Starts a question for that key; a new key forgets the answer held.
    void ask(const QString& key);
    // An answer arrives; one for a key no longer asked is dropped.
    void answer(const QString& key, bool splitInProgress);
    const QString& key() const { return m_key; }
    std::optional<bool> current() const { return m_answer; }

private:
    QString m_key;
    std::optional<bool> m_answer;
};

struct CheckoutButtonState {
    enum Look { Proceed, ContinueSplit };
    Look look = Proceed;
    bool busy = false; // spinner, half-transparent, not tappable
    QString text;
    friend bool operator==(const CheckoutButtonState&, const CheckoutButtonState&) = default;
};
CheckoutButtonState checkoutButtonState(bool activeCartLoading, bool continuingSplit,
                                        std::optional<bool> splitAnswer);

} // namespace tables
