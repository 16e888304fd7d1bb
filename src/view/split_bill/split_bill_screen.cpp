/*
 * Draws the split-bill checkout in a desktop and a phone layout over one shared base. The base
 * owns a state object that holds the people, items, amounts and payment status. Clicks, drops and
 * amount edits go to that object, its changed signal queues a rebuild, and the rebuild creates
 * fresh widgets from the state's current values. The amount inputs are the exception: they are
 * kept and moved into each new page, so typing survives a redraw. Leaving goes through
 * requestClose, which announces finished() once from the event loop.
 */
#include "view/split_bill/split_bill_screen.h"

#include "ui/common_helper.h"
#include "ui/icons.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "view/split_bill/split_person_amount_input.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

namespace view {

namespace {

// Private format that links SplitBillCheckoutBase::startDrag to SplitPersonDropCard. The payload
// is the item number as decimal text, so item 42 travels as the two characters "42". Both ends
// must change together.
const char* const kSplitItemMime = "application/x-mirtavo-split-item";
constexpr const char* kSplitOrange = "#FF5722";
constexpr const char* kSplitGreen = "#2E7D32";
constexpr const char* kSplitRed = "#D32F2F";

// Wrapping is on by default, so long names and messages grow downwards. Callers switch it off for
// money values and counts, which must stay on one line beside a stretching label.
QLabel* splitText(const QString& s, const QString& style, QWidget* parent = nullptr) {
    auto* label = new QLabel(s, parent);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

// Builds an icon and a message side by side in a tinted frame. The object name is also the style
// selector, so it must be a valid style sheet id. The root layout is a QHBoxLayout, and callers
// that add buttons cast to that type; changing the layout here breaks those casts.
QWidget* splitBanner(const QString& name, const QString& message, const QString& background,
                     const QString& border, ui::Icon icon, const QColor& tint) {
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; "
                                      "border-radius: 8px; }")
                           .arg(name, background, border));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    auto* mark = ui::iconLabel(icon, tint, 18);
    // QLabel is itself a QFrame, so the icon and the text each clear their border and leave the
    // line to the outer box.
    mark->setStyleSheet(QStringLiteral("border: none;"));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* label = splitText(message, QStringLiteral("font-size: 14px; color: #1D2939; border: none;"));
    label->setObjectName(QStringLiteral("bannerText"));
    row->addWidget(label, 1);
    return box;
}

// The white or grey rounded frame behind most sections. It is styled through the splitCard
// property and not through the class alone, because labels inside are QFrames too and a bare
// QFrame rule would draw a box around each of them.
QFrame* splitCard(const QString& name = QString(), bool grey = false) {
    auto* frame = new QFrame;
    if (!name.isEmpty())
        frame->setObjectName(name);
    // Set before the style sheet, because a property selector is evaluated when the style is
    // applied. Changing the property later would not restyle the frame by itself.
    frame->setProperty("splitCard", true);
    frame->setStyleSheet(QStringLiteral("QFrame[splitCard=\"true\"] { background: %1; border: 1px "
                                        "solid #EAECF0; border-radius: 10px; }")
                             .arg(grey ? QStringLiteral("#F2F4F7") : QStringLiteral("white")));
    return frame;
}

// The enabled state is baked into the colour and the cursor here, so calling setEnabled later does
// not turn a grey button orange. That fits a screen which makes new buttons on each rebuild; a
// button kept longer would have to be restyled as well.
QPushButton* splitButton(const QString& label, const QString& name, bool enabled,
                         const QString& color = QString::fromLatin1(kSplitOrange)) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setEnabled(enabled);
    b->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                    "border-radius: 6px; padding: 6px 12px; font-weight: 600; }")
                         .arg(enabled ? color : QStringLiteral("#BDBDBD")));
    return b;
}

} // namespace

// ---- drag and drop of item units (desktop)

class SplitItemHandle : public QLabel {
public:
    SplitItemHandle(SplitBillCheckoutBase* screen, qint64 itemNo, bool draggable, QWidget* card)
        : m_screen(screen)
        , m_itemNo(itemNo)
        , m_draggable(draggable)
        , m_card(card) {
        setObjectName(QStringLiteral("dragHandle_%1").arg(itemNo));
        ui::setIcon(this, ui::Icon::Menu, QColor(draggable ? 0xFF475467 : 0xFFD0D5DD), 18);
        setAlignment(Qt::AlignCenter);
        setFixedWidth(28);
        setCursor(draggable ? Qt::OpenHandCursor : Qt::ForbiddenCursor);
    }
    bool isDraggable() const { return m_draggable; }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressAt = event->position().toPoint(); }
    // A press turns into a drag once the pointer has travelled far enough, counted as horizontal
    // plus vertical distance. With a threshold of 10, a move of 6 right and 5 down gives 11 and
    // starts a drag, while 6 and 3 gives 9 and is still taken as a shaky click.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_draggable || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressAt).manhattanLength() <
                QApplication::startDragDistance())
            return;
        m_screen->startDrag(m_itemNo, this, m_card);
    }

private:
    SplitBillCheckoutBase* m_screen;
    qint64 m_itemNo;
    bool m_draggable;
    // Guarded, because the card is a separate widget which this handle does not own. It reads as
    // null once the card is gone, and startDrag then skips dimming it.
    QPointer<QWidget> m_card;
    QPoint m_pressAt;
};

// A person's card that takes dropped items. It checks the format, shows the hover colour and
// passes the item number to the callback; what the drop means for the split is decided by whoever
// supplied that callback.
class SplitPersonDropCard : public QFrame {
public:
    SplitPersonDropCard(const QString& name, std::function<void(qint64)> onDrop, bool grey)
        : m_onDrop(std::move(onDrop))
        , m_grey(grey) {
        // The name has to be set before the first paint call, since paint builds its style
        // selector from objectName().
        setObjectName(name);
        setAcceptDrops(true);
        paint(false);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Leaving the event unaccepted makes Qt withhold the following move and drop events, so a
        // drag of some other kind neither highlights the card nor reaches dropEvent.
        if (!event->mimeData()->hasFormat(kSplitItemMime))
            return;
        event->acceptProposedAction();
        paint(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { paint(false); }
    void dropEvent(QDropEvent* event) override {
        // A drop arrives in place of a leave event, so the hover colour has to be cleared here as
        // well.
        paint(false);
        bool ok = false;
        // toLongLong reports through ok whether the payload was a number. Text such as "abc" or an
        // empty payload leaves the event unaccepted and the callback uncalled.
        const qint64 itemNo = event->mimeData()->data(kSplitItemMime).toLongLong(&ok);
        if (!ok)
            return;
        event->acceptProposedAction();
        if (m_onDrop)
            m_onDrop(itemNo);
    }

private:
    // Restyles the card: orange tint under a drag, otherwise grey or white as chosen at
    // construction. The id selector keeps the border off the labels inside.
    void paint(bool hover) {
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid #EAECF0; "
                                     "border-radius: 10px; }")
                          .arg(objectName(),
                               hover ? QStringLiteral("#FFE0CC")
                                     : (m_grey ? QStringLiteral("#F2F4F7") : QStringLiteral("white"))));
    }
    std::function<void(qint64)> m_onDrop;
    bool m_grey;
};

