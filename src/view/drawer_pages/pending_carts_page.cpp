/*
 * Shows the saved carts as expandable cards and carries out resuming and deleting them. The data
 * comes from PendingCartsProvider: its changed signal leads to syncFromProvider, which picks a
 * page of the stack and matches cards to summaries by cart id. A card never talks to the provider;
 * it emits signals, and the page answers by handing lines back or by running a coroutine. Resuming
 * and deleting share one running flag, so the second tap is dropped while the first is at work.
 * Coroutines can outlast the widgets that started them, so page and cards are held through
 * QPointer and checked after a wait.
 */
#include "view/drawer_pages/pending_carts_page.h"

#include "constants/constant_colors.h"
#include "model/html_entities.h"
#include "providers/offline_orders/pending_carts_provider.h"
#include "providers/order/order_provider_internal.h"
#include "ui/common_helper.h"
#include "ui/common_image.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/snack_bar.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace view {

namespace {
Q_LOGGING_CATEGORY(lcPendingPage, "pos.pending_carts_page")

using constants::ConstantColors;
using namespace pagestyle;

// confirmDelete compares a summary's id with this one to choose its question: for this id it warns
// about the items currently in the cart, for others it names the saved cart.
const QString kActiveCartId = QStringLiteral("active_cart");

// Plain text format keeps Qt from detecting rich text, so a title or note holding "<b>" is shown
// as typed. The label has no parent yet; the layout that takes it gives it one.
QLabel* label(const QString& text, int size, QFont::Weight weight, quint32 colour) {
    auto* shown = new QLabel(text);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(ui::pixelFont(size, weight));
    shown->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    return shown;
}

// The Resume button's play mark: orange, and grey while the cart cannot resume.
QIcon resumeIcon() {
    QIcon icon;
    icon.addPixmap(ui::iconPixmap(ui::Icon::Play, 14, ui::color(ConstantColors::primaryOrange)),
                   QIcon::Normal);
    // Qt picks this pixmap by itself once the button is disabled, so nothing has to swap the icon
    // when the cart's state changes.
    icon.addPixmap(ui::iconPixmap(ui::Icon::Play, 14, ui::color(kGrey)), QIcon::Disabled);
    return icon;
}

QLabel* chip(const QString& text, quint32 background, quint32 foreground) {
    auto* shown = new QLabel(text);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(ui::pixelFont(11, ui::kSemiBold));
    shown->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                        "padding: 3px 9px;")
                             .arg(css(background), css(foreground)));
    return shown;
}

QWidget* metaRow(const QString& caption, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->addWidget(label(caption, 14, QFont::Normal, ConstantColors::paragraphGrey));
    auto* shown = label(value, 14, ui::kSemiBold, ConstantColors::headingBlack);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives the value all the spare width, and its right alignment then puts it at the
    // far edge of the row.
    layout->addWidget(shown, 1);
    return row;
}

