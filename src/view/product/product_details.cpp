/*
 * Builds the view in which a customer configures one item (size or typed quantity, cooking
 * reference, add-ons, note) and adds it to the order, together with the desktop dialog and phone
 * page that hold it. The host listens to the catalogue: it shows a placeholder while no item id is
 * loaded and creates or replaces the details view when the loaded item differs. Taps do not
 * repaint the choices themselves; they go to the order provider, whose change signal leads to a
 * refresh that reads the selection back into the marks, quantities and button. Only the stepper's
 * quantity and the note live in the view, so the host carries them over when it rebuilds the view
 * for the same item.
 */
#include "view/product/product_details.h"

#include "model/html_entities.h"
#include "model/money.h"
#include "providers/cat_item/cat_item_provider.h"
#include "providers/order/order_provider.h"
#include "providers/order/product_selection.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/custom_input.h"
#include "ui/icons.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "utils/text_helpers.h"
#include "utils/user_feedback.h"
#include "view/product/item_deal_widget.h"
#include "view/product/product_details_shimmer.h"
#include "view/product/product_details_title_bar.h"
#include "view/product/product_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

namespace view {

namespace {

constexpr quint32 kDetailsOrange = constants::ConstantColors::primaryOrange;

// Makes a wrapping label without a parent; the caller has to put it in a layout of a widget, which
// then owns it. Wrapping is on for every label made here, so long names grow downwards instead of
// widening the view.
QLabel* textLabel(const QString& text, int size, quint32 argb,
                  QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    label->setFont(ui::pixelFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::color(argb).name()));
    label->setWordWrap(true);
    return label;
}

// The round mark of a single choice or the square of a multiple one, filled orange when chosen.
class ChoiceMark : public QWidget {
public:
    explicit ChoiceMark(bool round)
        : m_round(round) {
        setFixedSize(24, 24);
    }
    // Skips the repaint when nothing changed, which matters because refresh() calls this for every
    // cell each time the order changes.
    void setMarked(bool marked) {
        if (marked != m_marked) {
            m_marked = marked;
            update();
        }
    }
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 leaves a 20 by 20 box in the 24 by 24 widget, so the 2 px outline,
        // centred on the box's edge, is not clipped. The inner dot of a round mark is inset by 4
        // more, giving 12 by 12.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        const QColor orange = ui::color(kDetailsOrange);
        p.setPen(QPen(m_marked ? orange : ui::color(constants::ConstantColors::borderGrey), 2));
        p.setBrush(Qt::NoBrush);
        if (m_round) {
            p.drawEllipse(box);
            if (m_marked) {
                p.setPen(Qt::NoPen);
                p.setBrush(orange);
                p.drawEllipse(box.adjusted(4, 4, -4, -4));
            }
            return;
        }
        if (m_marked)
            p.setBrush(orange);
        p.drawRoundedRect(box, 3, 3);
        if (m_marked) {
            p.setPen(QPen(Qt::white, 2.2));
            // The tick's points are fixed coordinates for the 24 by 24 size set in the
            // constructor; a different size would need new points.
            p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(10.5, 15.5), QPointF(17, 8.5)}));
        }
    }

private:
    bool m_round;
    bool m_marked = false;
};

// A group allows one choice when its kind is "one", or when it is "custom" with the value "1". The
// result picks the round mark, rules out steppers and makes tapOption() send a limit of 1. A
// missing kind reads as empty and so is not single.
bool isSingleChoice(const model::AddonItem& addon) {
    const QString kind = addon.multiOption.value_or(QString());
    return kind == QLatin1String("one") ||
           (kind == QLatin1String("custom") &&
            addon.multiOptionVal.value_or(QString()) == QLatin1String("1"));
}

// Gives the most options that may be chosen in a group. A "custom" group states it as text: " 3 "
// is trimmed to 3, while a missing or non-numeric value falls back to 1. Any other kind yields the
// number of its options, so a group of five gives 5, and a group without options gives 0.
int groupMaximum(const model::AddonItem& addon) {
    if (addon.multiOption.value_or(QString()) == QLatin1String("custom")) {
        bool ok = false;
        const int value = addon.multiOptionVal.value_or(QString()).trimmed().toInt(&ok);
        return ok ? value : 1;
    }
    return static_cast<int>(addon.subItem.value_or(QList<model::AddonItemSubItem>{}).size());
}

} // namespace