// ---- the common part

SplitBillCheckoutBase::SplitBillCheckoutBase(split::SplitBillLaunch launch, SplitScreenDeps deps,
                                             QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("splitBillScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // The state receives bare pointers to the store, the placement and the dialog, so m_deps has
    // to outlive it. That is why the dependencies are moved into the member first and the pointers
    // are taken from there.
    m_state = std::make_unique<split::SplitBillCheckoutStateMixin>(
        std::move(launch), m_deps.store.get(), m_deps.placement.get(), m_deps.dialog.get(),
        m_deps.feedback);
    // Both signals are connected before initSplitCheckout, so a change during start-up is not
    // missed. Such a change must not call rebuild directly: the derived screen is not constructed
    // yet and its version of this virtual method cannot be reached. Queueing lets it run after the
    // constructors have finished.
    connect(m_state.get(), &split::SplitBillCheckoutStateMixin::changed, this,
            [this] { scheduleRebuild(); });
    connect(m_state.get(), &split::SplitBillCheckoutStateMixin::orderPlaced, this,
            [this] { requestClose(); });
    m_state->initSplitCheckout();
}

SplitBillCheckoutBase::~SplitBillCheckoutBase() {
    // Only a till that stops goes with a share unanswered: the charge's note stays for the
    // resumed split.
    m_state->setShown(false);
    // Covers a screen destroyed without requestClose, so whoever waits for finished() still hears
    // it. The flag is set before the signal, which makes a requestClose called from a connected
    // slot return at once.
    if (!m_finished) {
        m_finished = true;
        emit finished();
    }
}

QString SplitBillCheckoutBase::money(split::Cents cents) const {
    return m_state->currencySign() + split::centsText(cents);
}

// Rounds to whole cents first and then formats like the other overload, so both kinds of amount
// are printed in the same way.
QString SplitBillCheckoutBase::money(double amount) const {
    return money(split::roundedCents(amount));
}

// Merges a burst of changes into one redraw: the first call queues a timer and further calls
// return until it has fired. Three changed signals within one handler therefore cost one rebuild.
// The redraw also happens outside the signal that asked for it, so a clicked button is not
// replaced in the middle of its own click.
void SplitBillCheckoutBase::scheduleRebuild() {
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change raised by the rebuild itself can queue another
        // pass. It is cleared ahead of the drag check too; otherwise a pass skipped during a drag
        // would block later ones, including the one startDrag asks for at its end.
        m_rebuildQueued = false;
        // A drag runs its own event loop; its source is not replaced under it.
        if (m_draggingItemNo)
            return;
        withFocusKept([this] { rebuild(); });
    });
}

// Redraws before returning, while scheduleRebuild waits for the event loop. It does not look at
// m_draggingItemNo, so it must not be called while a drag is running, and not from a widget that
// expects to stay on the page.
void SplitBillCheckoutBase::redrawNow() {
    withFocusKept([this] { rebuild(); });
}

// Runs redraw and then gives keyboard focus back to the line edit that had it. Moving an amount
// input into a new page takes its focus away, which would otherwise interrupt the cashier after
// each keystroke that changes the split.
void SplitBillCheckoutBase::withFocusKept(const std::function<void()>& redraw) {
    QPointer<QLineEdit> focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A focused field outside this screen is left alone, so a background redraw does not pull
    // focus away from a dialog or another view.
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    const int cursor = focused ? focused->cursorPosition() : 0;
    redraw();
    // The guarded pointer is null if the redraw destroyed the field, and a field that has become
    // disabled does not get focus back.
    if (focused && focused->isEnabled()) {
        focused->setFocus();
        // The text may have become shorter during the redraw, so the cursor is clamped to its
        // length. A cursor at 6 in a field that now reads "12.50" lands at 5, the end.
        focused->setCursorPosition(std::min<int>(cursor, int(focused->text().size())));
    }
}

// The common exit for the close button, the back paths and a placed order. The flag makes repeated
// requests harmless: the first tells the state that the screen is no longer shown and queues
// finished(), the rest return.
void SplitBillCheckoutBase::requestClose() {
    if (m_finished)
        return;
    m_finished = true;
    m_state->setShown(false);
    // Not inside the click or the placement that asked for it.
    QTimer::singleShot(0, this, [this] { emit finished(); });
}

// The on-screen back button. The state decides: handleBack returns true when the screen may close,
// and on false the screen stays open.
void SplitBillCheckoutBase::backTapped() {
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    if (m_state->handleBack())
        requestClose();
}

// Escape and the device's back key. With nothing locked, finalizing or being paid the screen
// closes without asking the state; otherwise handleBack decides as it does for the on-screen
// button. No button sound is played on this path.
void SplitBillCheckoutBase::systemBack() {
    if (!m_state->isLocked() && !m_state->isFinalizing() && !m_state->isProcessingPayment()) {
        requestClose();
        return;
    }
    if (m_state->handleBack())
        requestClose();
}

