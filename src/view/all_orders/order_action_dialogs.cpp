#include "view/all_orders/order_action_dialogs.h"

#include "constants/constant_colors.h"
#include "model/number_text.h"
#include "providers/all_orders/all_orders_provider.h"
#include "providers/printer/auto_print.h"
#include "providers/setting/setting_provider.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroSignal>

namespace view {

namespace {

using constants::ConstantColors;
using pagestyle::css;

QLabel* greyLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(ui::pixelFont(14));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(ConstantColors::paragraphGrey)));
    return label;
}

QString buttonCss(quint32 background, quint32 text, quint32 border) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 8px; padding: 8px 18px; font-weight: 600; }"
                          "QPushButton:disabled { background: %4; color: %5; border-color: %4; }")
        .arg(css(background), css(text), css(border), css(ConstantColors::dividerGrey),
             css(ConstantColors::paragraphGrey));
}

QList<model::CarouselOptionModel>
settingsList(SettingProvider* settings,
             QList<model::CarouselOptionModel> model::PosSettingsModel::*list,
             bool* loaded = nullptr) {
    const bool has = settings && settings->posSettings().has_value();
    if (loaded)
        *loaded = has;
    return has ? (*settings->posSettings()).*list : QList<model::CarouselOptionModel>{};
}

// The order-status request of one action, as a dialog's send step.
QCoro::Task<bool> sendOptions(QPointer<AllOrdersProvider> orders, feedback::UserFeedback* context,
                              QString key, QString orderId, QString reason, QString notes) {
    if (!orders)
        co_return false;
    co_return co_await orders->orderOptions(std::move(key), context, std::move(orderId),
                                            std::move(reason), std::move(notes));
}

QCoro::Task<bool> sendAccept(QPointer<AllOrdersProvider> orders, feedback::UserFeedback* context,
                             QString orderId, QString reason) {
    if (!orders)
        co_return false;
    co_return co_await orders->acceptOrder(context, std::move(orderId), std::move(reason));
}

std::function<QCoro::Task<bool>(QString, QString)> optionsSender(AllOrdersProvider& orders,
                                                                 feedback::UserFeedback* context,
                                                                 QString key, QString orderId) {
    QPointer<AllOrdersProvider> p(&orders);
    return [p, context, key, orderId](QString reason, QString notes) {
        return sendOptions(p, context, key, orderId, std::move(reason), std::move(notes));
    };
}

// The accept and decline dialogs read their list from the settings themselves: a download that
// lands while one is open gives it the new list (a drop-down in place of the free text).
void followSettings(OrderActionDialog* dialog, SettingProvider* settings,
                    QList<model::CarouselOptionModel> model::PosSettingsModel::*list,
                    QString pickerLabel, QString fieldLabel) {
    if (!settings)
        return;
    QObject::connect(settings, &SettingProvider::changed, dialog,
                     [dialog, settings, list, pickerLabel, fieldLabel] {
                         QList<model::CarouselOptionModel> options = settingsList(settings, list);
                         const QString label = options.isEmpty() ? fieldLabel : pickerLabel;
                         dialog->setOptions(std::move(options), label);
                     });
}