// The sign is decoded because it can arrive as an HTML character reference, which a button would
// show literally. An empty sign leaves just the number after the dash.
QString ProductDetails::addButtonText(const QString& currencySign, double runningPrice) {
    return QStringLiteral("Add to order - ") + model::decodeHtmlEntities(currencySign) +
           model::fixedDecimals(runningPrice, 2);
}

// The order of construction matters: the early return for a missing item comes before any choice
// is built, and the connection to the order comes last, when the widgets that refresh() touches
// exist. The default choices are not made here but in preselect(), after the view is first shown.
ProductDetails::ProductDetails(const ProductDetailsDeps& deps, const ProductDetailsOptions& options,
                               std::function<void()> onClose, Layout layout, QWidget* parent)
    : QWidget(parent)
    , m_deps(deps)
    , m_options(options)
    , m_onClose(std::move(onClose))
    , m_layout(layout)
    , m_details(deps.catalogue->itemDetails()) {
    const bool phone = m_layout == Layout::phone;
    // The view is often created without a parent, so the width is taken from the home context
    // first, then the parent, then the view itself. A width of zero or less falls back to 420 on
    // the phone and 1280 on the desktop.
    const int windowWidth = static_cast<int>(ui::screenWidth(deps.homeContext ? deps.homeContext
                                                             : parent         ? parent
                                                                              : this));
    const int width = windowWidth > 0 ? windowWidth : (phone ? 420 : 1280);
    // The references come as a JSON object of which only the values are used. A string is taken as
    // it is, other values as their JSON text, so a number 5 becomes "5". If the field is missing
    // or not an object the list stays empty, and neither the section nor a default choice is made.
    if (m_details.cookingRef && m_details.cookingRef->is_object()) {
        for (const auto& [key, value] : m_details.cookingRef->items())
            m_cookingRefs.append(value.is_string()
                                     ? QString::fromStdString(value.get<std::string>())
                                     : QString::fromStdString(value.dump()));
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(phone ? 0 : 15, phone ? 0 : 10, phone ? 0 : 15, phone ? 0 : 15);
    outer->setSpacing(10);
    if (!phone) {
        // Leaving through the cross clears the typed quantity, both the number and its text, in
        // the catalogue, so it does not carry over to the next opening. That is done before
        // m_onClose, which may close the view. The phone layout has no cross; its page supplies a
        // back arrow.
        m_close = closeCross([this] {
            m_deps.feedback->playSound(feedback::Sound::Button);
            m_deps.catalogue->setVariableQuantity(0);
            m_deps.catalogue->setVariableQuantityController(QString());
            if (m_onClose)
                m_onClose();
        });
        outer->addWidget(m_close, 0, Qt::AlignRight);
    }

    if (m_details.itemId.value_or(QString()).isEmpty()) {
        // Nothing to configure or add: say so rather than draw an item that is not there.
        m_unavailable = textLabel(kDetailsUnavailable, phone ? 18 : 20,
                                  constants::ConstantColors::paragraphGrey);
        m_unavailable->setObjectName(QStringLiteral("detailsUnavailable"));
        m_unavailable->setAlignment(Qt::AlignCenter);
        m_unavailable->setContentsMargins(20, 0, 20, 0);
        outer->addStretch(1);
        outer->addWidget(m_unavailable);
        outer->addStretch(1);
        // The button is created even though it stays hidden and disabled, because refresh() uses
        // m_addButton without a null check and restoreLocalState() can call it in this state too.
        m_addButton = ui::CommonHelper::buttonPrimary(addButtonText(QString(), 0), [] {});
        m_addButton->setObjectName(QStringLiteral("addToOrder"));
        m_addButton->setEnabled(false);
        outer->addWidget(m_addButton);
        m_addButton->hide();
        return;
    }

    auto* body = new QWidget();
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(15, phone ? 15 : 0, 15, 15);
    list->setSpacing(phone ? 15 : 20);

    // Names come with HTML character references, as on the tiles.
    const QString name = model::decodeHtmlEntities(m_details.itemName.value_or(QString()));
    // A description given in the options wins over the item's own, even when it is empty; an empty
    // one adds no label.
    const QString description =
        m_options.description.value_or(m_details.itemDescription.value_or(QString()));
    // Created before the layouts split because both use it: the desktop places it in the
    // right-hand column, the phone at the end of the list. It has no parent until then.
    m_notes = phone ? new ui::TextareaFieldMobile(QStringLiteral("Add a note"))
                    : new ui::TextareaField(
                          QStringLiteral("Add a note"),
                          ui::TextareaOptions{m_options.notesFieldColor, m_options.notesMaxLines});
    // An item sold by a typed amount gets a quantity field from buildPriceArea() instead of the
    // stepper. With no prices at all it gets neither, since there is nothing to multiply.
    const bool sized = !cart::isVariablePriced(m_details);
    const bool hasPrices = m_details.prices && !m_details.prices->isEmpty();
    if (phone) {
        m_nameLabel = textLabel(name, 22, constants::ConstantColors::headingBlack, ui::kSemiBold);
        list->addWidget(m_nameLabel);
        list->addWidget(ui::commonImage(m_details.photo.value_or(QString()), 0, 225, 10));
        if (sized && hasPrices)
            list->addWidget(buildStepper(), 0, Qt::AlignLeft);
        if (QWidget* price = buildPriceArea(width))
            list->addWidget(price);
    } else {
        auto* columns = new QHBoxLayout();
        columns->setSpacing(35);
        auto* left = new QVBoxLayout();
        left->setSpacing(10);
        left->addWidget(ui::commonImage(m_details.photo.value_or(QString()), 0, 225, 10));
        m_nameLabel = textLabel(name, 24, constants::ConstantColors::headingBlack, ui::kSemiBold);
        left->addWidget(m_nameLabel);
        if (!description.isEmpty())
            left->addWidget(textLabel(model::decodeHtmlEntities(description), 16,
                                      constants::ConstantColors::paragraphGrey));
        left->addStretch();
        auto* right = new QVBoxLayout();
        right->setSpacing(8);
        right->addWidget(textLabel(QStringLiteral("Special instructions"), 18,
                                   constants::ConstantColors::labelDarkGrey, ui::kSemiBold));
        right->addWidget(m_notes);
        right->addStretch();
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        list->addLayout(columns);
        if (QWidget* price = buildPriceArea(width))
            list->addWidget(price);
    }
    if (!m_cookingRefs.isEmpty())
        list->addWidget(buildCookingRefs());
    const QList<model::AddonItem> groups = m_details.addonItem.value_or(QList<model::AddonItem>{});
    // The group's position in this list is the key under which its choices are stored in the
    // order's selection, so groups must be built in the order in which the item lists them.
    for (int g = 0; g < groups.size(); ++g)
        list->addWidget(buildAddonGroup(g, groups[g]));
    if (phone) {
        list->addWidget(textLabel(QStringLiteral("Special instructions"), 17,
                                  constants::ConstantColors::labelDarkGrey, ui::kSemiBold));
        list->addWidget(m_notes);
    }
    list->addStretch();
    // The scroll area takes all the spare height, and the add button is placed in the outer layout
    // below it, so the button stays in sight however long the list of choices is.
    outer->addWidget(transparentScroll(body), 1);

    // The text is left empty here; the refresh() at the end of the constructor fills in the price.
    m_addButton = ui::CommonHelper::buttonPrimary(QString(), [this] { tapAdd(); });
    m_addButton->setObjectName(QStringLiteral("addToOrder"));
    m_addButton->setMinimumHeight(55);
    if (phone) {
        auto* bottom = new QHBoxLayout();
        bottom->setContentsMargins(15, 0, 15, 15);
        bottom->addWidget(m_addButton);
        outer->addLayout(bottom);
    } else {
        auto* bottom = new QHBoxLayout();
        bottom->setContentsMargins(15, 0, 15, 0);
        auto* left = new QHBoxLayout();
        left->setContentsMargins(20, 0, 20, 0);
        if (sized && hasPrices)
            left->addWidget(buildStepper());
        left->addStretch();
        bottom->addLayout(left, 7);
        bottom->addWidget(m_addButton, 4);
        outer->addLayout(bottom);
    }

    // Each change of the order redraws the choices and the running price. With this view as
    // receiver, Qt drops the connection when the view is destroyed, which the host relies on when
    // it replaces one.
    connect(deps.order, &OrderProvider::changed, this, &ProductDetails::refresh);
    refresh();
}

// Returns an empty text when the view was built without an item, as the note field is not created
// then.
QString ProductDetails::notes() const {
    return m_notes ? m_notes->toPlainText() : QString();
}

// Called by the host on a freshly built view, before it is shown. Setting m_keepQuantity stops the
// later preselect() from resetting the order's quantity, which would otherwise disagree with the
// number restored here. A quantity below 1 is raised to 1.
void ProductDetails::restoreLocalState(int localQuantity, const QString& notes) {
    m_keepQuantity = true;
    m_localQuantity = qMax(1, localQuantity);
    if (m_notes)
        m_notes->setPlainText(notes);
    refresh();
}

// The number shown is the view's own m_localQuantity, while the order is only told the direction
// of each step. Both must move together, or the label and the price on the add button would drift
// apart.
QWidget* ProductDetails::buildStepper() {
    auto* stepper = new QWidget();
    auto* row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(17);
    m_minus = stepButton(ui::Icon::Minus, 50, [this] {
        m_deps.feedback->playSound(feedback::Sound::Button);
        // At 1 the minus only plays its sound: neither the local number nor the order changes.
        // Above 1 the local number is lowered first, so that a refresh() set off by the call to
        // the order already shows the new value.
        if (m_localQuantity > 1) {
            m_localQuantity -= 1;
            m_deps.order->adjustItemDetailsQuantity(false);
        }
    });
    m_plus = stepButton(ui::Icon::Plus, 50, [this] {
        m_deps.feedback->playSound(feedback::Sound::Button);
        m_localQuantity += 1;
        m_deps.order->adjustItemDetailsQuantity(true);
    });
    m_quantityLabel = textLabel(QString::number(m_localQuantity), 22,
                                constants::ConstantColors::headingBlack, ui::kSemiBold);
    m_quantityLabel->setMinimumWidth(30);
    m_quantityLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_minus);
    row->addWidget(m_quantityLabel);
    row->addWidget(m_plus);
    return stepper;
}

