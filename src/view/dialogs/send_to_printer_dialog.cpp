/*
 * Lays a dimmed sheet with a card of printer buttons over a window and runs the given print action
 * for each button pressed. The prints are independent coroutines: a set of printer keys records
 * which are running, and refresh redraws the buttons and fits the card from that set. Closing by
 * button or by a tap outside goes through finish, which emits closed once and lets the caller
 * waiting in show go on. Running prints are not stopped by this, so they reach the dialog only
 * through a guarded pointer.
 */
#include "view/dialogs/send_to_printer_dialog.h"

#include "constants/constant_colors.h"
#include "ui/styles.h"

#include <QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSendToPrinter, "pos.view.send_to_printer")

namespace view {

using constants::ConstantColors;

namespace {

constexpr int kCardWidth = 440;
constexpr int kSpinnerSize = 18;

// A small printer drawn in the heading colour.
QIcon printIcon() {
    QPixmap pixmap(2 * kSpinnerSize, 2 * kSpinnerSize);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::color(ConstantColors::headingBlack), 1.4));
    p.drawRect(QRectF(5, 2.5, 8, 4));                     // paper in
    p.drawRoundedRect(QRectF(2, 6.5, 14, 6.5), 1.5, 1.5); // body
    p.fillRect(QRectF(5, 10.5, 8, 5.5), Qt::white);
    p.drawRect(QRectF(5, 10.5, 8, 5.5)); // paper out
    return QIcon(pixmap);
}

// One frame of the progress circle: an arc starting at `angle` degrees.
QIcon spinnerIcon(int angle) {
    QPixmap pixmap(2 * kSpinnerSize, 2 * kSpinnerSize);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::color(ConstantColors::primaryOrange), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus makes growing
    // angles turn clockwise: 30 degrees starts at -480, and the arc always spans 270 degrees,
    // leaving a quarter open.
    p.drawArc(QRectF(2, 2, kSpinnerSize - 4, kSpinnerSize - 4), -angle * 16, 270 * 16);
    return QIcon(pixmap);
}

} // namespace

SendToPrinterDialog::SendToPrinterDialog(QWidget* window, feedback::UserFeedback& feedback,
                                         PrintAction print, QList<model::PrinterDataModel> printers,
                                         std::function<void()> onClose)
    : QWidget(window)
    , m_feedback(feedback)
    , m_print(std::move(print))
    , m_printers(std::move(printers))
    , m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("sendToPrinterDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is a child covering the whole window, not a window of its own, so it has to
    // follow the window's size through the event filter. Without a window it becomes a top-level
    // widget.
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("sendToPrinterCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("#sendToPrinterCard { background: white; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 12);
    column->setSpacing(16);

    auto* title = new QLabel(kTitle, m_card);
    title->setObjectName(QStringLiteral("sendToPrinterTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600; color: %1;")
                             .arg(ui::color(ConstantColors::headingBlack).name()));
    column->addWidget(title);

    auto* list = new QWidget;
    auto* buttons = new QVBoxLayout(list);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    const QString outlined =
        QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: 1px solid %1;"
                       " border-radius: 8px; background: white; color: %2; font-size: 15px; }"
                       "QPushButton:disabled { color: %3; background: %4; }")
            .arg(ui::color(ConstantColors::borderGrey).name(),
                 ui::color(ConstantColors::headingBlack).name(),
                 ui::color(ConstantColors::paragraphGrey).name(),
                 ui::color(ConstantColors::cardGrey).name());
    // Button i belongs to printer i, and press and refresh look printers up by that index, so both
    // lists must keep their order. The texts and icons are set by refresh.
    for (int i = 0; i < m_printers.size(); ++i) {
        auto* button = new QPushButton(list);
        button->setObjectName(QStringLiteral("printerButton%1").arg(i));
        button->setStyleSheet(outlined);
        button->setIconSize(QSize(kSpinnerSize, kSpinnerSize));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { press(i); });
        buttons->addWidget(button, 0, Qt::AlignLeft);
        m_buttons.append(button);
    }
    buttons->addStretch(1);
    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("printerList"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                         "{ background: white; }"));
    column->addWidget(scroll, 1);

    m_closeButton = new QPushButton(QStringLiteral("Close"), m_card);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 8px 12px; color: %1; font-size: 15px;"
                       " font-weight: 600; }")
            .arg(ui::color(ConstantColors::primaryOrange).name()));
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        m_feedback.playSound(feedback::Sound::Button);
        // Only the Close button runs this callback, and it does so before finish, while the dialog
        // is still open.
        if (m_onClose)
            m_onClose();
        finish();
    });
    column->addWidget(m_closeButton, 0, Qt::AlignRight);

    // The progress circles turn while any print runs.
    m_spin = new QTimer(this);
    m_spin->setInterval(80);
    // The timer stops itself on the first tick that finds no print running, so runPrint need not
    // stop it.
    connect(m_spin, &QTimer::timeout, this, [this] {
        if (m_busy.isEmpty())
            m_spin->stop();
        else
            refresh();
    });
    // Last, as it sets the texts of the buttons and measures the finished card.
    refresh();
}