QWidget* lineRow(const model::CartItem& line, int position, const QString& sign) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("cartLine"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    // The #cartLine selector limits the background to the row itself. A bare rule would be
    // inherited by the labels inside it.
    row->setStyleSheet(QStringLiteral("#cartLine { background: %1; border-radius: 8px; }")
                           .arg(css(position % 2 == 0 ? kLightGrey : constants::kWhite)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    if (!line.photo.isEmpty()) {
        layout->addWidget(ui::commonImage(line.photo, 50, 50, 8), 0, Qt::AlignTop);
    } else {
        auto* placeholder = new QLabel;
        ui::setIcon(placeholder, ui::Icon::Cup, ui::color(kGrey), 22);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setFixedSize(50, 50);
        placeholder->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; color: %2;")
                                       .arg(css(0xFFEEEEEE), css(kGrey)));
        layout->addWidget(placeholder, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const model::LineNaming naming = pendingLineNaming(line);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label(naming.name, 14, QFont::Medium, ConstantColors::headingBlack));
    if (naming.weighed)
        nameRow->addWidget(label(QStringLiteral(" (") + naming.amount + QLatin1Char(')'), 12,
                                 QFont::Normal, kGrey));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto* qtyRow = new QHBoxLayout;
    qtyRow->addWidget(label(QStringLiteral("Qty: ") + QString::number(pendingLineQuantity(line)),
                            13, QFont::Normal, ConstantColors::paragraphGrey));
    qtyRow->addStretch(1);
    // QString::number ignores the locale, so 1234.5 becomes "1234.50" with a point and no
    // grouping, and with the sign "$" the label reads "$ 1234.50".
    const QString amount = QString::number(pendingLineTotal(line), 'f', 2);
    qtyRow->addWidget(label(sign.isEmpty() ? amount : sign + QLatin1Char(' ') + amount, 14,
                            ui::kSemiBold, ConstantColors::primaryOrange));
    texts->addLayout(qtyRow);
    if (!line.notes.isEmpty()) {
        auto* notes = label(QStringLiteral("Notes: ") + line.notes, 12, QFont::Normal,
                            ConstantColors::paragraphGrey);
        QFont italic = notes->font();
        italic.setItalic(true);
        notes->setFont(italic);
        notes->setWordWrap(true);
        // Room for two wrapped lines and 2 pixels more, measured with the italic font that is
        // really drawn: a line spacing of 15 gives 32. Longer notes are cut off there.
        notes->setMaximumHeight(QFontMetrics(italic).lineSpacing() * 2 + 2);
        texts->addWidget(notes);
    }
    // Only the keys are listed, the values are not shown. The is_object test matters because
    // items() on a JSON array would yield the indexes "0", "1" and so on as keys.
    if (line.subItem && line.subItem->is_object())
        for (const auto& [key, value] : line.subItem->items())
            texts->addWidget(label(QStringLiteral("\u2022 ") + QString::fromStdString(key), 12,
                                   QFont::Normal, kGrey));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// The comparison is case-sensitive, so "Queued" would get blue-grey. Callers must pass the status
// as stored, not the upper-case text that the chip displays.
quint32 pendingCartStatusColor(const QString& status) {
    if (status == QLatin1String("queued") || status == QLatin1String("submitted"))
        return kOrange600;
    if (status == QLatin1String("synced"))
        return kGreen600;
    return kBlueGrey600;
}

// Reads whole numbers only: " 3 " gives 3, while "1.5" and an empty text fail in toInt and give 0.
int pendingLineQuantity(const model::CartItem& line) {
    bool ok = false;
    const int quantity = line.qty.trimmed().toInt(&ok);
    return ok ? quantity : 0;
}

// The size is the second field of the price text, split at the bar: "12.00|Large" gives "Large",
// and a price without a bar gives an empty size. The name and the size have their HTML entities
// decoded before they are combined.
model::LineNaming pendingLineNaming(const model::CartItem& line) {
    return model::lineNaming(model::decodeHtmlEntities(line.itemName), line.qty.trimmed(),
                             line.variablePrice.value_or(QString()),
                             model::decodeHtmlEntities(line.price.section(u'|', 1, 1)));
}

double pendingLineTotal(const model::CartItem& line) {
    bool ok = false;
    const double total = line.totalPrice.trimmed().toDouble(&ok);
    return ok && std::isfinite(total) ? total : 0.0;
}

// ---- One card

PendingCartCard::PendingCartCard(model::PendingCartSummary summary, QWidget* parent)
    : QWidget(parent)
    , m_summary(std::move(summary)) {
    setObjectName(QStringLiteral("pendingCartCard"));
    // A QWidget subclass does not paint its stylesheet background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#pendingCartCard { background: white; border: 1px solid %1; "
                                 "border-radius: 12px; }")
                      .arg(css(ConstantColors::dividerGrey)));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(8);
    rebuildHeader();
    rebuildBody();
}

// With the same cart id, the expansion and the lines already read stay and only the summary's
// values are redrawn. With another id, all that belonged to the old cart is dropped first, so its
// lines can't appear under the new title.
void PendingCartCard::setSummary(model::PendingCartSummary summary) {
    if (summary.localCartId != m_summary.localCartId) {
        m_lines.reset();
        m_linesFor.reset();
        m_expanded = false;
        m_loadingLines = false;
    }
    m_summary = std::move(summary);
    rebuildHeader();
    rebuildBody();
}

// Opening asks for lines only if none are held for this cart, so closing and reopening reuses
// them. A list that was read and is empty counts as held.
void PendingCartCard::setExpanded(bool expanded) {
    m_expanded = expanded;
    if (expanded) {
        if (m_linesFor && *m_linesFor != m_summary.localCartId) {
            m_lines.reset();
            m_linesFor.reset();
        }
        if (!(m_lines && m_linesFor == m_summary.localCartId)) {
            // Set before the signal, because the page may answer while emit is still running.
            // receiveLines then clears the flag, and the rebuild below draws the lines; setting it
            // afterwards would leave the spinner on.
            m_loadingLines = true;
            emit linesWanted(m_summary.localCartId);
        }
    }
    rebuildHeader();
    rebuildBody();
}

void PendingCartCard::receiveLines(const QString& localCartId, QList<model::CartItem> lines) {
    // Lines are stored only for the cart the card shows now, and only if none are held for it yet.
    // A late answer for an earlier cart, or a second answer after closing and reopening during a
    // read, leaves the stored lines as they are.
    if (!(m_lines && m_linesFor == localCartId) && localCartId == m_summary.localCartId) {
        m_lines = std::move(lines);
        m_linesFor = localCartId;
    }
    m_loadingLines = false;
    rebuildBody();
}

// Stores nothing, so a card without lines shows "No items found" and its next expansion asks the
// page again.
void PendingCartCard::linesFailed() {
    m_loadingLines = false;
    rebuildBody();
}

// Builds the whole header anew and replaces the old one. m_expand and m_title point into it, so a
// pointer taken from expandButton() or titleLabel() must not be kept across a rebuild.
void PendingCartCard::rebuildHeader() {
    if (m_header) {
        m_column->removeWidget(m_header);
        m_header->hide();
        // Deleted later, not at once: a click on the expand button inside this header leads here
        // through setExpanded, and the button is still emitting its signal. Until then the widget
        // exists, which is why it is hidden first.
        m_header->deleteLater();
    }
    m_header = new QWidget;
    auto* outer = new QHBoxLayout(m_header);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    m_expand = new QToolButton;
    m_expand->setObjectName(QStringLiteral("expandButton"));
    ui::setIcon(m_expand, m_expanded ? ui::Icon::ChevronUp : ui::Icon::ChevronDown,
                ui::color(ConstantColors::primaryOrange), 16);
    m_expand->setAutoRaise(true);
    connect(m_expand, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    outer->addWidget(m_expand, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    m_title = label(m_summary.title, 16, ui::kSemiBold, ConstantColors::headingBlack);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(label(QString::number(m_summary.itemCount) + QStringLiteral(" items"), 13,
                              QFont::Normal, kGrey));
    column->addLayout(titleRow);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(chip(m_summary.status.toUpper(), pendingCartStatusColor(m_summary.status),
                          constants::kWhite));
    chips->addWidget(
        chip(m_summary.orderType.toUpper(), kLightGrey, ConstantColors::labelDarkGrey));
    if (m_summary.isPhoneOrder)
        chips->addWidget(chip(QStringLiteral("Phone order"), kLightBlue, kBlue));
    if (m_summary.queueReason)
        chips->addWidget(chip(*m_summary.queueReason, kLightOrange, kOrange600));
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(metaRow(QStringLiteral("Subtotal"), m_summary.formattedSubtotal()));
    column->addWidget(metaRow(QStringLiteral("Grand total"), m_summary.grandTotalWithCurrency()));
    // The locale is fixed to US English, so the text does not follow the device's language: 14:07
    // on 5 March reads "Mar 5, 2:07 PM".
    column->addWidget(
        metaRow(QStringLiteral("Updated"),
                QLocale(QLocale::English, QLocale::UnitedStates)
                    .toString(m_summary.updatedAt, QStringLiteral("MMM d, h:mm AP"))));
    if (!m_summary.tableNumber.isEmpty())
        column->addWidget(metaRow(QStringLiteral("Table"), m_summary.tableNumber));
    if (!m_summary.customerName.isEmpty())
        column->addWidget(metaRow(QStringLiteral("Customer"), m_summary.customerName));
    outer->addLayout(column, 1);
    // Index 0 keeps the header above the body, which is still in the column when only the header
    // has been rebuilt so far.
    m_column->insertWidget(0, m_header);
}

// The body exists only while the card is expanded, and so do its buttons: resumeButton() and
// deleteButton() return null for a closed card. The pointers are cleared here because a collapse
// returns before anything replaces them.
void PendingCartCard::rebuildBody() {
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
        m_resume = nullptr;
        m_delete = nullptr;
    }
    if (!m_expanded)
        return;
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(ui::dividerCommon());
    column->addWidget(
        label(QStringLiteral("Items:"), 14, ui::kSemiBold, ConstantColors::headingBlack));
    // Loading is tested first. While lines are being read m_lines is still unset, and the next
    // branch would announce that there are no items.
    if (m_loadingLines) {
        column->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 22), 0,
                          Qt::AlignHCenter);
    } else if (!m_lines || m_lines->isEmpty()) {
        auto* none = label(QStringLiteral("No items found"), 13, QFont::Normal, kGrey);
        none->setObjectName(QStringLiteral("noItemsLabel"));
        column->addWidget(none);
    } else {
        for (int i = 0; i < m_lines->size(); ++i)
            column->addWidget(lineRow(m_lines->at(i), i, m_summary.currency));
    }
    auto* buttons = new QHBoxLayout;
    m_resume = new QPushButton(QStringLiteral("Resume"));
    m_resume->setIcon(resumeIcon());
    m_resume->setIconSize(QSize(14, 14));
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    // Only Resume depends on canResume(); a cart that cannot be resumed can still be deleted.
    m_resume->setEnabled(m_summary.canResume());
    m_resume->setCursor(Qt::PointingHandCursor);
    m_resume->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: white; "
                       "border-radius: 8px; padding: 8px; font-weight: 600; }"
                       "QPushButton:disabled { border-color: %2; color: %3; }")
            .arg(css(ConstantColors::primaryOrange), css(ConstantColors::dividerGrey), css(kGrey)));
    // The button keeps its own copy of the id it was built for. setSummary rebuilds the body, so
    // the copy and m_summary name the same cart.
    const QString id = m_summary.localCartId;
    connect(m_resume, &QPushButton::clicked, this, [this, id] { emit resumeRequested(id); });
    buttons->addWidget(m_resume, 1);
    m_delete = new QPushButton(QStringLiteral("Delete"));
    ui::setIcon(m_delete, ui::Icon::Close, ui::color(kRed), 16);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setFlat(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; "
                                           "font-weight: 600; }")
                                .arg(css(kRed)));
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_summary); });
    buttons->addWidget(m_delete, 1);
    column->addLayout(buttons);
    m_column->addWidget(m_body);
}