QCoro::Task<bool> showModal(OrderActionDialog* dialog) {
    QPointer<OrderActionDialog> guard(dialog);
    dialog->setModal(true);
    dialog->open();
    // The wait hears "finished" through a queued call on the dialog itself: a dialog deleted on
    // close would be gone before it, and the wait would never end. It goes once it has answered.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace

OrderActionDialog::OrderActionDialog(OrderDialogSetup setup, QWidget* parent)
    : QDialog(parent)
    , m_setup(std::move(setup)) {
    setWindowTitle(m_setup.title);
    setMinimumWidth(360);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* title = new QLabel(m_setup.title);
    title->setFont(ui::pixelFont(20, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(css(ConstantColors::headingBlack)));
    column->addWidget(title);

    if (m_setup.future) {
        m_futureBox =
            new QLabel(m_setup.future->isEmpty()
                           ? QStringLiteral("This is a Future Order")
                           : QStringLiteral("This is a Future Order for ") + *m_setup.future);
        m_futureBox->setWordWrap(true);
        m_futureBox->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px; "
                           "padding: 12px; color: %2;")
                .arg(css(ConstantColors::cardGrey), css(ConstantColors::labelDarkGrey)));
        column->addWidget(m_futureBox);
    } else {
        if (!m_setup.message.isEmpty())
            column->addWidget(greyLine(m_setup.message));
        m_reasonHost = new QWidget;
        auto* reason = new QVBoxLayout(m_reasonHost);
        reason->setContentsMargins(0, 0, 0, 0);
        reason->setSpacing(12);
        column->addWidget(m_reasonHost);
        buildReasonInput();
        if (m_setup.comments) {
            column->addWidget(greyLine(QStringLiteral("Additional comments (optional)")));
            m_comments = new QPlainTextEdit;
            m_comments->setFixedHeight(64);
            column->addWidget(m_comments);
        }
    }
    m_spinner = new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange), 24);
    m_spinner->hide();
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setStyleSheet(
        buttonCss(constants::kWhite, ConstantColors::labelDarkGrey, ConstantColors::borderGrey));
    m_confirm = new QPushButton(QStringLiteral("Confirm"));
    const quint32 accent = m_setup.accent ? m_setup.accent : ConstantColors::primaryOrange;
    m_confirm->setStyleSheet(buttonCss(accent, constants::kWhite, accent));
    m_confirmRing = new ui::SmallSpinner(ui::color(constants::kWhite), 16);
    auto* ringBox = new QHBoxLayout(m_confirm);
    ringBox->setContentsMargins(0, 0, 0, 0);
    ringBox->addWidget(m_confirmRing, 0, Qt::AlignCenter);
    m_confirmRing->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });
    updateConfirm();
}

void OrderActionDialog::buildReasonInput() {
    QLayout* box = m_reasonHost->layout();
    for (QWidget* old : std::initializer_list<QWidget*>{m_fieldLabel, m_picker, m_reasonField}) {
        if (!old)
            continue;
        box->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_fieldLabel = nullptr;
    m_picker = nullptr;
    m_reasonField = nullptr;
    m_reasonHost->setVisible(m_setup.options.has_value());
    if (!m_setup.options)
        return;
    m_fieldLabel = new QLabel(m_setup.fieldLabel);
    m_fieldLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(css(ConstantColors::labelDarkGrey)));
    box->addWidget(m_fieldLabel);
    if (!m_setup.options->isEmpty()) {
        m_picker = new QComboBox;
        m_picker->setPlaceholderText(m_setup.fieldLabel);
        for (const model::CarouselOptionModel& option : *m_setup.options)
            m_picker->addItem(option.label, option.value);
        m_picker->setCurrentIndex(-1);
        connect(m_picker, &QComboBox::currentIndexChanged, this, [this] { updateConfirm(); });
        box->addWidget(m_picker);
    } else {
        m_reasonField = new QLineEdit;
        m_reasonField->setPlaceholderText(m_setup.fieldLabel);
        if (m_setup.minutes)
            m_reasonField->setInputMethodHints(Qt::ImhDigitsOnly);
        box->addWidget(m_reasonField);
    }
}

void OrderActionDialog::setOptions(QList<model::CarouselOptionModel> options, QString fieldLabel) {
    // A future order has no input to follow; a request under way keeps what it was sent with,
    // and the input stays as it is until a later download.
    if (m_setup.future || m_submitting)
        return;
    // A download that brings the list as it was leaves what the cashier picked or typed.
    if (m_setup.options == options && m_setup.fieldLabel == fieldLabel)
        return;
    m_setup.options = std::move(options);
    m_setup.fieldLabel = std::move(fieldLabel);
    buildReasonInput();
    updateConfirm();
}

std::optional<QString> OrderActionDialog::currentReason() const {
    if (m_setup.future)
        return QStringLiteral("0");
    if (m_picker) {
        const QString value = m_picker->currentData().toString();
        return m_picker->currentIndex() < 0 || value.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(value);
    }
    if (m_reasonField) {
        const QString typed = m_reasonField->text().trimmed();
        if (typed.isEmpty())
            return std::nullopt;
        // Minutes are a count of minutes: anything but a positive whole number counts as none.
        if (m_setup.minutes) {
            const std::optional<qint64> minutes = model::readWholeNumber(typed);
            if (!minutes || *minutes <= 0 || typed.startsWith(u'+') || typed.contains(u'x') ||
                typed.contains(u'X'))
                return std::nullopt;
            return QString::number(*minutes);
        }
        return typed;
    }
    return QString();
}