// Reached with m_closed unset when the dialog is destroyed without finish, for example along with
// its parent window. The signal still arrives, since QObject drops the connections only after this
// body has run.
SendToPrinterDialog::~SendToPrinterDialog() {
    // Whoever waits for the dialog learns that it is gone, also when its window went first.
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

QCoro::Task<void> SendToPrinterDialog::show(QWidget* context, feedback::UserFeedback& feedback,
                                            PrintAction print,
                                            QList<model::PrinterDataModel> printers,
                                            std::function<void()> onClose) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<SendToPrinterDialog> dialog = new SendToPrinterDialog(
        window, feedback, std::move(print), std::move(printers), std::move(onClose));
    // Qualified because the static show of this class hides the inherited one.
    dialog->QWidget::show();
    dialog->raise();
    dialog->setFocus();
    // Suspends until the dialog closes, not until a print ends. The dialog deletes itself on
    // close, so nothing is freed here.
    co_await qCoro(dialog.data(), &SendToPrinterDialog::closed);
}

// Identifies a printer in the busy set. Name "TM", address "1.2" and no vendor give "TM_1.2_"; a
// missing part counts like an empty one, and printers with equal keys share one busy state.
QString SendToPrinterDialog::printerKey(const model::PrinterDataModel& printer) {
    return printer.deviceName + u'_' + printer.address.value_or(QString()) + u'_' +
           printer.vendorId.value_or(QString());
}

// Takes the first usable text of display name, device name and address, else "Printer". The names
// are trimmed first, so a display name of two spaces falls through to the device name.
QString SendToPrinterDialog::printerDisplayName(const model::PrinterDataModel& printer) {
    const QString display = printer.displayName.value_or(QString()).trimmed();
    if (!display.isEmpty())
        return display;
    const QString device = printer.deviceName.trimmed();
    if (!device.isEmpty())
        return device;
    if (printer.address && !printer.address->isEmpty())
        return *printer.address;
    return QStringLiteral("Printer");
}

