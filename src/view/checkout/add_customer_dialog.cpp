#include "view/checkout/add_customer_dialog.h"

#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/icons.h"
#include "ui/scroll_bars.h"
#include "ui/styles.h"
#include "utils/debouncer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;

namespace {

QLineEdit* addField(QVBoxLayout* column, const QString& label, ui::TextInputAction action,
                    bool email = false, bool number = false) {
    // Tighter than the shell's fields: the whole desktop form, its suggestions and Save fit a
    // 768-pixel window without scrolling, and the phone form shows more of itself.
    column->addWidget(ui::CommonHelper::labelCommon(label, {.marginBottom = 8}));
    ui::CustomInputOptions options;
    options.paddingVertical = 14;
    options.marginBottom = 10;
    options.isEmailField = email;
    options.isNumberField = number;
    auto* input = new ui::CustomInput(label, action, options);
    column->addWidget(input);
    return input->lineEdit();
}

// A scroll area as tall as its content wants, so that a dialog holding it takes the form's own
// height and scrolls only what does not fit in the window (a plain scroll area asks for a fixed
// few hundred pixels, whatever it holds).
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return content->sizeHint() + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content's rows came or went: the layout holding this area asks for its hint again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// Scrolls the whole of `part` into view with a margin. The scroll area's own call aims at a text
// field's cursor alone, which leaves the lower part of a field under the edge.
void showWholeFormPart(QScrollArea* scroll, QWidget* part) {
    constexpr int margin = 10;
    const QRect area(part->mapTo(scroll->widget(), QPoint(0, 0)), part->size());
    scroll->ensureVisible(area.center().x(), area.center().y(), area.width() / 2 + margin,
                          area.height() / 2 + margin);
}

// The dialog of the form: Escape plays the button sound as it closes it, the close icon sits in
// the card's top right corner over the form (no row of its own), and the card follows the form's
// height as its rows come and go.
class CustomerFormOverlay : public CheckoutOverlay {
public:
    CustomerFormOverlay(QWidget* window, Frame frame, std::function<void()> buttonSound)
        : CheckoutOverlay(window, frame)
        , m_buttonSound(std::move(buttonSound)) {
        card()->installEventFilter(this);
    }
    void setCorner(QWidget* corner) {
        m_corner = corner;
        placeCorner();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape)
            return CheckoutOverlay::keyPressEvent(event);
        if (m_buttonSound)
            m_buttonSound();
        dismiss();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == card() && event->type() == QEvent::Resize)
            placeCorner();
        else if (watched == card() && event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { place(); });
        return CheckoutOverlay::eventFilter(watched, event);
    }

private:
    void placeCorner() {
        if (!m_corner)
            return;
        m_corner->adjustSize();
        m_corner->move(card()->width() - m_corner->width() - 6, 6);
        m_corner->raise();
    }

    std::function<void()> m_buttonSound;
    QPointer<QWidget> m_corner;
};