// Returns the deals widget for an item with sizes, a price label with a quantity field for one
// sold by amount, or null when there are no prices, which the callers must check. It also sets
// m_deals or m_quantityField, and the one left unset tells preselect() and tapAdd() what does not
// apply.
QWidget* ProductDetails::buildPriceArea(int windowWidth) {
    if (!m_details.prices || m_details.prices->isEmpty())
        return nullptr; // nothing to sell it at: the add says so
    const bool phone = m_layout == Layout::phone;
    if (!cart::isVariablePriced(m_details)) {
        m_deals = new WrappedItemDealsWidget(*m_deps.catalogue, *m_deps.order, *m_deps.feedback,
                                             phone, windowWidth);
        return m_deals;
    }
    // Only the first price is used for an item sold by amount. Its amount and size are joined
    // without a space, so "100" and "g" read "per 100g", and the whole text is decoded at once,
    // including the currency sign.
    const model::Price& first = m_details.prices->first();
    const QString text = model::decodeHtmlEntities(
        cart::withCurrencySign(cart::unitPriceText(first), m_deps.catalogue->itemCurrencySign()) +
        QStringLiteral(" per ") + first.variablePrice + first.size.value_or(QString()));
    m_variableLabel = textLabel(text, phone ? 20 : 22, kDetailsOrange, ui::kSemiBold);
    m_variableLabel->setObjectName(QStringLiteral("variablePriceLabel"));
    m_quantityField =
        new ui::CustomInput(QStringLiteral("Enter quantity"), ui::TextInputAction::done,
                            ui::CustomInputOptions{.isNumberField = true, .marginBottom = 0});
    // Starts from the text kept in the catalogue, so what was typed survives a rebuild of the
    // view. The signal used below is textEdited, which reports only the user's typing and not a
    // text set by code, so this line does not count as an entry.
    m_quantityField->lineEdit()->setText(m_deps.catalogue->variableQuantityController());
    m_quantityField->lineEdit()->setMinimumHeight(50);
    connect(m_quantityField->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { m_deps.order->applyTypedQuantity(t, m_details); });
    auto* area = new QWidget();
    if (phone) {
        auto* column = new QVBoxLayout(area);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        // Limits the label to three lines of text plus 4 px, so that a long price text cannot push
        // the field far down the phone's screen.
        m_variableLabel->setMaximumHeight(m_variableLabel->fontMetrics().lineSpacing() * 3 + 4);
        column->addWidget(m_variableLabel);
        column->addWidget(m_quantityField);
    } else {
        auto* row = new QHBoxLayout(area);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        row->addWidget(m_variableLabel, 1);
        // A quarter of the window but at least 160: a window of 1280 gives 320, one of 600 would
        // give 150 and so gets 160.
        m_quantityField->setFixedWidth(qMax(160, windowWidth / 4));
        row->addWidget(m_quantityField);
    }
    return area;
}