QPushButton* SendToPrinterDialog::printerButton(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

bool SendToPrinterDialog::isBusy(const model::PrinterDataModel& printer) const {
    return m_busy.contains(printerKey(printer));
}

void SendToPrinterDialog::dismiss() {
    finish();
}

// The flag is set before the signal, so a slot that dismisses the dialog again returns at once and
// the destructor does not emit a second time. close comes last because it schedules the deletion.
void SendToPrinterDialog::finish() {
    if (m_closed)
        return;
    m_closed = true;
    m_spin->stop();
    hide();
    emit closed();
    close();
}

// A press on a printer that is already busy makes the sound but starts nothing; other printers can
// print at the same time. The key is marked before the coroutine starts, because an action that
// ends at once removes it again.
void SendToPrinterDialog::press(int index) {
    m_feedback.playSound(feedback::Sound::Button);
    const model::PrinterDataModel printer = m_printers.at(index);
    const QString key = printerKey(printer);
    if (m_busy.contains(key))
        return;
    m_busy.insert(key);
    m_spin->start();
    refresh();
    // The print keeps its own copy of the action: it may outlive the dialog.
    QCoro::connect(runPrint(this, m_print, printer, key), this, [] {});
}

// Handles the outcome of one print, keeping exceptions away from the dialog. Both the pointer and
// m_closed are checked after the wait, since a closed dialog may still exist until its deferred
// deletion.
QCoro::Task<void> SendToPrinterDialog::runPrint(QPointer<SendToPrinterDialog> dialog,
                                                PrintAction print, model::PrinterDataModel printer,
                                                QString key) {
    // Null means success. An exception with an empty text still gives an empty but non-null
    // string, so it counts as a failure.
    QString failure;
    try {
        co_await print(printer);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure.isNull())
        qCWarning(lcSendToPrinter).noquote() << "SendToPrinterDialog print error: " + failure;
    // A print that ends after the dialog closed changes nothing.
    if (!dialog || dialog->m_closed)
        co_return;
    if (!failure.isNull())
        dialog->m_feedback.showMsg(kPrintFailedMessage, feedback::kPaletteErrorRed);
    dialog->m_busy.remove(key);
    dialog->refresh();
}

// Brings buttons and card in line with the busy set and the dialog's size; called on a press, at
// the end of a print, on a resize and on each spinner tick.
void SendToPrinterDialog::refresh() {
    // Twelve frames of 30 degrees make a full turn, so at one tick per 80 ms a turn takes about a
    // second.
    m_frame = (m_frame + 1) % 12;
    // The card keeps 32 px free and stays between 240 and 440: a dialog 400 wide gives 368. The
    // text room is what margins, padding and icon leave, so a 440 card has 334 for the label; a
    // longer one is cut with an ellipsis and shown whole in the tooltip.
    const int width = std::min(kCardWidth, std::max(240, this->width() - 32));
    const int textRoom = width - 48 - 28 - kSpinnerSize - 12;
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton* button = m_buttons.at(i);
        const bool busy = m_busy.contains(printerKey(m_printers.at(i)));
        button->setEnabled(!busy);
        if (busy) {
            button->setIcon(spinnerIcon(m_frame * 30));
            button->setText(QStringLiteral("Printing\u2026"));
        } else {
            button->setIcon(printIcon());
            const QString full = QStringLiteral("Print to ") + printerDisplayName(m_printers.at(i));
            button->setText(button->fontMetrics().elidedText(full, Qt::ElideRight, textRoom));
            button->setToolTip(full);
        }
    }
    // The card: as wide as the window allows, as tall as its content (up to most of the window).
    m_card->setFixedWidth(width);
    m_card->adjustSize();
    // In a dialog 600 high the limit is 536. A hint of 300 with three buttons asks for 324, which
    // fits, and the card then sits at y 138. Beyond the limit the printer list scrolls.
    const int height = std::min(m_card->sizeHint().height() + 8 * int(m_buttons.size()),
                                std::max(200, this->height() - 64));
    m_card->setFixedHeight(height);
    m_card->move((this->width() - width) / 2, std::max(16, (this->height() - height) / 2));
}

// Presses on empty parts of the card bubble up to here as well, hence the check against its area.
void SendToPrinterDialog::mousePressEvent(QMouseEvent* event) {
    // A tap beside the card closes the dialog, without onClose.
    if (!m_card->geometry().contains(event->position().toPoint()))
        dismiss();
}

void SendToPrinterDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

bool SendToPrinterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        refresh();
    }
    // The event is passed on, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace view

#include "moc_send_to_printer_dialog.cpp"