// ---- The page

PendingCartsPage::PendingCartsPage(DrawerPagesDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("pendingCartsPage"));
    QVBoxLayout* outer = startDrawerPage(this, m_deps, QStringLiteral("Pending carts"), &m_appBar);
    // Read after startDrawerPage has set up the page, and given to m_list below so that the filled
    // list has the page's colours inside the scroll area.
    const QPalette palette = this->palette();

    auto* info = new QLabel(kInfoText);
    info->setObjectName(QStringLiteral("infoBanner"));
    info->setWordWrap(true);
    info->setFont(ui::pixelFont(14));
    info->setStyleSheet(QStringLiteral("#infoBanner { background: %1; color: %2; border-radius: "
                                       "10px; padding: 12px; margin: 12px 12px 4px 12px; }")
                            .arg(css(kLightGrey), css(ConstantColors::primaryOrange)));
    outer->addWidget(info);

    // The order of the addWidget calls is fixed: 0 is the spinner, 1 the notice that there are no
    // carts, 2 the list. syncFromProvider, showsSpinner and showsNoCarts use these numbers
    // directly.
    m_stack = new QStackedWidget;
    auto* spinner = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinner);
    // Stretches of 1 above and 2 below put the spinner a third of the way down: of 300 spare
    // pixels, 100 lie above it and 200 below. The empty page is laid out the same way.
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 32), 0,
                             Qt::AlignHCenter);
    spinnerColumn->addStretch(2);
    m_stack->addWidget(spinner);
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(ui::iconLabel(ui::Icon::Truck, ui::color(kGrey), 48), 0,
                           Qt::AlignHCenter);
    m_noCarts = label(kNoCarts, 15, QFont::Normal, kDarkGrey);
    m_noCarts->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_noCarts);
    emptyColumn->addStretch(2);
    m_stack->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setAutoFillBackground(true);
    m_list->setPalette(palette);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(12, 8, 12, 12);
    m_listColumn->setSpacing(10);
    // This stretch stays the last item and pushes the cards to the top. Cards are inserted before
    // it by index, never appended.
    m_listColumn->addStretch(1);
    scroll->setWidget(m_list);
    m_stack->addWidget(scroll);
    outer->addWidget(m_stack, 1);

    if (m_deps.pendingCarts)
        connect(m_deps.pendingCarts, &PendingCartsProvider::changed, this,
                &PendingCartsPage::syncFromProvider);
    // Shows at once what the provider already holds; later changes arrive through the connection
    // made just above.
    syncFromProvider();
    QPointer<PendingCartsPage> self(this);
    // Runs from the event loop, after the constructor has returned, so the provider's work does
    // not hold up building the page. With the page as context the timer is dropped if the page
    // goes first.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_deps.pendingCarts)
            return;
        self->m_deps.pendingCarts->initialize();
        self->m_deps.pendingCarts->refresh();
    });
}