// Fills the grid row by row, with one column on the phone and two on the desktop. There the fourth
// cell (i = 3) lands in row 1, column 1 and a fifth (i = 4) in row 2, column 0. Equal stretches
// keep the columns the same width even when one is shorter on text.
QWidget* ProductDetails::choiceGrid(const QList<QWidget*>& cells) {
    auto* grid = new QWidget();
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(50);
    layout->setVerticalSpacing(15);
    const int columns = m_layout == Layout::phone ? 1 : 2;
    for (int i = 0; i < cells.size(); ++i)
        layout->addWidget(cells[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    return grid;
}

// Each reference is a single-choice cell. The tap sends the text itself to the order, not its
// position, and refresh() marks the cell whose text equals the stored one; two equal texts would
// therefore be marked together.
QWidget* ProductDetails::buildCookingRefs() {
    auto* section = new QWidget();
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    const QString title = QStringLiteral("Cooking Reference");
    const QString subtitle = QStringLiteral("Choose at least 1");
    if (m_layout == Layout::phone)
        column->addWidget(new ProductDetailsTitleBarMobile(title, subtitle, true));
    else
        column->addWidget(new ProductDetailsTitleBar(title, subtitle, true));
    QList<QWidget*> cells;
    for (int i = 0; i < m_cookingRefs.size(); ++i) {
        const QString ref = m_cookingRefs[i];
        auto* cell = new TapArea([this, ref] {
            m_deps.feedback->playSound(feedback::Sound::Button);
            m_deps.order->selectItemCookingRef(ref);
        });
        cell->setFixedHeight(m_layout == Layout::phone ? 50 : 70);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* mark = new ChoiceMark(true);
        row->addWidget(mark);
        row->addWidget(textLabel(ref, 18, constants::ConstantColors::headingBlack), 1);
        // Group -1 sets cooking references apart from add-on groups, which count from 0. refresh()
        // and the lookups below depend on it, and the option number is the index into
        // m_cookingRefs.
        m_cells.append(Cell{-1, i, cell, mark});
        cells.append(cell);
    }
    column->addWidget(choiceGrid(cells));
    return section;
}

// Builds one group and records its cells in m_cells under the group and option numbers, the same
// pair that the order's selection uses. The marks start empty; the refresh() that ends the
// constructor shows what is already chosen.
QWidget* ProductDetails::buildAddonGroup(int group, const model::AddonItem& addon) {
    const bool phone = m_layout == Layout::phone;
    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("addonGroup"));
    section->setStyleSheet(QStringLiteral("QWidget#addonGroup { background: white; }"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    const QString title = addon.subcatName.value_or(QString());
    const QString subtitle = Utils::getTheSubTitle(addon);
    // Only the exact text "2" makes a group mandatory. Here this affects nothing but the title
    // bar; choices are not checked against it in this view.
    const bool mandatory = addon.requireAddons.value_or(QString()) == QLatin1String("2");
    if (phone)
        column->addWidget(new ProductDetailsTitleBarMobile(title, subtitle, mandatory));
    else
        column->addWidget(new ProductDetailsTitleBar(title, subtitle, mandatory));

    const bool onlyOne = isSingleChoice(addon);
    // Steppers appear only in "multiple" groups. A "custom" group allowing, say, 3 choices gets
    // square marks and a limit, but no quantity per option.
    const bool steppers = !onlyOne && addon.multiOption.value_or(QString()) == "multiple";
    const int max = groupMaximum(addon);
    const QList<model::AddonItemSubItem> options =
        addon.subItem.value_or(QList<model::AddonItemSubItem>{});
    QList<QWidget*> cells;
    for (int o = 0; o < options.size(); ++o) {
        const model::AddonItemSubItem& option = options[o];
        // The tap runs long after this loop has ended, so the group is captured by value: the list
        // it comes from is a local of the constructor and is gone by then.
        auto* cell = new TapArea(
            [this, group, o, addon, onlyOne, max] { tapOption(group, o, addon, onlyOne, max); });
        cell->setFixedHeight(phone ? (onlyOne ? 70 : 65) : 70);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* mark = new ChoiceMark(onlyOne);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(
            textLabel(model::decodeHtmlEntities(option.subItemName.value_or(QString())), 18,
                      constants::ConstantColors::headingBlack));
        texts->addWidget(
            textLabel(model::decodeHtmlEntities(option.prettyPrice.value_or(QString())), 15,
                      constants::ConstantColors::paragraphGrey));
        texts->addStretch();
        row->addLayout(texts, 1);
        Cell entry{group, o, cell, mark};
        if (steppers) {
            const QString price = option.price.value_or(QString());
            entry.minus = stepButton(ui::Icon::Minus, 32, [this, group, o, price] {
                stepOption(group, o, price, false);
            });
            entry.plus = stepButton(ui::Icon::Plus, 32,
                                    [this, group, o, price] { stepOption(group, o, price, true); });
            // The "1" is only a starting text. refresh() replaces it with the stored quantity, and
            // shows 1 again for an option that is not chosen.
            entry.quantity = textLabel(QStringLiteral("1"), 17,
                                       constants::ConstantColors::headingBlack, ui::kSemiBold);
            entry.quantity->setAlignment(Qt::AlignCenter);
            entry.quantity->setMinimumWidth(24);
            row->addWidget(entry.minus);
            row->addWidget(entry.quantity);
            row->addWidget(entry.plus);
        }
        m_cells.append(entry);
        cells.append(cell);
    }
    column->addWidget(choiceGrid(cells));
    return section;
}

// Passes the tap to the order, which decides what it does to the selection; the mark is not
// touched here. A single choice is sent with its flag set and a limit of 1, any other with the
// group's maximum. An option number beyond the list gives an empty price instead of reading past
// its end.
void ProductDetails::tapOption(int group, int option, const model::AddonItem& addon, bool onlyOne,
                               int max) {
    m_deps.feedback->playSound(feedback::Sound::Button);
    const QList<model::AddonItemSubItem> options =
        addon.subItem.value_or(QList<model::AddonItemSubItem>{});
    const QString price =
        option < options.size() ? options[option].price.value_or(QString()) : QString();
    if (onlyOne)
        m_deps.order->selectAddonItemIndexSaving(group, option, 1, price, true, false, false, 1);
    else
        m_deps.order->selectAddonItemIndexSaving(group, option, 1, price, false, false, false, max);
}

// Reads the current quantity from the order's selection rather than from the label. An option that
// is not chosen has none, so its steppers only play the sound: it must be chosen by a tap first.
void ProductDetails::stepOption(int group, int option, const QString& price, bool up) {
    m_deps.feedback->playSound(feedback::Sound::Button);
    const std::optional<int> stored = m_deps.order->productSelection().addonQuantity(group, option);
    if (!stored)
        return;
    if (up)
        m_deps.order->selectAddonItemIndexSaving(group, option, *stored + 1, price, false, false,
                                                 true);
    else if (*stored > 1)
        m_deps.order->selectAddonItemIndexSaving(group, option, *stored - 1, price, false, false,
                                                 true);
    else
        m_deps.order->selectAddonItemIndexSaving(group, option, 1, price, false, true);
}

// Like the lookups that follow, finds a cell by its group and option, where group -1 stands for
// the cooking references. An unknown pair gives null, or false for isCellMarked().
QWidget* ProductDetails::choiceCell(int group, int option) const {
    for (const Cell& c : m_cells) {
        if (c.group == group && c.option == option)
            return c.cell;
    }
    return nullptr;
}

// Null also for a cell that exists but has no steppers, so callers must check the result even for
// a valid option.
QToolButton* ProductDetails::optionStep(int group, int option, bool up) const {
    for (const Cell& c : m_cells) {
        if (c.group == group && c.option == option)
            return up ? c.plus : c.minus;
    }
    return nullptr;
}

QLabel* ProductDetails::optionQuantity(int group, int option) const {
    for (const Cell& c : m_cells) {
        if (c.group == group && c.option == option)
            return c.quantity;
    }
    return nullptr;
}

bool ProductDetails::isCellMarked(int group, int option) const {
    for (const Cell& c : m_cells) {
        if (c.group == group && c.option == option)
            return static_cast<ChoiceMark*>(c.mark)->isMarked();
    }
    return false;
}

// Brings the view in line with the order and is safe to repeat, as it changes no selection. It
// runs on each change of the order and after the view's own setup steps. The add button must exist
// by then, while the quantity label may be missing.
void ProductDetails::refresh() {
    const OrderProvider& order = *m_deps.order;
    const cart::ProductSelection& selection = order.productSelection();
    for (const Cell& c : m_cells) {
        // The cast holds because only ChoiceMark widgets are stored as marks in m_cells; a cell
        // with another kind of mark would break it here and in isCellMarked().
        auto* mark = static_cast<ChoiceMark*>(c.mark);
        if (c.group < 0) {
            mark->setMarked(c.option < m_cookingRefs.size() &&
                            selection.cookingRef() == m_cookingRefs[c.option]);
            continue;
        }
        const std::optional<int> qty = selection.addonQuantity(c.group, c.option);
        mark->setMarked(qty.has_value());
        if (c.quantity)
            c.quantity->setText(QString::number(qty.value_or(1)));
    }
    if (m_quantityLabel)
        m_quantityLabel->setText(QString::number(m_localQuantity));
    m_addButton->setText(
        addButtonText(m_deps.catalogue->itemCurrencySign(), order.cartItemPrice()));
}

// Schedules the default choices once per view, however often it is hidden and shown again. The
// flag is set before the timer starts, so a second show event cannot queue another run. A view
// without an item has nothing to preselect.
void ProductDetails::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_preselected || m_unavailable)
        return;
    m_preselected = true;
    // After the first frame, as a person would see it drawn first.
    QPointer<ProductDetails> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->preselect();
    });
}