void SplitBillCheckoutBase::showEvent(QShowEvent* event) {
    // The watched window is looked up on each show because the screen may have been moved to
    // another window since. The old window's filter is removed first, so a single window is
    // watched at a time. A screen that is its own window installs no filter.
    QWidget::showEvent(event);
    // The window's close is a way out too; the filter goes with this screen.
    if (QWidget* top = window(); top && top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
}

// Refuses to close the surrounding window while a payment is running and passes the attempt to
// handleBack, so the state can react as it does to a back tap. Returning true stops the event
// before the window sees it, and ignore() tells Qt that the close was declined. At other times the
// window closes normally.
bool SplitBillCheckoutBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == m_watchedWindow && !m_finished &&
        m_state->isProcessingPayment()) {
        event->ignore();
        m_state->handleBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keys that the focused child does not use travel up to this widget, so Escape works from inside
// an input as well. Other keys go on to the default handling.
void SplitBillCheckoutBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        systemBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces the single widget in a holder layout and remembers the new one in current. The old
// widget is hidden at once, so the two never show together, but is deleted only when control is
// back in the event loop, as code running in one of its children may still be on the stack.
void SplitBillCheckoutBase::swapInto(QBoxLayout* holder, QPointer<QWidget>& current,
                                     QWidget* fresh) {
    if (current) {
        current->hide();
        holder->removeWidget(current);
        current->deleteLater();
    }
    current = fresh;
    holder->addWidget(fresh);
}

// Replaces the scrolled page and keeps the reader's position. takeWidget is needed because
// setWidget would delete the previous page on the spot, while here the deletion has to wait for
// the event loop.
void SplitBillCheckoutBase::swapInto(QScrollArea* area, QWidget* fresh) {
    const int scrolled = area->verticalScrollBar()->value();
    if (QWidget* old = area->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    area->setWidget(fresh);
    QPointer<QScrollArea> watched(area);
    // The new page has no layout yet, so the scroll range is not known and setting the value now
    // could cut it to zero. One turn of the event loop later the range is there, and a page that
    // became shorter simply clamps the value to its end.
    QTimer::singleShot(0, area, [watched, scrolled] {
        if (watched)
            watched->verticalScrollBar()->setValue(scrolled);
    });
}

QWidget* SplitBillCheckoutBase::buildSummaryLine() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* total = splitText(QStringLiteral("Total: ") + money(m_state->billTotal()),
                       QStringLiteral("font-size: 18px; font-weight: 600;"));
    total->setObjectName(QStringLiteral("summaryTotal"));
    const bool paid = m_state->isFullyPaid();
    auto* rest = splitText(QStringLiteral("Remaining: ") + money(m_state->remaining()),
                      QStringLiteral("font-size: 18px; font-weight: 600; color: %1;")
                          .arg(QLatin1String(paid ? kSplitGreen : kSplitRed)));
    rest->setObjectName(QStringLiteral("summaryRemaining"));
    rest->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(total, 1);
    layout->addWidget(rest, 1);
    return row;
}

// The two are mutually exclusive: until the split is locked there is a reset button, enabled as
// canReset says, and afterwards a badge takes its place. The fullWidth flag affects the button
// only.
QWidget* SplitBillCheckoutBase::buildResetOrLock(bool fullWidth) {
    if (!m_state->isLocked()) {
        auto* reset = splitButton(QStringLiteral("Reset Split"), QStringLiteral("resetSplit"),
                                  m_state->canReset(), QStringLiteral("#475467"));
        connect(reset, &QPushButton::clicked, this, [this] { m_state->resetSplit(); });
        if (fullWidth)
            reset->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return reset;
    }
    auto* badge = splitText(QStringLiteral("Payment in progress"),
                       QStringLiteral("background: #FFF3E0; color: #E65100; border-radius: 10px; "
                                      "padding: 4px 10px; font-size: 12px; font-weight: 600;"));
    badge->setObjectName(QStringLiteral("paymentInProgress"));
    return badge;
}

// The plus and minus buttons send the new count to the state and do not touch the label; the
// number changes when the state reports back and the page is rebuilt. The limits sit in
// canDecreasePeople and canIncreasePeople, which are read when the buttons are made.
QWidget* SplitBillCheckoutBase::buildPeopleAndModeControls() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* people = new QHBoxLayout;
    people->addWidget(splitText(QStringLiteral("People"),
                           QStringLiteral("font-size: 16px; font-weight: 600;")));
    people->addStretch(1);
    auto* minus =
        splitButton(QString(), QStringLiteral("peopleMinus"), m_state->canDecreasePeople());
    ui::setIcon(minus, ui::Icon::Minus, Qt::white, 16);
    connect(minus, &QPushButton::clicked, this,
            [this] { m_state->updatePeopleCount(m_state->peopleCount() - 1); });
    auto* count = splitText(QString::number(m_state->peopleCount()),
                       QStringLiteral("font-size: 18px; font-weight: 700; padding: 0 10px;"));
    count->setObjectName(QStringLiteral("peopleCount"));
    count->setWordWrap(false);
    auto* plus = splitButton(QString(), QStringLiteral("peoplePlus"), m_state->canIncreasePeople());
    ui::setIcon(plus, ui::Icon::Plus, Qt::white, 16);
    connect(plus, &QPushButton::clicked, this,
            [this] { m_state->updatePeopleCount(m_state->peopleCount() + 1); });
    people->addWidget(minus);
    people->addWidget(count);
    people->addWidget(plus);
    column->addLayout(people);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(8);
    const bool open = m_state->canChangeMode();
    const QList<std::pair<QString, QString>> tiles{{QStringLiteral("Equal"), split::kModeEqual},
                                                   {QStringLiteral("Item"), split::kModeItems},
                                                   {QStringLiteral("Amount"), split::kModeAmount}};
    for (const auto& [label, mode] : tiles) {
        const bool current = m_state->splitMode() == mode;
        auto* tile = new QPushButton(label);
        tile->setObjectName(QStringLiteral("modeTile_") + mode);
        tile->setEnabled(open);
        tile->setCheckable(true);
        tile->setChecked(current);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 10px; font-weight: 600; }")
                .arg(current ? QLatin1String(kSplitOrange) : QLatin1String("white"),
                     current ? QLatin1String("white") : QLatin1String("#344054"),
                     QLatin1String(kSplitOrange)));
        // The tiles have one style sheet for both enabled and disabled, so a closed choice is
        // shown by fading them. The effect belongs to the tile after setGraphicsEffect and goes
        // with it.
        if (!open) {
            auto* dim = new QGraphicsOpacityEffect(tile);
            dim->setOpacity(0.45);
            tile->setGraphicsEffect(dim);
        }
        // A plain copy for the lambda, since the name bound in the loop is a reference that ends
        // with the iteration, long before a click.
        const QString chosen = mode;
        connect(tile, &QPushButton::clicked, this, [this, chosen] { m_state->setSplitMode(chosen); });
        modes->addWidget(tile, 1);
    }
    column->addLayout(modes);
    if (m_state->isLocked()) {
        auto* locked = splitText(QStringLiteral("Split locked (payment started)"),
                            QStringLiteral("color: #667085; font-size: 12px;"));
        locked->setObjectName(QStringLiteral("splitLocked"));
        column->addWidget(locked);
    }
    return box;
}