QPushButton* segment(const QString& text) {
    auto* button = new QPushButton(text);
    button->setCheckable(true);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CustomerForm::CustomerForm(OrderProvider& order, CustomerFormServices services,
                           QWidget* homeContext, std::function<void()> closeForm, bool pairs,
                           QWidget* parent)
    : QWidget(parent)
    , m_order(&order)
    , m_services(std::move(services))
    , m_homeContext(homeContext)
    , m_closeForm(std::move(closeForm)) {
    setObjectName(QStringLiteral("customerForm"));
    m_debouncer = new Debouncer(std::chrono::milliseconds(300), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Two fields of one row: side by side on the desktop form, one under the other otherwise.
    const auto row = [column, pairs]() -> std::pair<QVBoxLayout*, QVBoxLayout*> {
        if (!pairs)
            return {column, column};
        auto* line = new QHBoxLayout;
        line->setSpacing(16);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        line->addLayout(left, 1);
        line->addLayout(right, 1);
        column->addLayout(line);
        return {left, right};
    };
    const auto [names1, names2] = row();
    m_firstName = addField(names1, QStringLiteral("First Name"), ui::TextInputAction::next);
    m_lastName = addField(names2, QStringLiteral("Last Name"), ui::TextInputAction::next);
    const auto [reach1, reach2] = row();
    m_email = addField(reach1, QStringLiteral("Email"), ui::TextInputAction::next, true);
    m_contact =
        addField(reach2, QStringLiteral("Contact Number"), ui::TextInputAction::done, false, true);

    column->addWidget(
        ui::CommonHelper::labelCommon(QStringLiteral("Order Type"), {.marginBottom = 8}));
    m_pickup = segment(QStringLiteral("Pickup"));
    m_pickup->setObjectName(QStringLiteral("pickupSegment"));
    m_delivery = segment(QStringLiteral("Delivery"));
    m_delivery->setObjectName(QStringLiteral("deliverySegment"));
    connect(m_pickup, &QPushButton::clicked, this, [this] {
        if (m_order)
            m_order->changeOrderType(OrderType::pickup);
        refreshOrderType();
    });
    connect(m_delivery, &QPushButton::clicked, this, [this] {
        if (m_order)
            m_order->changeOrderType(OrderType::delivery);
        refreshOrderType();
    });
    auto* toggle = new QHBoxLayout;
    toggle->setSpacing(0);
    toggle->addWidget(m_pickup);
    toggle->addWidget(m_delivery);
    toggle->addStretch(1);
    column->addLayout(toggle);

    m_addressBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_addressBlock);
    block->setContentsMargins(0, 12, 0, 0);
    block->setSpacing(4);
    m_address = addField(block, QStringLiteral("Delivery address"), ui::TextInputAction::done);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->installEventFilter(this);
    // Only what a person types asks for suggestions; a chosen suggestion does not.
    connect(m_address, &QLineEdit::textEdited, this,
            [this](const QString& t) { addressEdited(t); });
    m_suggestions = new QScrollArea(m_addressBlock);
    m_suggestions->setObjectName(QStringLiteral("suggestionList"));
    m_suggestions->setWidgetResizable(true);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_suggestions->setFrameShape(QFrame::NoFrame);
    ui::useThinScrollBars(m_suggestions);
    // The outline goes round the rows, not the list: a frame on the list would take two pixels
    // from its rows and make three rows scroll.
    auto* rowsHolder = new QWidget;
    rowsHolder->setObjectName(QStringLiteral("suggestionRows"));
    rowsHolder->setAttribute(Qt::WA_StyledBackground);
    rowsHolder->setStyleSheet(
        QStringLiteral("#suggestionRows { background: white; border: 1px solid %1;"
                       " border-radius: 10px; }")
            .arg(ui::color(ConstantColors::borderGrey).name()));
    m_suggestions->setWidget(rowsHolder);
    m_suggestions->viewport()->setAutoFillBackground(false);
    m_suggestionRows = new QVBoxLayout(rowsHolder);
    m_suggestionRows->setContentsMargins(0, 0, 0, 0);
    m_suggestionRows->setSpacing(0);
    block->addWidget(m_suggestions);
    column->addWidget(m_addressBlock);
    column->addSpacing(12);

    m_save = ui::CommonHelper::buttonPrimary(QStringLiteral("Save"), [this] { saveNow(); });
    m_save->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_save, 0, Qt::AlignHCenter);
    m_save->setMinimumWidth(200);
    column->addStretch(1);

    connect(&order, &OrderProvider::changed, this, [this] { refreshOrderType(); });
    if (m_services.watchSuggestions)
        m_services.watchSuggestions(this, [this] { refreshSuggestions(); });
    // The keys of every field: Enter saves, Escape closes.
    for (QLineEdit* field : {m_firstName, m_lastName, m_email, m_contact, m_address})
        field->installEventFilter(this);
    refreshOrderType();
    refreshSuggestions();
}

CustomerForm::~CustomerForm() = default;

void CustomerForm::refreshOrderType() {
    const bool delivery = m_order && m_order->orderType() == OrderType::delivery;
    const QString on =
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700;"
                       " font-size: 15px; border: none; padding: 0 16px; }")
            .arg(ui::color(ConstantColors::successGreen).name());
    const QString off =
        QStringLiteral("QPushButton { background: white; color: black; font-weight: 700;"
                       " font-size: 15px; border: 1px solid %1; padding: 0 16px; }")
            .arg(ui::color(ConstantColors::borderGrey).name());
    m_pickup->setChecked(!delivery);
    m_delivery->setChecked(delivery);
    m_pickup->setStyleSheet(delivery ? off : on);
    m_delivery->setStyleSheet(delivery ? on : off);
    m_addressBlock->setVisible(delivery);
}

void CustomerForm::refreshSuggestions() {
    // A row may be the one whose tap got here: it goes once its click has been handled.
    for (QPushButton* row : std::as_const(m_rows)) {
        row->hide();
        m_suggestionRows->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    const bool online = m_services.online && m_services.online();
    const QStringList found =
        online && m_services.suggestions ? m_services.suggestions() : QStringList{};
    for (const QString& description : found) {
        auto* row = new QPushButton(description, m_suggestions->widget());
        row->setObjectName(QStringLiteral("suggestionRow"));
        row->setProperty("description", description);
        row->setFixedHeight(kSuggestionRowHeight);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 10px;"
                                          " font-size: 16px; border: none; }"));
        connect(row, &QPushButton::clicked, this, [this, description] {
            m_address->setText(description); // setText asks for nothing
            if (m_services.clearSuggestions)
                m_services.clearSuggestions();
        });
        m_suggestionRows->addWidget(row);
        m_rows.append(row);
    }
    // Up to the list's height every row shows; beyond it the list scrolls.
    const int rowsHeight = int(m_rows.size()) * kSuggestionRowHeight;
    m_suggestions->widget()->setFixedHeight(rowsHeight);
    m_suggestions->setFixedHeight(qMin(rowsHeight, kSuggestionListMaxHeight));
    m_suggestions->setVisible(!m_rows.isEmpty());
    // They come into view for the person typing the address; the form stays where it is for one
    // whose keyboard is elsewhere.
    if (!m_rows.isEmpty() && m_address->window()->focusWidget() == m_address)
        emit wantsVisible(m_suggestions);
}