void OrderActionDialog::updateConfirm() {
    m_confirm->setEnabled(!m_submitting && (!m_picker || m_picker->currentIndex() >= 0));
}

void OrderActionDialog::setSubmitting(bool on) {
    m_submitting = on;
    for (QWidget* input : std::initializer_list<QWidget*>{m_picker, m_reasonField, m_comments})
        if (input)
            input->setEnabled(!on);
    m_cancel->setEnabled(!on);
    m_confirm->setText(on ? QString() : QStringLiteral("Confirm"));
    m_confirmRing->setVisible(on);
    m_spinner->setVisible(on);
    updateConfirm();
}

void OrderActionDialog::reject() {
    if (m_submitting)
        return;
    QDialog::reject();
}

QCoro::Task<void> OrderActionDialog::submit() {
    if (m_submitting)
        co_return;
    const std::optional<QString> reason = currentReason();
    if (!reason)
        co_return;
    const QString notes = m_comments ? m_comments->toPlainText().trimmed() : QString();
    QPointer<OrderActionDialog> self(this);
    setSubmitting(true);
    bool sent = false;
    try {
        sent = co_await m_setup.send(*reason, notes);
    } catch (const std::exception&) {
        sent = false;
    }
    if (!self)
        co_return;
    setSubmitting(false);
    if (sent)
        accept();
}

AcceptOnlineOrderDialog::AcceptOnlineOrderDialog(AllOrdersProvider& orders,
                                                 feedback::UserFeedback* context,
                                                 QList<model::CarouselOptionModel> times,
                                                 QString orderId, bool isFutureOrder,
                                                 QString scheduleText, QWidget* parent)
    : OrderActionDialog(
          [&] {
              OrderDialogSetup setup;
              setup.title = QStringLiteral("Accept order");
              setup.message = QStringLiteral("Estimated preparation time");
              setup.fieldLabel =
                  times.isEmpty() ? QStringLiteral("Minutes") : QStringLiteral("Time");
              setup.options = times;
              setup.minutes = true;
              if (isFutureOrder)
                  setup.future = scheduleText;
              setup.accent = ConstantColors::primaryOrange;
              QPointer<AllOrdersProvider> p(&orders);
              setup.send = [p, context, orderId](QString reason, QString) {
                  return sendAccept(p, context, orderId, std::move(reason));
              };
              return setup;
          }(),
          parent) {}

DeclineOnlineOrderDialog::DeclineOnlineOrderDialog(AllOrdersProvider& orders,
                                                   feedback::UserFeedback* context,
                                                   QList<model::CarouselOptionModel> reasons,
                                                   QString orderId, QWidget* parent)
    : OrderActionDialog(
          [&] {
              OrderDialogSetup setup;
              setup.title = QStringLiteral("Decline order");
              setup.message = QStringLiteral("Reason for declining?");
              setup.fieldLabel = QStringLiteral("Reason");
              setup.options = reasons;
              setup.comments = true;
              setup.accent = ConstantColors::refusalRed;
              setup.send = optionsSender(orders, context, QStringLiteral("decline"), orderId);
              return setup;
          }(),
          parent) {}

OrderReasonDialog::OrderReasonDialog(AllOrdersProvider& orders, feedback::UserFeedback* context,
                                     QString orderId, QString actionKey, QString title,
                                     QString message,
                                     std::optional<QList<model::CarouselOptionModel>> options,
                                     QString fieldLabel, quint32 accent, QWidget* parent)
    : OrderActionDialog(
          [&] {
              OrderDialogSetup setup;
              setup.title = title;
              setup.message = message;
              setup.fieldLabel = fieldLabel;
              setup.options = options;
              setup.comments = true;
              setup.accent = accent;
              setup.send = optionsSender(orders, context, actionKey, orderId);
              return setup;
          }(),
          parent) {}