// Appends the banners that have something to say, in a fixed order: information, warning, card
// charges with an unknown result, then data that was not saved. An unset or empty text adds
// nothing, so a quiet state leaves no gap.
void SplitBillCheckoutBase::buildSplitInfoBanners(QBoxLayout* into) {
    const auto& info = m_state->infoText();
    if (info && !info->isEmpty())
        into->addWidget(splitBanner(QStringLiteral("infoBanner"), *info, QStringLiteral("#E3F2FD"),
                                    QStringLiteral("#90CAF9"), ui::Icon::Info,
                                    QColor(0x1E, 0x88, 0xE5)));
    const auto& warning = m_state->warningText();
    if (warning && !warning->isEmpty())
        into->addWidget(splitBanner(QStringLiteral("warningBanner"), *warning,
                                    QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"),
                                    ui::Icon::Info, QColor(0x1E, 0x88, 0xE5)));
    // Each card charge whose result is unknown, with the two answers the cashier gives after
    // checking the terminal or the back end.
    const bool free = !m_state->isProcessingPayment() && !m_state->isFinalizing();
    for (const split::CardNote& note : m_state->cardNotes()) {
        QWidget* banner = splitBanner(
            QStringLiteral("pendingCardBanner"),
            split::SplitBillCheckoutStateMixin::cardNoteText(note, m_state->currencySign()),
            QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"), ui::Icon::Warning,
            QColor(0xF5, 0x7C, 0x00));
        banner->setProperty("person", note.personName);
        auto* answers = new QVBoxLayout;
        answers->setSpacing(6);
        // Yields two buttons per note, the green "charged" one first and the grey "not charged"
        // one below it. The lambda copies the person's name and the answer, because the note it
        // came from may be gone by the time of the click.
        for (const bool charged : {true, false}) {
            auto* answer = splitButton(
                charged
                    ? split::SplitBillCheckoutStateMixin::chargedText(note, m_state->currencySign())
                    : split::SplitBillCheckoutStateMixin::kNotCharged,
                charged ? QStringLiteral("cardNoteCharged") : QStringLiteral("cardNoteNotCharged"),
                free, QString::fromLatin1(charged ? kSplitGreen : "#475467"));
            answer->setProperty("person", note.personName);
            connect(answer, &QPushButton::clicked, this, [this, charged, person = note.personName] {
                // settleCardNote is a coroutine that goes on after the click handler returns. The
                // continuation is empty because the visible result comes through the changed
                // signal, not through this call.
                QCoro::connect(m_state->settleCardNote(person, charged), this, [] {});
            });
            answers->addWidget(answer);
        }
        // The cast relies on splitBanner giving its frame a box layout. The answers become a third
        // column to the right of the icon and the text.
        static_cast<QBoxLayout*>(banner->layout())->addLayout(answers);
        into->addWidget(banner);
    }
    const auto& card = m_state->pendingCardText();
    // The general card text is a fallback for when there are no individual notes. Both use the
    // same object name, and showing them together would announce the same matter twice.
    if (m_state->cardNotes().isEmpty() && card && !card->isEmpty())
        into->addWidget(splitBanner(QStringLiteral("pendingCardBanner"), *card,
                                    QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"),
                                    ui::Icon::Warning, QColor(0xF5, 0x7C, 0x00)));
    const auto& notSaved = m_state->notSavedText();
    if (notSaved && !notSaved->isEmpty())
        into->addWidget(splitBanner(QStringLiteral("notSavedBanner"), *notSaved,
                                    QStringLiteral("#FFEBEE"), QStringLiteral("#EF9A9A"),
                                    ui::Icon::Warning, QColor(0xF5, 0x7C, 0x00)));
}

// Returns null when there is no error, as do the mismatch, balance and close-bar builders. Callers
// must test the result before adding it to a layout.
QWidget* SplitBillCheckoutBase::buildPaymentErrorBanner() {
    const auto& error = m_state->paymentError();
    if (!error)
        return nullptr;
    return splitBanner(QStringLiteral("errorBanner"), *error, QStringLiteral("#FFEBEE"),
                       QStringLiteral("#EF9A9A"), ui::Icon::Blocked, QColor(0xD3, 0x2F, 0x2F));
}

// Appears while the unpaid people's amounts do not match what is still due. With 40.00 assigned
// and 45.50 remaining it reads "Assigned 40.00 but 45.50 is still due", with the currency sign
// before each number.
QWidget* SplitBillCheckoutBase::buildAmountMismatchBanner() {
    if (!m_state->amountAssignmentMismatch())
        return nullptr;
    return splitBanner(QStringLiteral("mismatchBanner"),
                       QStringLiteral("Assigned ") + money(m_state->unpaidAssignedTotal()) +
                           QStringLiteral(" but ") + money(m_state->remaining()) +
                           QStringLiteral(" is still due. Adjust amounts so they add up before "
                                          "paying."),
                       QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"), ui::Icon::Warning,
                       QColor(0xF5, 0x7C, 0x00));
}

// Offers to collect what is still due when the state reports a balance. On the desktop the button
// joins the row beside the text; on a phone the row is too narrow, so the same widgets are stacked
// with the button at the bottom.
QWidget* SplitBillCheckoutBase::buildRemainingBalanceBanner(bool phone) {
    if (!m_state->hasBalanceDue())
        return nullptr;
    auto* box = splitBanner(QStringLiteral("balanceBanner"),
                            money(m_state->remaining()) +
                                QStringLiteral(" is still due (tax & fees). Collect the remaining "
                                               "balance to finish."),
                            QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"), ui::Icon::Info,
                            QColor(0x1E, 0x88, 0xE5));
    auto* pay = splitButton(QStringLiteral("Pay balance"), QStringLiteral("payBalanceButton"),
                            m_state->canPayBalance());
    connect(pay, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_state->collectRemainingBalance(), this, [] {}); });
    if (phone) {
        auto* row = static_cast<QHBoxLayout*>(box->layout());
        auto* column = new QVBoxLayout;
        // Empties the row so its widgets can be stacked. takeAt passes ownership of the layout
        // item to the caller, so the item is deleted here; the widget inside is not owned by the
        // item and lives on in the column.
        while (row->count() > 0) {
            QLayoutItem* item = row->takeAt(0);
            if (item->widget())
                column->addWidget(item->widget());
            delete item;
        }
        column->addWidget(pay);
        row->addLayout(column, 1);
    } else {
        box->layout()->addWidget(pay);
    }
    return box;
}

// Exists only once the bill is fully paid. Close stays disabled until canLeave allows it, and the
// second button joins it when canPlaceOrder says that placing by hand is possible.
QWidget* SplitBillCheckoutBase::buildCloseBar() {
    if (!m_state->isFullyPaid())
        return nullptr;
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* close = ui::CommonHelper::buttonPrimary(
        QStringLiteral("Close"), [this] { requestClose(); },
        {.bgColor = 0xFF475467, .fontsize = 16});
    close->setObjectName(QStringLiteral("closeButton"));
    close->setEnabled(m_state->canLeave());
    row->addWidget(close, 1);
    // Paid in full and not being placed (resumed, or the placement failed): placed by hand.
    if (m_state->canPlaceOrder()) {
        auto* place = ui::CommonHelper::buttonPrimary(
            QStringLiteral("Place order"),
            [this] {
                if (m_deps.feedback)
                    m_deps.feedback->playSound(feedback::Sound::Button);
                QCoro::connect(m_state->finalizeOrder(), this, [] {});
            },
            {.bgColor = constants::ConstantColors::successGreen, .fontsize = 16});
        place->setObjectName(QStringLiteral("placeOrderButton"));
        row->addWidget(place, 1);
    }
    return bar;
}

