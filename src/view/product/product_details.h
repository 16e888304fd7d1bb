#pragma once

#include "model/item_model.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CatItemProvider;
class OrderProvider;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
namespace feedback {
class UserFeedback;
}
namespace ui {
class CustomInput;
class TextareaField;
} // namespace ui

namespace view {

class WrappedItemDealsWidget;
class ProductDetailsShimmer;

// What the product details are built on.
struct ProductDetailsDeps {
    OrderProvider* order = nullptr;
    CatItemProvider* catalogue = nullptr;
    feedback::UserFeedback* feedback = nullptr;
    QWidget* homeContext = nullptr;
};

// The kiosk's choices for the same view.
struct ProductDetailsOptions {
    std::optional<QString> description;
    std::optional<quint32> notesFieldColor;
    std::optional<int> notesMaxLines;
};

// The configuration of one catalogue item: size chips or a typed quantity, a cooking reference,
// add-on groups, a quantity and a note, and "Add to order". Every choice lives in OrderProvider;
// the view keeps only its note and its quantity, and is built from the item details as
// CatItemProvider holds them.
class ProductDetails : public QWidget {
    Q_OBJECT
public:
    enum class Layout { desktop, phone };
    static inline const QString kDetailsUnavailable =
        QStringLiteral("This item's details could not be loaded. Please choose the item again.");
    ProductDetails(const ProductDetailsDeps& deps, const ProductDetailsOptions& options = {},
                   std::function<void()> onClose = {}, Layout layout = Layout::desktop,
                   QWidget* parent = nullptr);

    const model::ItemDetailsModel& details() const { return m_details; }
    int localQuantity() const { return m_localQuantity; }
    QString notes() const;
    // Carried over when the view is built again for the same item, which then keeps the
    // quantity it had rather than starting again at 1.
    void restoreLocalState(int localQuantity, const QString& notes);

    QPushButton* addButton() const { return m_addButton; }
    // The notice shown instead of the item when the details are empty; null otherwise.
    QLabel* unavailableNotice() const { return m_unavailable; }
    QToolButton* closeButton() const { return m_close; }
    WrappedItemDealsWidget* deals() const { return m_deals; }
    ui::CustomInput* quantityField() const { return m_quantityField; }
    QLabel* variablePriceLabel() const { return m_variableLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QToolButton* plusButton() const { return m_plus; }
    QToolButton* minusButton() const { return m_minus; }
    // The cells of the cooking references and of each add-on group, in order; -1: cooking.
    QWidget* choiceCell(int group, int option) const;
    // The "+" / "−" of an option of a "multiple" group.
    QToolButton* optionStep(int group, int option, bool up) const;
    QLabel* optionQuantity(int group, int option) const;
    // Whether a cell shows its mark filled.
    bool isCellMarked(int group, int option) const;

    // The add button's text for a running price.
    static QString addButtonText(const QString& currencySign, double runningPrice);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Cell {
        int group;
        int option;
        QWidget* cell;
        QWidget* mark;
        QToolButton* minus = nullptr;
        QToolButton* plus = nullptr;
        QLabel* quantity = nullptr;
    };
    QWidget* buildPriceArea(int windowWidth);
    QWidget* buildCookingRefs();
    QWidget* buildAddonGroup(int group, const model::AddonItem& addon);
    QWidget* buildStepper();
    QWidget* choiceGrid(const QList<QWidget*>& cells);
    void tapOption(int group, int option, const model::AddonItem& addon, bool onlyOne, int max);
    void stepOption(int group, int option, const QString& price, bool up);
    void refresh();
    void preselect();
    void tapAdd();

    ProductDetailsDeps m_deps;
    ProductDetailsOptions m_options;
    std::function<void()> m_onClose;
    Layout m_layout;
    model::ItemDetailsModel m_details;
    int m_localQuantity = 1;
    bool m_preselected = false;
    bool m_keepQuantity = false;
    QList<QString> m_cookingRefs;
    QList<Cell> m_cells;
    QPushButton* m_addButton = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_plus = nullptr;
    QToolButton* m_minus = nullptr;
    QLabel* m_quantityLabel = nullptr;
    WrappedItemDealsWidget* m_deals = nullptr;
    ui::CustomInput* m_quantityField = nullptr;
    QLabel* m_variableLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    ui::TextareaField* m_notes = nullptr;
    QLabel* m_unavailable = nullptr;
};

// Shows the loading placeholder while the item details are not loaded (item id ""), then the
// details, built again whenever CatItemProvider changes them.
class ProductDetailsHost : public QWidget {
    Q_OBJECT
public:
    ProductDetailsHost(const ProductDetailsDeps& deps, ProductDetails::Layout layout,
                       std::function<void()> onClose, const ProductDetailsOptions& options = {},
                       QWidget* parent = nullptr);
    ProductDetails* details() const { return m_details; }
    QWidget* placeholder() const { return m_placeholder; }

private:
    void sync();

    ProductDetailsDeps m_deps;
    ProductDetails::Layout m_layout;
    std::function<void()> m_onClose;
    ProductDetailsOptions m_options;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_placeholder = nullptr;
    QPointer<ProductDetails> m_details;
};

// The desktop dialog: the window dimmed, a card inset 15 pixels holding the details; a tap on
// the dimmed area closes it.
class ProductDetailsDialog : public QDialog {
    Q_OBJECT
public:
    ProductDetailsDialog(const ProductDetailsDeps& deps, QWidget* context);
    ProductDetailsHost* host() const { return m_host; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_card = nullptr;
    ProductDetailsHost* m_host = nullptr;
};

// The phone page: a white bar with a back arrow, the details as one scrolling list and the add
// button fixed under it.
class ProductDetailsMobile : public QWidget {
    Q_OBJECT
public:
    ProductDetailsMobile(const ProductDetailsDeps& deps, std::function<void()> onBack,
                         QWidget* parent = nullptr);
    ProductDetailsHost* host() const { return m_host; }
    QToolButton* backButton() const { return m_back; }

private:
    ProductDetailsHost* m_host = nullptr;
    QToolButton* m_back = nullptr;
};

} // namespace view
