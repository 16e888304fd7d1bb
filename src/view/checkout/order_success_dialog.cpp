/*
 * Tells the user that an order was placed and runs the receipt print from a coroutine that may
 * outlive the dialog. print() takes the shared context and weak pointers into locals, replaces
 * three of the print services with callbacks tied to this window and dialog, awaits the job, and
 * then clears the order state. m_printing and the disabled Print button span that whole run.
 * statusIcon() draws the round mark in code and does not depend on the dialog.
 */
#include "view/checkout/order_success_dialog.h"

#include "providers/order/order_provider.h"
#include "providers/printer/printer_provider.h"
#include "ui/common_helper.h"
#include "ui/icons.h"
#include "ui/styles.h"
#include "view/dialogs/send_to_printer_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace view {

using constants::ConstantColors;

namespace {
// The parameters are taken by value, so they stay in this coroutine's frame while the chooser is
// open, after the calling lambda has returned. A window that is already gone means no chooser, and
// neither print nor onClose is called.
QCoro::Task<void> choosePrinter(QPointer<QWidget> window, feedback::UserFeedback* feedback,
                                checkout::ReceiptPrintJob::PrintOnPrinter print,
                                QList<model::PrinterDataModel> printers,
                                std::function<void()> onClose) {
    if (!window)
        co_return;
    co_await SendToPrinterDialog::show(window, *feedback, std::move(print), std::move(printers),
                                       std::move(onClose));
}
} // namespace

// Paints in logical units on a pixmap of twice the size: with size 85 it holds 170 by 170 pixels
// while the drawing below still counts in 85, so the icon stays sharp on dense screens.
QLabel* statusIcon(bool success, int size, QWidget* parent) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour =
        success ? ui::color(ConstantColors::successGreen) : QColor(0xE5, 0x39, 0x35);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // One unit of margin on each side keeps the smoothed edge inside the pixmap: size 85 gives a
    // circle 83 wide.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (success) {
        QPainterPath tick;
        tick.moveTo(size * 0.28, size * 0.52);
        tick.lineTo(size * 0.44, size * 0.67);
        tick.lineTo(size * 0.73, size * 0.36);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(size * 0.5, size * 0.27), QPointF(size * 0.5, size * 0.58));
        // With the round cap a point is drawn as a dot as wide as the pen, size / 10: 8.5 for size
        // 85.
        p.drawPoint(QPointF(size * 0.5, size * 0.72));
    }
    p.end();
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// closeOnBarrier = false shuts out Escape as well, because this class keeps the base's
// mayCloseByKey(), which returns that value.
OrderSuccessDialog::OrderSuccessDialog(QWidget* window,
                                       std::shared_ptr<const CheckoutContext> context,
                                       bool isLocalOrder, const QString& sentence, bool phone)
    : CheckoutOverlay(window, Frame{.widthShare = phone ? 0.85 : 1.0 / 3, .closeOnBarrier = false})
    , m_context(std::move(context))
    , m_isLocalOrder(isLocalOrder)
    , m_phone(phone)
    , m_sentence(sentence) {
    setObjectName(QStringLiteral("orderSuccessDialog"));
    content()->addWidget(statusIcon(true, 85, card()));
    auto* text = new QLabel(sentence, card());
    text->setObjectName(QStringLiteral("successSentence"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #475467; font-size: %1px; font-weight: %2;")
                            .arg(phone ? 20 : 30)
                            .arg(phone ? 500 : 600));
    content()->addWidget(text);

    m_closeButton = ui::CommonHelper::buttonPrimary(
        QStringLiteral("Close"),
        [this] {
            m_context->feedback->playSound(feedback::Sound::Button);
            dismiss();
        },
        {.bgColor = 0x33808080, .fontColor = 0x80000000, .fontsize = 18});
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_print =
        ui::CommonHelper::buttonPrimary(QStringLiteral("Print"), [this] { print(); },
                                        {.bgColor = ConstantColors::successGreen, .fontsize = 18});
    m_print->setObjectName(QStringLiteral("printButton"));
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(m_closeButton);
    row->addWidget(m_print);
    content()->addLayout(row);

    m_email = new QPushButton(QStringLiteral("Email receipt"), card());
    ui::setIcon(m_email, ui::Icon::Email, ui::color(ConstantColors::primaryOrange), 20);
    m_email->setObjectName(QStringLiteral("emailButton"));
    m_email->setCursor(Qt::PointingHandCursor);
    m_email->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 8px;"
                       " padding: 12px; font-size: 16px; background: white; }")
            .arg(ui::color(ConstantColors::primaryOrange).name()));
    connect(m_email, &QPushButton::clicked, this, [this] {
        m_context->feedback->playSound(feedback::Sound::Button);
        CheckoutDialogs(m_context).showEmailReceiptDialog(this);
    });
    content()->addWidget(m_email);
}

QCoro::Task<void> OrderSuccessDialog::print() {
    // One print at a time: the button is off until this one has ended.
    if (m_printing)
        co_return;
    QWidget* live = CheckoutDialogs::navigatorContext(this);
    // Nothing has been set yet here, so without a live window or a printer the Print button stays
    // usable.
    if (!live || !m_context->printer)
        co_return;
    m_printing = true;
    m_print->setEnabled(false);
    QPointer<OrderSuccessDialog> self(this);
    // Keeps the context alive for the rest of the run, since the dialog and its own reference may
    // go during the wait.
    std::shared_ptr<const CheckoutContext> context = m_context;

    // A copy, so the callbacks set below belong to this run and leave the shared context as it
    // was.
    checkout::ReceiptPrintJob::Services services = context->printServices;
    QPointer<QWidget> window(live);
    feedback::UserFeedback* feedback = context->feedback;
    services.showMessage = [window, feedback](const QString& message) {
        if (window)
            CheckoutDialogs::noticePopup(window, *feedback, message);
    };
    services.choosePrinter = [window, feedback](checkout::ReceiptPrintJob::PrintOnPrinter print,
                                                QList<model::PrinterDataModel> printers,
                                                std::function<void()> onClose) {
        return choosePrinter(window, feedback, std::move(print), std::move(printers),
                             std::move(onClose));
    };
    // The chooser's Close also ends this dialog, this one and no other.
    services.closeSuccessDialog = [self] {
        if (self)
            self->dismiss();
    };
    // The job lives in this coroutine's frame and so lasts until run() has ended.
    checkout::ReceiptPrintJob job(*feedback, *context->order, *context->printer,
                                  std::move(services));
    const bool isLocal = m_isLocalOrder;
    co_await job.run(isLocal);
    // What the receipt was printed from survives this, so Print and Email work again.
    if (context->order) {
        // Done before self is tested, so the order is cleared even if the dialog closed while
        // printing.
        context->order->clearVariablesForNewItem();
        context->order->clearVariablesAfterOrderPlacement();
    }
    // What is left to reset is the dialog's own flag and button, so there is nothing to do once it
    // is deleted.
    if (!self)
        co_return;
    m_printing = false;
    m_print->setEnabled(true);
}

} // namespace view

#include "moc_order_success_dialog.cpp"