// A paid person gets a disabled green "Paid" label in button form, with its own style in place of
// the grey that splitButton gives to disabled buttons. The others get "Pay Now", enabled as canPay
// decides for that person.
QPushButton* SplitBillCheckoutBase::buildPayButton(const split::SplitBillPerson& person) {
    if (person.paid) {
        auto* paid = splitButton(QStringLiteral("Paid"), QStringLiteral("payButton_%1").arg(person.id),
                                 false, QString::fromLatin1(kSplitGreen));
        paid->setStyleSheet(QStringLiteral("QPushButton { background: #E8F5E9; color: %1; border: "
                                           "none; border-radius: 6px; padding: 6px 12px; "
                                           "font-weight: 600; }")
                                .arg(QLatin1String(kSplitGreen)));
        return paid;
    }
    auto* pay = splitButton(QStringLiteral("Pay Now"), QStringLiteral("payButton_%1").arg(person.id),
                            m_state->canPay(person));
    // The click handler keeps the id and not the person, because the reference points into the
    // state's list, which may have changed before the click. payPerson then looks at the current
    // data.
    const qint64 id = person.id;
    connect(pay, &QPushButton::clicked, this,
            [this, id] { QCoro::connect(m_state->payPerson(id), this, [] {}); });
    return pay;
}

// Lists each order line with its share of the bill rather than its menu price, followed by the
// total. When menu prices and bill differ, two extra rows explain the gap.
QWidget* SplitBillCheckoutBase::buildOrderItemRows() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("orderItemRows"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Adds one line with a wrapping text on the left and a right-aligned value. The lambda copies
    // the column pointer, so rows appear in the order of the calls.
    auto row = [column](const QString& left, const QString& right, bool bold) {
        auto* line = new QHBoxLayout;
        const QString style = bold ? QStringLiteral("font-weight: 700; font-size: 14px;")
                                   : QStringLiteral("font-size: 14px; color: #344054;");
        line->addWidget(splitText(left, style), 1);
        auto* value = splitText(right, style);
        value->setWordWrap(false);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        column->addLayout(line);
    };
    for (const split::SplitBillItem& line : m_state->splitItems())
        row(line.name + QStringLiteral(" \u00D7") + QString::number(line.qty),
            money(m_state->getItemBillShare(line)), false);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #EAECF0;"));
    column->addWidget(rule);
    if (m_state->hasMenuToBillAdjustment()) {
        // The adjustment is the bill minus the rounded food sum, worked out in cents, so the two
        // rows add up exactly to the total below. Food of 20.00 on a bill of 23.10 shows 3.10; a
        // discount larger than tax and fees makes the row negative.
        const double food = m_state->foodSubtotal();
        row(QStringLiteral("Food (menu)"), money(food), false);
        row(QStringLiteral("Discounts, tax & fees"),
            money(m_state->billTotal() - split::roundedCents(food)), false);
    }
    row(QStringLiteral("Total"), money(m_state->billTotal()), true);
    return box;
}

// One person's equal share with the pay button. A paid card turns grey. The phone variant puts
// name and amount on one line, while the desktop variant stacks them to fit a grid cell.
QWidget* SplitBillCheckoutBase::buildEqualCard(const split::SplitBillPerson& person, bool phone) {
    QFrame* box = splitCard(QStringLiteral("personCard_%1").arg(person.id), person.paid);
    const QString nameStyle = QStringLiteral("font-size: 16px; font-weight: 600; border: none;");
    const QString dueStyle = QStringLiteral("font-size: 16px; font-weight: 700; border: none;");
    auto* name = splitText(person.name, nameStyle);
    auto* due = splitText(money(m_state->getDueAmount(person)), dueStyle);
    due->setObjectName(QStringLiteral("personDue"));
    due->setWordWrap(false);
    if (phone) {
        auto* column = new QVBoxLayout(box);
        auto* top = new QHBoxLayout;
        top->addWidget(name, 1);
        top->addWidget(due);
        column->addLayout(top);
        column->addWidget(buildPayButton(person), 0, Qt::AlignRight);
    } else {
        auto* column = new QVBoxLayout(box);
        column->addWidget(name);
        column->addWidget(due);
        column->addWidget(buildPayButton(person));
    }
    return box;
}