bool CustomerForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_address && event->type() == QEvent::FocusIn)
        emit wantsVisible(m_address);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            saveNow();
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (m_services.playButtonSound)
                m_services.playButtonSound();
            // This form's own close, never whatever else lies on top; after the key is handled.
            if (m_closeForm)
                QTimer::singleShot(0, this, [close = m_closeForm] { close(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomerForm::addressEdited(const QString&) {
    if (!m_services.online || !m_services.online() || !m_services.searchAddress)
        return;
    QPointer<CustomerForm> self(this);
    m_debouncer->run([self] {
        if (self)
            self->m_services.searchAddress(self->m_address->text());
    });
}

QCoro::Task<void> CustomerForm::saveNow() {
    // One save at a time: Save stays off until the phone-order service has answered.
    if (m_saving)
        co_return;
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<CustomerForm> self(this);
    CustomerSaveRequest request{m_address->text().trimmed(),
                                m_contact->text().trimmed(),
                                m_email->text().trimmed(),
                                m_firstName->text().trimmed(),
                                m_lastName->text().trimmed(),
                                m_homeContext,
                                m_closeForm};
    auto save = m_services.save;
    if (save)
        co_await save(std::move(request));
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
}

AddCustomerDialogs::AddCustomerDialogs(OrderProvider& order, CustomerFormServices services,
                                       feedback::UserFeedback& feedback)
    : m_order(&order)
    , m_services(std::move(services))
    , m_feedback(feedback) {}

QCoro::Task<void> AddCustomerDialogs::createAddCustomerPopup(QWidget* context,
                                                             QWidget* homeContext) {
    return open(context, homeContext, false);
}

QCoro::Task<void> AddCustomerDialogs::createAddCustomerPopupMobile(QWidget* context,
                                                                   QWidget* homeContext) {
    return open(context, homeContext, true);
}

QCoro::Task<void> AddCustomerDialogs::open(QWidget* context, QWidget* homeContext, bool phone) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window || !m_order)
        co_return;
    if (m_services.clearSuggestions)
        m_services.clearSuggestions();
    feedback::UserFeedback* sounds = &m_feedback;
    const auto buttonSound = [sounds] { sounds->playSound(feedback::Sound::Button); };
    auto* dialog = new CustomerFormOverlay(window,
                                           {.widthShare = phone ? 1.0 : 0.5,
                                            .barrierAlpha = 138,
                                            .radius = 12,
                                            .maxHeightShare = phone ? 0.8 : 0.92},
                                           buttonSound);
    dialog->setObjectName(phone ? QStringLiteral("addCustomerPopupMobile")
                                : QStringLiteral("addCustomerPopup"));
    QPointer<CheckoutOverlay> self(dialog);
    auto* close = new QToolButton(dialog->card());
    close->setObjectName(QStringLiteral("closeIcon"));
    ui::setIcon(close, ui::Icon::Close, ui::color(ConstantColors::headingBlack), 20);
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, dialog, [self, sounds] {
        sounds->playSound(feedback::Sound::Button);
        if (self)
            self->dismiss();
    });
    const auto closeThis = [self] {
        if (self)
            self->dismiss();
    };
    QWidget* home = homeContext ? homeContext : context;
    CustomerFormServices services = m_services;
    services.playButtonSound = buttonSound;
    CustomerForm* form = phone ? new CustomerForm(*m_order, services, home, closeThis)
                               : new AlertDialogWidget(*m_order, services, home, closeThis);
    auto* scroll = new FittingScrollArea(dialog->card());
    scroll->setObjectName(QStringLiteral("customerFormScroll"));
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::useThinScrollBars(scroll);
    // The white card shows through.
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    QObject::connect(form, &CustomerForm::wantsVisible, scroll, [scroll](QWidget* part) {
        QTimer::singleShot(0, scroll, [scroll, part = QPointer<QWidget>(part)] {
            if (part && scroll->widget() && scroll->widget()->isAncestorOf(part))
                showWholeFormPart(scroll, part);
        });
    });
    dialog->content()->addWidget(scroll);
    dialog->setCorner(close);
    co_await dialog->exec();
}

} // namespace view

#include "moc_add_customer_dialog.cpp"
