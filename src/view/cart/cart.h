#pragma once

#include "providers/cart_panel/cart_panel_model.h"
#include "utils/enums.h"
#include "view/cart/cart_deps.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace cartpanel {
class PayNowFlow;
}

namespace view {

class CartItemWidget;

// The cart's lines bottom-up, each made by `make` with a divider under it: the line being removed
// shows a spinner in its place, lines without an item take no room, and a spinner tops the list
// while an add or a load runs. The desktop, phone and retail line lists share it.
void addCartLines(
    QVBoxLayout* column, QWidget* content, const OrderProvider& order,
    const std::function<QWidget*(const model::OnlineCartItem& line, int index)>& make);

// The cart panel: what the shared state holds, redrawn on every change, every action handed to
// OrderProvider, CartHelper or the injected services. Cart (desktop) and CartMobile (the phone's
// "Cart" tab) differ in the queued rule, spacing and a few notices.
class CartPanelBase : public QWidget {
    Q_OBJECT
public:
    CartPanelBase(CartDeps deps, QWidget* homeContext, bool phone, QWidget* parent = nullptr);
    ~CartPanelBase() override;

    bool isPhone() const { return m_phone; }
    const cartpanel::PanelView& view() const { return m_view; }
    cartpanel::PayNowFlow* payNowFlow() const { return m_flow; }
    // Draws the panel from the state now (it also redraws after each change, once control is
    // back in the event loop).
    void rebuild();