// Shows an order line, how much of it is still free, and one assign button per person. The phone
// uses it as it stands, and buildDraggableItemRow puts a drag handle beside it for the desktop, so
// assigning by click works in both layouts.
QWidget* SplitBillCheckoutBase::buildItemCard(const split::SplitBillItem& line) {
    QFrame* box = splitCard(QStringLiteral("itemCard_%1").arg(line.itemNo));
    auto* column = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    top->addWidget(splitText(line.name + QStringLiteral(" \u00D7") + QString::number(line.qty),
                        QStringLiteral("font-size: 15px; font-weight: 600; border: none;")),
                   1);
    auto* share = splitText(money(m_state->getItemBillShare(line)),
                       QStringLiteral("font-size: 15px; border: none;"));
    share->setWordWrap(false);
    top->addWidget(share);
    column->addLayout(top);
    // Units nobody has taken yet. A quantity of 3 with 1 assigned shows "Remaining: 2". At zero
    // the text depends on the lock: red "Fully assigned" while the split can still change, green
    // "Assigned" once it is locked.
    const qint64 left = line.qty - line.assignedQty;
    QLabel* status = nullptr;
    if (left > 0)
        status = splitText(QStringLiteral("Remaining: ") + QString::number(left),
                      QStringLiteral("color: #667085; font-size: 13px; border: none;"));
    else if (!m_state->isLocked())
        status = splitText(QStringLiteral("Fully assigned"),
                      QStringLiteral("color: %1; font-size: 13px; border: none;").arg(QLatin1String(kSplitRed)));
    else
        status = splitText(QStringLiteral("Assigned"),
                      QStringLiteral("color: %1; font-size: 13px; border: none;").arg(QLatin1String(kSplitGreen)));
    status->setObjectName(QStringLiteral("itemStatus"));
    column->addWidget(status);
    if (!m_state->splitPersons().isEmpty()) {
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
        column->addWidget(splitText(QStringLiteral("Assign to:"),
                               QStringLiteral("font-size: 12px; color: #667085; border: none;")));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        for (const split::SplitBillPerson& person : m_state->splitPersons()) {
            // A click hands over one item number and one person to assignItem. The button is
            // active only if units are left, the person has not paid and the split may be edited;
            // all three are checked when the card is built, so they are as fresh as the last
            // rebuild.
            auto* assign = splitButton(person.name,
                                       QStringLiteral("assign_%1_%2").arg(line.itemNo).arg(person.id),
                                       left > 0 && !person.paid && m_state->canEditSplit());
            const qint64 itemNo = line.itemNo;
            const qint64 id = person.id;
            connect(assign, &QPushButton::clicked, this,
                    [this, itemNo, id] { m_state->assignItem(itemNo, id); });
            buttons->addWidget(assign);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    return box;
}

// Lists what one person has taken, with a remove button on each line until that person has paid.
// With dropTarget the frame is a SplitPersonDropCard, otherwise a plain card; the contents are the
// same.
QWidget* SplitBillCheckoutBase::buildPersonItemsCard(const split::SplitBillPerson& person,
                                                     bool dropTarget) {
    QFrame* box = nullptr;
    const QString name = QStringLiteral("personCard_%1").arg(person.id);
    if (dropTarget) {
        const qint64 id = person.id;
        // The callback holds a guarded pointer, so a drop delivered while the screen is going away
        // does nothing.
        QPointer<SplitBillCheckoutBase> self(this);
        box = new SplitPersonDropCard(
            name, [self, id](qint64 itemNo) {
                // A drop on a paid person's card does nothing: the engine refuses it.
                if (self)
                    self->m_state->assignItem(itemNo, id);
            },
            person.paid);
        // Overrides the card's own default of accepting drops. With drops off, a paid person's
        // card or a closed split shows no hover colour during a drag.
        static_cast<SplitPersonDropCard*>(box)->setAcceptDrops(!person.paid &&
                                                               m_state->canEditSplit());
    } else {
        box = splitCard(name, person.paid);
    }
    auto* column = new QVBoxLayout(box);
    column->addWidget(splitText(person.name,
                           QStringLiteral("font-size: 16px; font-weight: 600; border: none;")));
    for (auto it = person.items.cbegin(); it != person.items.cend(); ++it) {
        const split::SplitBillItem* line = nullptr;
        // The person's map holds only item numbers and quantities, so name and price are looked up
        // in the order lines. An entry without a matching line is left out of the list.
        for (const auto& l : m_state->splitItems())
            if (l.itemNo == it.key())
                line = &l;
        if (!line)
            continue;
        auto* row = new QHBoxLayout;
        row->addWidget(splitText(line->name + QStringLiteral(" \u00D7") + QString::number(it.value()),
                            QStringLiteral("font-size: 13px; border: none;")),
                       1);
        auto* value = splitText(money(m_state->getAssignedItemBillShare(*line, it.value())),
                           QStringLiteral("font-size: 13px; border: none;"));
        value->setWordWrap(false);
        row->addWidget(value);
        if (!person.paid) {
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("unassign_%1_%2").arg(line->itemNo).arg(person.id));
            ui::setIcon(remove, ui::Icon::Minus, QColor(0x34, 0x40, 0x54), 14);
            remove->setToolTip(QStringLiteral("Remove"));
            remove->setEnabled(m_state->canEditSplit());
            const qint64 itemNo = line->itemNo;
            const qint64 id = person.id;
            connect(remove, &QToolButton::clicked, this,
                    [this, itemNo, id] { m_state->unassignItem(itemNo, id); });
            row->addWidget(remove);
        }
        column->addLayout(row);
    }
    auto* amount = splitText(money(m_state->getPersonDisplayAmount(person)),
                        QStringLiteral("font-size: 16px; font-weight: 700; border: none;"));
    amount->setObjectName(QStringLiteral("personDue"));
    column->addWidget(amount);
    // An unpaid person without items has nothing to pay for, so the button is left out. A paid
    // person always gets the "Paid" mark, even with an empty list.
    if (person.paid || !person.items.isEmpty())
        column->addWidget(buildPayButton(person), 0, Qt::AlignRight);
    return box;
}

QWidget* SplitBillCheckoutBase::buildDraggableItemRow(const split::SplitBillItem& line) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* itemCard = buildItemCard(line);
    // The handle follows the same rule as the assign buttons: units must be left and the split
    // must be open to changes. Otherwise it is drawn pale with a forbidden cursor.
    auto* handle = new SplitItemHandle(this, line.itemNo, line.qty - line.assignedQty > 0 &&
                                                              m_state->canEditSplit(),
                                       itemCard);
    layout->addWidget(handle);
    layout->addWidget(itemCard, 1);
    return row;
}

// Runs a whole drag from pick-up to release and returns when it is over. A drop reaches the
// person's card while exec is still running, so the assignment is made before this method goes on.
void SplitBillCheckoutBase::startDrag(qint64 itemNo, QWidget* handle, QWidget* itemCard) {
    // Further mouse moves can arrive while a drag is being set up or running; this keeps a second
    // one from starting.
    if (m_draggingItemNo)
        return;
    const split::SplitBillItem* line = nullptr;
    for (const auto& l : m_state->splitItems())
        if (l.itemNo == itemNo)
            line = &l;
    // Checked again here because the handle's permission dates from the last rebuild, and the item
    // may have disappeared or been used up since.
    if (!line || line->qty - line->assignedQty <= 0)
        return;
    // Set before exec, because from here on queued rebuilds must leave the handle alone: it is the
    // drag's source and has to live until exec returns.
    m_draggingItemNo = itemNo;
    auto* mime = new QMimeData;
    mime->setData(kSplitItemMime, QByteArray::number(itemNo));
    auto* drag = new QDrag(handle);
    drag->setMimeData(mime);
    // The orange chip with the item's name under the pointer.
    QLabel chip(line->name);
    chip.setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; "
                                      "padding: 6px 12px; font-weight: 600;")
                           .arg(QLatin1String(kSplitOrange)));
    chip.adjustSize();
    // grab() draws the label into an image without showing it, so the chip can be a local variable
    // that ends with this method.
    drag->setPixmap(chip.grab());
    auto* handleDim = new QGraphicsOpacityEffect(handle);
    handleDim->setOpacity(0.3);
    // The dimming is not undone here. The rebuild requested at the end replaces both the handle
    // and the card with undimmed ones, after a drop as well as after a cancelled drag.
    handle->setGraphicsEffect(handleDim);
    if (itemCard) {
        auto* cardDim = new QGraphicsOpacityEffect(itemCard);
        cardDim->setOpacity(0.4);
        itemCard->setGraphicsEffect(cardDim);
    }
    // The nested event loop in exec can process anything, including the destruction of this
    // screen. After it returns, members may be touched only if the guard is still set.
    QPointer<SplitBillCheckoutBase> self(this);
    drag->exec(Qt::CopyAction);
    if (!self)
        return;
    m_draggingItemNo.reset();
    // Makes up for rebuilds skipped during the drag. The marker must be reset first, though the
    // queued pass runs later, so that it is not skipped as well.
    scheduleRebuild();
}