PendingCartsPage::~PendingCartsPage() = default;

// Walks the layout and not m_cards, because a hash has no order and callers get the cards as they
// stand on screen. The stretch item has no widget, so the cast yields null and skips it.
QList<PendingCartCard*> PendingCartsPage::cards() const {
    QList<PendingCartCard*> shown;
    for (int i = 0; i < m_listColumn->count(); ++i)
        if (auto* card = qobject_cast<PendingCartCard*>(m_listColumn->itemAt(i)->widget()))
            shown.append(card);
    return shown;
}

// Returns null for an id that has no card.
PendingCartCard* PendingCartsPage::card(const QString& localCartId) const {
    return m_cards.value(localCartId);
}

bool PendingCartsPage::showsSpinner() const {
    return m_stack->currentIndex() == 0;
}

bool PendingCartsPage::showsNoCarts() const {
    return m_stack->currentIndex() == 1;
}

void PendingCartsPage::syncFromProvider() {
    PendingCartsProvider* carts = m_deps.pendingCarts;
    if (!carts)
        return;
    // Only the visible page changes while loading. The cards stay untouched behind the spinner, so
    // an open card is still open when the list returns.
    if (carts->isLoading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const QList<model::PendingCartSummary>& summaries = carts->summaries();
    // Cards are kept by cart id, so that an open card keeps its lines while its cart stays.
    QHash<QString, QPointer<PendingCartCard>> kept;
    for (const model::PendingCartSummary& summary : summaries) {
        QPointer<PendingCartCard> card = m_cards.value(summary.localCartId);
        if (card) {
            // An unchanged summary is skipped, which spares the card a rebuild of its header and
            // body.
            if (!(card->summary() == summary))
                card->setSummary(summary);
        } else {
            card = new PendingCartCard(summary);
            // The Task that handleResume returns is dropped on purpose: a QCoro task starts at
            // once and runs on without its handle. Its parameters are taken by value, so they live
            // on in the coroutine even if the card goes away.
            connect(card, &PendingCartCard::resumeRequested, this,
                    [this](const QString& id) { handleResume(id); });
            connect(card, &PendingCartCard::deleteRequested, this,
                    [this](const model::PendingCartSummary& s) { confirmDelete(s); });
            // The card is captured as a QPointer because the answer may come after the card was
            // removed from the list.
            connect(card, &PendingCartCard::linesWanted, this,
                    [this, guarded = QPointer<PendingCartCard>(card)](const QString& id) {
                        loadLines(guarded, id);
                    });
        }
        kept.insert(summary.localCartId, card);
    }
    // Removes the cards whose cart has left the list. This must come before m_cards is replaced,
    // since the old hash is the only record of them here.
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
        if (it.value() && !kept.contains(it.key())) {
            m_listColumn->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
        }
    m_cards = kept;
    // Lay the cards out in list order, the stretch last.
    for (int i = 0; i < summaries.size(); ++i) {
        // Each card is taken out and put back at its index, so after step i the first i + 1 places
        // are final. With A, B on screen and B, A wanted, step 0 moves B to the front and step 1
        // leaves A second. A new card is in no layout yet, so for it only the insertion has an
        // effect, which also gives it its parent.
        PendingCartCard* card = m_cards.value(summaries.at(i).localCartId);
        m_listColumn->removeWidget(card);
        m_listColumn->insertWidget(i, card);
    }
    m_stack->setCurrentIndex(summaries.isEmpty() ? 1 : 2);
}

// After the wait this uses only its parameters and locals, never the page, so it may finish when
// the page is gone. Either outcome is reported to the card, which would otherwise keep its
// spinner.
QCoro::Task<void> PendingCartsPage::loadLines(QPointer<PendingCartCard> card, QString localCartId) {
    if (!m_deps.pendingCarts)
        co_return;
    QPointer<PendingCartsProvider> carts = m_deps.pendingCarts;
    QList<model::CartItem> lines;
    try {
        lines = co_await carts->getCartItems(localCartId);
    } catch (const std::exception& error) {
        qCWarning(lcPendingPage) << "cart lines not read:" << error.what();
        if (card)
            card->linesFailed();
        co_return;
    }
    if (card)
        card->receiveLines(localCartId, std::move(lines));
}

// Returns true when the resume must not go on, after telling the cashier why. There is nothing to
// refuse without an order provider, when the asked cart is already the one in the checkout, or
// when saleLeaving reports the current sale as Free. Without feedback the refusal still holds,
// only silently.
bool refuseOverHeldSale(const DrawerPagesDeps& deps, const QString& localCartId) {
    if (!deps.order || deps.order->currentLocalCartId() == localCartId)
        return false;
    const OrderProvider::SaleLeave leave =
        deps.order->saleLeaving(cart::SaleIdentity::Leave::Resumed);
    if (leave.kind == OrderProvider::SaleLeave::Kind::Free)
        return false;
    if (deps.feedback) {
        deps.feedback->playSound(feedback::Sound::Failure);
        deps.feedback->showMsg(leave.text);
    }
    return true;
}

QCoro::Task<void> PendingCartsPage::handleResume(QString localCartId) {
    if (m_actionRunning || !m_deps.pendingCarts || !m_deps.order)
        co_return;
    m_actionRunning = true;
    QPointer<PendingCartsPage> self(this);
    // Clears the flag on every way out, including an exception from the provider. It goes through
    // a QPointer because the coroutine can end after the page was destroyed.
    struct Done {
        QPointer<PendingCartsPage> page;
        ~Done() {
            if (page)
                page->m_actionRunning = false;
        }
    } done{self};
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    // Tested before the provider is asked, so such a phone order is turned down with nothing
    // loaded and the current sale untouched.
    if (cart::phoneOrderAwaitsSync(localCartId)) {
        if (m_deps.feedback)
            m_deps.feedback->playSound(feedback::Sound::Failure);
        ui::SnackBar::show(this, cart::kPhoneOrderAwaitsSync, kRed);
        co_return;
    }
    if (refuseOverHeldSale(m_deps, localCartId))
        co_return;
    QPointer<PendingCartsProvider> carts = m_deps.pendingCarts;
    const bool resumed = co_await carts->resumeCart(*m_deps.order, localCartId);
    // The page may have been closed during the wait. No member may be used before this check.
    if (!self)
        co_return;
    if (!resumed) {
        ui::SnackBar::show(this, QStringLiteral("Unable to resume cart."), kRed);
        co_return;
    }
    ui::SnackBar::show(this, QStringLiteral("Cart loaded into checkout."), kGreen);
    // Comes last because leaving may destroy the page. After it only Done runs, and that checks
    // its pointer.
    if (m_deps.popPage)
        m_deps.popPage();
}

// The summary is a copy, because the card and its own summary can change or vanish while the
// question is open.
QCoro::Task<void> PendingCartsPage::confirmDelete(model::PendingCartSummary summary) {
    // Feedback is required here, unlike in handleResume, since the confirmation is asked through
    // it.
    if (m_actionRunning || !m_deps.pendingCarts || !m_deps.feedback)
        co_return;
    m_actionRunning = true;
    QPointer<PendingCartsPage> self(this);
    struct Done {
        QPointer<PendingCartsPage> page;
        ~Done() {
            if (page)
                page->m_actionRunning = false;
        }
    } done{self};
    feedback::UserFeedback* feedback = m_deps.feedback;
    feedback->playSound(feedback::Sound::Button);
    // A cart titled "Table 4" gives "This will permanently remove Table 4."
    const QString question =
        summary.localCartId == kActiveCartId
            ? QStringLiteral("This will clear the items currently in the cart.")
            : QStringLiteral("This will permanently remove ") + summary.title + QLatin1Char('.');
    const bool confirmed =
        co_await feedback->confirm(QStringLiteral("Remove saved cart?"), question,
                                   QStringLiteral("Delete"), QStringLiteral("Cancel"));
    if (!self || !confirmed)
        co_return;
    QPointer<PendingCartsProvider> carts = m_deps.pendingCarts;
    try {
        // A failure arrives here as an exception, not as a return value. The card is not removed
        // by this method; that is left to syncFromProvider when the provider reports a change.
        co_await carts->deleteCart(summary.localCartId);
    } catch (const std::exception& error) {
        qCWarning(lcPendingPage) << "saved cart not deleted:" << error.what();
        if (self) {
            feedback->playSound(feedback::Sound::Failure);
            ui::SnackBar::show(this, QStringLiteral("Unable to delete cart."), kRed);
        }
        co_return;
    }
    // A page closed in the meantime only loses the message; the deletion itself has already been
    // done.
    if (self)
        ui::SnackBar::show(this, summary.title + QStringLiteral(" deleted."));
}

} // namespace view

#include "moc_pending_carts_page.cpp"