// Sets the starting state in the order: quantity, default deal, then cooking reference. The
// quantity is left alone in a view restored by the host. The first reference is chosen only when
// none is selected, so a rebuild does not override the customer's choice.
void ProductDetails::preselect() {
    if (!m_keepQuantity)
        m_deps.order->resetItemDetailsQuantity();
    if (m_deals)
        m_deals->chooseDefault();
    if (!m_cookingRefs.isEmpty() && m_deps.order->selectedItemCookingRef().isEmpty())
        m_deps.order->selectItemCookingRef(m_cookingRefs.first());
    refresh();
}

void ProductDetails::tapAdd() {
    if (m_unavailable)
        return;
    // For an item with sizes there is no quantity field and the typed text is empty. The text is
    // handed over as typed, without any check here.
    const QString typed = m_quantityField ? m_quantityField->text() : QString();
    // Runs on after this returns; the cart engine closes this view during the add.
    m_deps.order->addFromProductDetails(m_details, typed, notes());
}

// ---- The host, the dialog and the page

ProductDetailsHost::ProductDetailsHost(const ProductDetailsDeps& deps,
                                       ProductDetails::Layout layout, std::function<void()> onClose,
                                       const ProductDetailsOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_deps(deps)
    , m_layout(layout)
    , m_onClose(std::move(onClose))
    , m_options(options) {
    m_stack = new QStackedLayout(this);
    const int width = static_cast<int>(ui::screenWidth(deps.homeContext));
    if (layout == ProductDetails::Layout::phone)
        m_placeholder = new ProductDetailsShimmerMobile(width > 0 ? width : 420);
    else
        m_placeholder = new ProductDetailsShimmer(width > 0 ? width : 1280, [this] {
            m_deps.feedback->playSound(feedback::Sound::Button);
            if (m_onClose)
                m_onClose();
        });
    m_stack->addWidget(m_placeholder);
    connect(deps.catalogue, &CatItemProvider::changed, this, &ProductDetailsHost::sync);
    // The item may already be loaded when the host is created, in which case no change signal
    // would come to show it.
    sync();
}

// Chooses between three cases: no item id shows the placeholder, unchanged details show the
// existing view again, and anything else builds a new view. Because it also runs on catalogue
// changes that leave the item alone, the comparison is what keeps the customer's focus and scroll
// position from being lost.
void ProductDetailsHost::sync() {
    const model::ItemDetailsModel& details = m_deps.catalogue->itemDetails();
    if (details.itemId.value_or(QString()).isEmpty()) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    if (m_details && m_details->details() == details) {
        m_stack->setCurrentWidget(m_details);
        return;
    }
    // When the same item arrives with other data, such as a new price, the quantity and the note
    // are taken from the old view before its pointer is replaced. With 3 chosen and a note typed,
    // the new view again shows 3 and the note; a different item starts at 1 with no note.
    const bool sameItem = m_details && m_details->details().itemId == details.itemId;
    const int quantity = sameItem ? m_details->localQuantity() : 1;
    const QString notes = sameItem ? m_details->notes() : QString();
    if (m_details)
        m_details->deleteLater();
    m_details = new ProductDetails(m_deps, m_options, m_onClose, m_layout);
    if (sameItem)
        m_details->restoreLocalState(quantity, notes);
    m_stack->addWidget(m_details);
    m_stack->setCurrentWidget(m_details);
}

// Covers the whole window of the context and draws its own dimming around a white card. Since it
// deletes itself on closing, it must be created with new and not be used after it has closed.
ProductDetailsDialog::ProductDetailsDialog(const ProductDetailsDeps& deps, QWidget* context)
    : QDialog(context ? context->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("detailsCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("QWidget#detailsCard { background: white; border-radius: 16px; }"));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<ProductDetailsDialog> self(this);
    // The guarded pointer makes the callback do nothing once the dialog is gone, should the host
    // call it late.
    m_host = new ProductDetailsHost(deps, ProductDetails::Layout::desktop, [self] {
        if (self)
            self->reject();
    });
    layout->addWidget(m_host);
    if (QWidget* window = context ? context->window() : nullptr)
        setGeometry(window->geometry());
    else
        resize(1280, 800);
}

void ProductDetailsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Leaves a 15 px dimmed border on each side, so a 1280 by 800 dialog holds a card of 1250 by
    // 770. This border is the area where a press closes the dialog.
    m_card->setGeometry(rect().adjusted(15, 15, -15, -15));
}

void ProductDetailsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The barrier colour can let the window beneath show through only because the dialog has a
    // translucent background.
    p.fillRect(rect(), ui::color(constants::kBarrierBlack));
}