// Places one amount input per person and reuses those already there, so a half-typed number and
// the input's own state survive the rebuild. This must run before the old page is swapped out:
// adding an input to the new layout takes it away from the old page, which is deleted soon after.
void SplitBillCheckoutBase::buildAmountInputs(QBoxLayout* into) {
    QSet<qint64> shown;
    const split::Cents rest = m_state->remaining();
    for (const split::SplitBillPerson& person : m_state->splitPersons()) {
        // Creates an empty entry for a new person. The entry is also null when the input died with
        // its page, which happens after a redraw in another split mode; in both cases a new input
        // is made below.
        QPointer<SplitPersonAmountInput>& input = m_amountInputs[person.id];
        const qint64 id = person.id;
        if (!input) {
            QPointer<SplitBillCheckoutBase> self(this);
            input = new SplitPersonAmountInput(person, rest, [self, id](split::Cents amount) {
                if (self)
                    self->m_state->onPersonAmountChanged(id, amount);
            });
        }
        // Existing inputs get the current person and remaining amount along with a new pay button,
        // since that button's state is fixed when it is made.
        input->update(person, rest, buildPayButton(person));
        into->addWidget(input);
        // Changing a widget's parent hides it, so an input carried over from the previous page has
        // to be shown again.
        input->show();
        shown.insert(id);
    }
    // Drops inputs of people no longer in the split. The iterator comes from erase or is advanced,
    // never both, as erasing invalidates the current one.
    for (auto it = m_amountInputs.begin(); it != m_amountInputs.end();) {
        if (!shown.contains(it.key())) {
            if (*it)
                (*it)->deleteLater();
            it = m_amountInputs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- desktop

SplitBillCheckoutScreen::SplitBillCheckoutScreen(split::SplitBillLaunch launch,
                                                 SplitScreenDeps deps, QWidget* parent)
    : SplitBillCheckoutBase(std::move(launch), std::move(deps), parent) {
    setObjectName(QStringLiteral("splitBillCheckoutScreen"));
    setStyleSheet(QStringLiteral("#splitBillCheckoutScreen { background: #F9FAFB; }"));
    // A QWidget subclass does not paint a background from a style sheet without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);
    // The stack's order matters: the page is added first and the loader second, and rebuild
    // switches between them by the indexes 0 and 1.
    m_page = new QWidget;
    auto* row = new QHBoxLayout(m_page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sideBox = new QWidget;
    sideBox->setObjectName(QStringLiteral("splitSidePanel"));
    sideBox->setAttribute(Qt::WA_StyledBackground);
    sideBox->setStyleSheet(QStringLiteral("#splitSidePanel { background: white; border-right: 1px "
                                          "solid #EAECF0; }"));
    m_sideHolder = new QVBoxLayout(sideBox);
    m_sideHolder->setContentsMargins(12, 12, 12, 12);
    row->addWidget(sideBox);
    m_main = new QScrollArea;
    m_main->setWidgetResizable(true);
    m_main->setFrameShape(QFrame::NoFrame);
    row->addWidget(m_main, 1);
    m_stack->addWidget(m_page);
    QWidget* loader = ui::loading(this);
    loader->setObjectName(QStringLiteral("splitLoading"));
    // Sized by the window it was made in; the page follows the window it is in.
    loader->setMinimumSize(0, 0);
    m_stack->addWidget(loader);
    // The first drawing happens here, once the stack, the side holder and the scroll area exist.
    // Rebuild uses all of them without checks.
    rebuild();
}

// Keeps the side panel at 14 percent of the width but at least 170 pixels. A width of 1920 gives
// 268 after truncation; a width of 1000 would give 140 and is raised to 170.
void SplitBillCheckoutScreen::resizeEvent(QResizeEvent* event) {
    SplitBillCheckoutBase::resizeEvent(event);
    if (m_sideHolder && m_sideHolder->parentWidget())
        m_sideHolder->parentWidget()->setFixedWidth(std::max(170, int(width() * 0.14)));
}

// Rebuilt as a whole like the main area. The back button is disabled as long as the state says the
// screen cannot be left, so it needs a fresh panel to become usable again.
QWidget* SplitBillCheckoutScreen::buildSidePanel() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("backButton"));
    ui::setIcon(back, ui::Icon::ArrowBack, QColor(0x10, 0x18, 0x28), 24);
    back->setToolTip(QStringLiteral("Back"));
    back->setStyleSheet(QStringLiteral("border: none;"));
    back->setEnabled(m_state->canLeave());
    connect(back, &QToolButton::clicked, this, [this] { backTapped(); });
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(splitText(kTitle, QStringLiteral("font-size: 20px; font-weight: 700;")));
    auto* total = splitText(money(m_state->billTotal()),
                       QStringLiteral("font-size: 30px; font-weight: 800; color: %1;")
                           .arg(QLatin1String(kSplitOrange)));
    total->setObjectName(QStringLiteral("sideBillTotal"));
    column->addWidget(total);
    column->addWidget(splitText(QStringLiteral("Total to Pay: ") + money(m_state->billTotal()),
                           QStringLiteral("font-size: 13px; color: #667085;")));
    column->addWidget(buildResetOrLock(false), 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

// Assembles the right-hand page: controls and banners on top, then the order beside the chosen
// mode at a width ratio of one to two, then the balance and the close bar. A mode that matches
// none of the three leaves its area empty.
QWidget* SplitBillCheckoutScreen::buildMain() {
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(buildSummaryLine());
    column->addWidget(buildPeopleAndModeControls());
    buildSplitInfoBanners(column);
    if (QWidget* error = buildPaymentErrorBanner())
        column->addWidget(error);

    auto* split = new QHBoxLayout;
    split->setSpacing(16);
    QFrame* items = splitCard(QStringLiteral("orderItemsCard"));
    auto* itemsColumn = new QVBoxLayout(items);
    itemsColumn->addWidget(splitText(QStringLiteral("Order Items"),
                                QStringLiteral("font-size: 16px; font-weight: 700; border: none;")));
    itemsColumn->addWidget(buildOrderItemRows());
    itemsColumn->addStretch(1);
    split->addWidget(items, 1, Qt::AlignTop);

    auto* modeBox = new QWidget;
    auto* mode = new QVBoxLayout(modeBox);
    mode->setContentsMargins(0, 0, 0, 0);
    mode->setSpacing(10);
    const QString& current = m_state->splitMode();
    if (current == split::kModeEqual) {
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        int i = 0;
        for (const auto& person : m_state->splitPersons()) {
            // Fills the grid in rows of three. The fifth person has i = 4, which gives row 1,
            // column 1, the middle of the second row.
            grid->addWidget(buildEqualCard(person, false), i / 3, i % 3);
            ++i;
        }
        mode->addLayout(grid);
    } else if (current == split::kModeItems) {
        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        for (const auto& line : m_state->splitItems())
            left->addWidget(buildDraggableItemRow(line));
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        for (const auto& person : m_state->splitPersons())
            right->addWidget(buildPersonItemsCard(person, true));
        right->addStretch(1);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        mode->addLayout(columns);
    } else if (current == split::kModeAmount) {
        if (QWidget* mismatch = buildAmountMismatchBanner())
            mode->addWidget(mismatch);
        buildAmountInputs(mode);
    }
    mode->addStretch(1);
    split->addWidget(modeBox, 2);
    column->addLayout(split);
    if (QWidget* balance = buildRemainingBalanceBanner(false))
        column->addWidget(balance);
    if (QWidget* bar = buildCloseBar())
        column->addWidget(bar);
    column->addStretch(1);
    return main;
}

void SplitBillCheckoutScreen::rebuild() {
    // While the order is being finalized only the loader is shown and the old page stays as it is
    // behind it. The next rebuild after finalizing replaces the page before the user can act on
    // outdated buttons.
    if (m_state->isFinalizing()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
    swapInto(m_sideHolder, m_side, buildSidePanel());
    swapInto(m_main, buildMain());
}

// ---- phone size

SplitBillCheckoutScreenMobile::SplitBillCheckoutScreenMobile(split::SplitBillLaunch launch,
                                                             SplitScreenDeps deps, QWidget* parent)
    : SplitBillCheckoutBase(std::move(launch), std::move(deps), parent) {
    setObjectName(QStringLiteral("splitBillCheckoutScreenMobile"));
    setStyleSheet(QStringLiteral("#splitBillCheckoutScreenMobile { background: #F9FAFB; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Unlike the desktop panel, the app bar is created once and not rebuilt. Its back button
    // therefore relies on backTapped, where the state decides at the time of the tap.
    auto* bar = new ui::AppBar(kTitle, [this] { backTapped(); }, nullptr, {}, this);
    root->addWidget(bar);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack, 1);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);
    // The bar box sits below the scroll area, not inside it, so the balance and close buttons stay
    // in reach however long the page is.
    auto* barBox = new QWidget;
    m_barHolder = new QVBoxLayout(barBox);
    m_barHolder->setContentsMargins(12, 6, 12, 10);
    column->addWidget(barBox);
    m_stack->addWidget(page);
    QWidget* loader = ui::loading(this);
    loader->setObjectName(QStringLiteral("splitLoading"));
    // Sized by the window it was made in; the page follows the window it is in.
    loader->setMinimumSize(0, 0);
    m_stack->addWidget(loader);
    rebuild();
}

// A collapsible list of the order. The expanded flag is kept in the screen, because the header and
// the list are thrown away on each rebuild and could not remember it.
QWidget* SplitBillCheckoutScreenMobile::buildOrderItemsSection() {
    QFrame* box = splitCard(QStringLiteral("orderItemsSection"));
    auto* column = new QVBoxLayout(box);
    auto* header = new QPushButton;
    header->setObjectName(QStringLiteral("orderItemsHeader"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = splitText(QStringLiteral("Order Items"),
                       QStringLiteral("font-size: 15px; font-weight: 700; border: none;"));
    // The title, total and arrow lie on top of the button, so they let mouse events through.
    // Otherwise a tap on the text would not count as a click on the header.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* total = splitText(money(m_state->billTotal()), QStringLiteral("font-size: 15px; border: none;"));
    total->setWordWrap(false);
    total->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrow =
        ui::iconLabel(m_isOrderItemsExpanded ? ui::Icon::ChevronUp : ui::Icon::ChevronDown,
                      QColor(0x34, 0x40, 0x54), 16);
    arrow->setStyleSheet(QStringLiteral("border: none;"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(total);
    headerRow->addWidget(arrow);
    // A push button takes its size from its own text and icon, not from a layout placed inside it.
    // This one has neither, so the height is given here to keep the labels from being cut off.
    header->setMinimumHeight(32);
    connect(header, &QPushButton::clicked, this, [this] {
        m_isOrderItemsExpanded = !m_isOrderItemsExpanded;
        scheduleRebuild();
    });
    column->addWidget(header);
    if (m_isOrderItemsExpanded)
        column->addWidget(buildOrderItemRows());
    return box;
}

// Shows items and people under two tabs, as a phone has no room for both columns. Assigning goes
// through the buttons on the item cards, so people's cards are made without drop support.
QWidget* SplitBillCheckoutScreenMobile::buildItemsTabs() {
    QFrame* box = splitCard(QStringLiteral("itemsTabs"));
    auto* column = new QVBoxLayout(box);
    auto* tabs = new QTabBar;
    tabs->setObjectName(QStringLiteral("itemsTabBar"));
    tabs->addTab(QStringLiteral("Items"));
    tabs->addTab(QStringLiteral("People"));
    tabs->setExpanding(true);
    // Must come before the connect below. Restoring tab 1 emits currentChanged, and with the slot
    // attached that would schedule another rebuild, which would restore the tab again, without
    // end. Adding the first tab selects it too and would overwrite the remembered index with 0.
    tabs->setCurrentIndex(m_itemsTab);
    connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_itemsTab = index;
        scheduleRebuild();
    });
    column->addWidget(tabs);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The list scrolls on its own inside a page that scrolls as well. A fixed height bounds it, so
    // the page below stays reachable with a long order.
    area->setFixedHeight(380);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    if (m_itemsTab == 0)
        for (const auto& line : m_state->splitItems())
            listColumn->addWidget(buildItemCard(line));
    else
        for (const auto& person : m_state->splitPersons())
            listColumn->addWidget(buildPersonItemsCard(person, false));
    listColumn->addStretch(1);
    area->setWidget(list);
    column->addWidget(area);
    return box;
}

// Builds the page and the bottom bar in full before swapping each in. Amount inputs move to the
// new body while the old one is still alive, which is what keeps them from being deleted along
// with it.
void SplitBillCheckoutScreenMobile::rebuild() {
    if (m_state->isFinalizing()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    QFrame* summary = splitCard(QStringLiteral("summaryCard"));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->addWidget(buildSummaryLine());
    summaryColumn->addWidget(buildResetOrLock(true));
    column->addWidget(summary);
    column->addWidget(buildPeopleAndModeControls());
    buildSplitInfoBanners(column);
    if (QWidget* error = buildPaymentErrorBanner())
        column->addWidget(error);
    column->addWidget(buildOrderItemsSection());
    const QString& mode = m_state->splitMode();
    if (mode == split::kModeEqual) {
        for (const auto& person : m_state->splitPersons())
            column->addWidget(buildEqualCard(person, true));
    } else if (mode == split::kModeAmount) {
        if (QWidget* mismatch = buildAmountMismatchBanner())
            column->addWidget(mismatch);
        buildAmountInputs(column);
    } else if (mode == split::kModeItems) {
        column->addWidget(buildItemsTabs());
    }
    column->addStretch(1);
    swapInto(m_scroll, body);

    auto* bar = new QWidget;
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    if (QWidget* balance = buildRemainingBalanceBanner(true))
        barColumn->addWidget(balance);
    if (QWidget* close = buildCloseBar())
        barColumn->addWidget(close);
    // Swapped in even when neither the balance nor the close bar applies. The empty widget
    // replaces the previous bar, so old buttons do not linger.
    swapInto(m_barHolder, m_bar, bar);
}

} // namespace view

#include "moc_split_bill_screen.cpp"