SimpleOrderActionConfirmDialog::SimpleOrderActionConfirmDialog(AllOrdersProvider& orders,
                                                               feedback::UserFeedback* context,
                                                               QString orderId, QWidget* parent)
    : OrderActionDialog(
          [&] {
              OrderDialogSetup setup;
              setup.title = QStringLiteral("Complete order");
              setup.message = QStringLiteral("This will set the order to complete");
              setup.accent = ConstantColors::primaryOrange;
              setup.send =
                  optionsSender(orders, context, QStringLiteral("complete_order"), orderId);
              return setup;
          }(),
          parent) {}

OrderActionDialog* makeOrderActionDialog(const QString& key, const OrderActionDeps& deps,
                                         const QString& orderId,
                                         const OrderActionOptions& options) {
    AllOrdersProvider& orders = *deps.orders;
    feedback::UserFeedback* context = deps.feedback;
    QWidget* parent = deps.dialogParent;
    using P = model::PosSettingsModel;
    bool loaded = false;
    const auto list = [&](QList<model::CarouselOptionModel> P::*member)
        -> std::optional<QList<model::CarouselOptionModel>> {
        QList<model::CarouselOptionModel> values = settingsList(deps.settings, member, &loaded);
        return loaded ? std::optional(values) : std::nullopt;
    };
    const auto reason = [&](const char* title, const char* message,
                            std::optional<QList<model::CarouselOptionModel>> choices,
                            const char* label, quint32 accent) -> OrderActionDialog* {
        return new OrderReasonDialog(orders, context, orderId, key, QString::fromUtf8(title),
                                     QString::fromUtf8(message), std::move(choices),
                                     QString::fromUtf8(label), accent, parent);
    };
    if (key == u"accept") {
        auto* dialog = new AcceptOnlineOrderDialog(
            orders, context, settingsList(deps.settings, &P::timeListReady), orderId,
            options.isFutureOrder, options.scheduleText, parent);
        followSettings(dialog, deps.settings, &P::timeListReady, QStringLiteral("Time"),
                       QStringLiteral("Minutes"));
        return dialog;
    }
    if (key == u"decline") {
        auto* dialog = new DeclineOnlineOrderDialog(
            orders, context, settingsList(deps.settings, &P::reasonDecline), orderId, parent);
        followSettings(dialog, deps.settings, &P::reasonDecline, QStringLiteral("Reason"),
                       QStringLiteral("Reason"));
        return dialog;
    }
    if (key == u"cancel_order")
        return reason("Cancel order", "Reason for cancelling?", list(&P::reasonDecline), "Reason",
                      ConstantColors::refusalRed);
    if (key == u"decline_cancel_order")
        return reason("Decline cancellation", "Reason for declining?", list(&P::reasonDecline),
                      "Reason", ConstantColors::refusalRed);
    if (key == u"approved_cancel_order")
        return reason("Approve cancellation", "You are about to approve the cancellation",
                      std::nullopt, "Reason", ConstantColors::primaryOrange);
    if (key == u"food_is_done")
        return reason("Food is done",
                      options.isDeliveryTransType
                          ? "We will notify the customer and driver that food is ready"
                          : "We will notify the customer that food is ready",
                      std::nullopt, "Reason", ConstantColors::primaryOrange);
    if (key == u"delay_order")
        return reason("Delay order",
                      "How much additional time do you need? We will notify the customer about "
                      "the delay",
                      list(&P::timeListReady), "Additional time", ConstantColors::warningAmber);
    if (key == u"manual_change_status")
        return reason("Change order status", "Manually change the order status",
                      list(&P::orderStatusList), "New status", ConstantColors::primaryOrange);
    if (key == u"complete_order")
        return new SimpleOrderActionConfirmDialog(orders, context, orderId, parent);
    return nullptr;
}

QCoro::Task<bool> runOrderStatusAction(QString key, OrderActionDeps deps, QString orderId,
                                       OrderActionOptions options) {
    if (orderId.isEmpty() || !deps.orders)
        co_return false;
    OrderActionDialog* dialog = makeOrderActionDialog(key, deps, orderId, options);
    if (!dialog)
        co_return false;
    QPointer<QWidget> parent(deps.dialogParent);
    const bool done = deps.runDialog ? co_await deps.runDialog(dialog) : co_await showModal(dialog);
    if (done && key == u"accept" && deps.autoPrint)
        deps.autoPrint->autoPrintAfterAccepted(QPointer<QObject>(parent.data()), orderId);
    co_return done;
}

} // namespace view

#include "moc_order_action_dialogs.cpp"