    // For tests and the demo walk; null when not on screen.
    QPushButton* greenButton() const { return m_green; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* redeemButton() const { return m_redeem; }
    QPushButton* voucherButton() const { return m_voucher; }
    QLineEdit* pointsInput() const { return m_pointsInput; }
    QLineEdit* voucherInput() const { return m_voucherInput; }
    QList<CartItemWidget*> lineWidgets() const;
    QList<cartpanel::TotalsRow> totalsRows() const {
        return m_totalsLook.value_or(QList<cartpanel::TotalsRow>());
    }
    // How many times the panel was drawn from the state.
    int redraws() const { return m_redraws; }

    void pressPayNow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    // Desktop: the points and voucher controls stand in the foot under "Total" while the lines
    // keep their room beside them, and scroll below the lines when they would not.
    void placeControls();
    void placeControlsOnceLaidOut();
    bool m_placePending = false;
    cartpanel::PanelInput input() const;
    QWidget* context() { return m_phone ? this : (m_home ? m_home.data() : this); }
    void addTableHeader(QVBoxLayout* column, QWidget* content);
    // Lays the lines out again, keeping the widget of every line whose look is unchanged.
    void syncLines();
    // A new panel content: the part above the lines, the lines and the part below them.
    void makeContent();
    void addTop(QVBoxLayout* column, QWidget* content);
    void addTotals(QVBoxLayout* column, QWidget* content);
    void addVoucherPoints(QVBoxLayout* column, QWidget* content);
    void addButtons(QVBoxLayout* column, QWidget* content);
    // Where each part sits: the layout holding it and its place there.
    struct PartPlace {
        QVBoxLayout* host = nullptr;
        int at = 0;
    };
    PartPlace totalsPlace() const;
    PartPlace bottomPlace() const;
    PartPlace controlsPlace() const;
    void pressRedeem();
    void pressVoucher();

    CartDeps m_deps;
    QPointer<QWidget> m_home;
    bool m_phone;
    cartpanel::PayNowFlow* m_flow = nullptr;
    QScrollArea* m_scroll = nullptr;
    // Desktop: "Total", the split banner and the buttons, below the scrolling lines; they stay
    // whole at the panel's foot whatever the number of lines and whatever is taken off.
    QWidget* m_footer = nullptr;
    QPointer<QWidget> m_content;
    // While lines are shown: everything above them, the lines, the totals, and the inputs and
    // buttons below (all inside the scrolling content on a phone; on desktop the part above the
    // lines and the lines). Each part is drawn anew only when what it shows changed.
    QWidget* m_top = nullptr;
    QWidget* m_lines = nullptr;
    QVBoxLayout* m_linesColumn = nullptr;
    QWidget* m_totals = nullptr;
    QWidget* m_bottom = nullptr;
    // On desktop the price rows and "Total" (m_totals) stand in the foot; the points and voucher
    // inputs (m_controls) stand there too when the lines keep their room, else below the lines.
    QWidget* m_controls = nullptr;
    bool m_controlsInFoot = false;
    // What the part above the lines shows.
    struct TopLook {
        bool readyToPaySwitch = false;
        bool queuedBanner = false;
        bool customerPicker = false;
        bool customerSummary = false;
        QList<cartpanel::CustomerRow> summary;
        cartpanel::TableHeader tableHeader{};
        QString tableName;
        int gapAboveLines = 0;
        bool operator==(const TopLook&) const = default;
    };
    // What the part below the totals shows.
    struct BottomLook {
        QString earn;
        bool pointsLabel = false;
        QString pointsLabelText;
        cartpanel::PointsRow pointsRow{};
        QString pointsText;
        cartpanel::VoucherRow voucherRow{};
        QString voucherText;
        bool splitBanner = false;
        bool resetAndClear = false;
        QString clearLabel;
        QString greenButton;
        bool splitButton = false;
        bool operator==(const BottomLook&) const = default;
    };
    TopLook topLook() const;
    BottomLook bottomLook() const;
    std::optional<TopLook> m_topLook;                        // none until the part is drawn
    std::optional<BottomLook> m_bottomLook;                  // none until the part is drawn
    std::optional<QList<cartpanel::TotalsRow>> m_totalsLook; // none until the part is drawn
    // Which deduction rows carry their remove control (desktop).
    struct RemovalLook {
        bool voucher = false;
        bool points = false;
        bool operator==(const RemovalLook&) const = default;
    };
    RemovalLook m_removalLook;
    // The amount label of each totals row as drawn, none for a divider.
    QList<QLabel*> m_totalValues;
    // Whether the totals drawn have the rows wanted, whatever their amounts.
    bool sameTotalsRows(const std::optional<QList<cartpanel::TotalsRow>>& shown,
                        const QList<cartpanel::TotalsRow>& wanted) const;
    int m_redraws = 0;
    // What a line widget shows and acts on: a line whose inputs are unchanged keeps its widget.
    struct LineLook {
        model::OnlineCartItem line;
        int index = 0;
        double total = 0;
        double fullTotal = 0;
        QString sign;
        QString userType;
        bool settingsLoaded = false;
        bool updating = false;
        OrderCategory category{};
        QWidget* homeContext = nullptr;
        bool operator==(const LineLook&) const = default;
    };
    struct LineSlot {
        LineLook look;
        CartItemWidget* widget = nullptr;
        QFrame* divider = nullptr;
    };
    // A line whose quantity alone changed keeps its widget, which shows the new numbers.
    static bool onlyQuantityDiffers(const LineLook& shown, const LineLook& wanted);
    std::vector<LineSlot> m_lineSlots; // in the order shown
    bool m_pending = false;
    cartpanel::PanelView m_view;
    QPushButton* m_green = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_redeem = nullptr;
    QPushButton* m_voucher = nullptr;
    QLineEdit* m_pointsInput = nullptr;
    QLineEdit* m_voucherInput = nullptr;
};

// The cart panel of the desktop restaurant home: the right half of Homepage.
class Cart : public CartPanelBase {
    Q_OBJECT
public:
    Cart(CartDeps deps, QWidget* homeContext, QWidget* parent = nullptr)
        : CartPanelBase(std::move(deps), homeContext, false, parent) {}
};

// The cart page of phone-size windows: the bottom bar's "Cart" tab.
class CartMobile : public CartPanelBase {
    Q_OBJECT
public:
    explicit CartMobile(CartDeps deps, QWidget* parent = nullptr)
        : CartPanelBase(std::move(deps), nullptr, true, parent) {}
};

} // namespace view