void ProductDetailsDialog::mousePressEvent(QMouseEvent* event) {
    // Only a press on the dimmed area itself: one that a view inside the card left unhandled
    // is not a tap outside.
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    if (!m_card->geometry().contains(at) && !childAt(at)) {
        reject(); // a tap on the dimmed area resets nothing
        return;
    }
    QDialog::mousePressEvent(event);
}

ProductDetailsMobile::ProductDetailsMobile(const ProductDetailsDeps& deps,
                                           std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ProductDetailsMobile { background: white; }"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget();
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    m_back = new QToolButton();
    m_back->setObjectName(QStringLiteral("backArrow"));
    ui::setIcon(m_back, ui::Icon::ArrowBack, ui::color(constants::ConstantColors::headingBlack),
                28);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }")
                              .arg(ui::color(constants::ConstantColors::headingBlack).name()));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack(); // resets nothing: the next opener does
    });
    row->addWidget(m_back);
    row->addStretch();
    column->addWidget(bar);
    // The host gets no close callback: in the phone layout neither the details view nor the
    // placeholder offers a close cross, and the back arrow above is the way out.
    m_host = new ProductDetailsHost(deps, ProductDetails::Layout::phone, {});
    column->addWidget(m_host, 1);
}

} // namespace view

#include "moc_product_details.cpp"
