/*
 * Lets the user pick the current order's category, as radio pills or, in a phone-size window, as a
 * combo box. The outer widget listens to the order and settings providers and builds its content
 * from their state, so the pills and the combo box are snapshots that do not update themselves. A
 * tap is judged by the rules in the home namespace, then leads to a sound, a refusal message or a
 * category change. The change goes to the order provider, whose changed signal triggers the next
 * build. Both providers must be set, while feedback may be null.
 */
#include "view/home/order_category_widget.h"

#include "constants/constant_colors.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/home/home_rules.h"
#include "providers/order/order_provider.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/home/home_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace view {

namespace {

// The radio mark: a ring, filled in the middle when its option is the current one.
class RadioMark : public QWidget {
public:
    RadioMark(bool on, QColor color, QWidget* parent)
        : QWidget(parent)
        , m_on(on)
        , m_color(color) {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 2));
        // The 2 px pen is centred on the edge of the 2 to 18 rectangle, so the ring covers 1 to 3
        // at the left and stays inside the 20 px square. The dot starts at 6, which leaves a 3 px
        // gap.
        painter.drawEllipse(QRectF(2, 2, 16, 16));
        if (m_on) {
            painter.setBrush(m_color);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(6, 6, 8, 8));
        }
    }

private:
    bool m_on;
    QColor m_color;
};

// Shared by the pills and the drop-down, so both forms change the order in the same way.
void changeCategory(const HomeDeps& deps, OrderCategory category) {
    deps.order->handleOnCategoryChange(category);
}

} // namespace

RadioOption::RadioOption(bool enabled, OrderCategory category, OrderCategory current,
                         const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_enabled(enabled)
    , m_category(category)
    , m_current(current)
    , m_deps(deps) {
    const bool on = isCurrent();
    setObjectName(QStringLiteral("radioOption"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // #radioOption selector below keeps the border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    const QString orange = homestyle::css(constants::ConstantColors::primaryOrange);
    setStyleSheet(QStringLiteral("#radioOption { background: %1; border: 2px solid #E0E0E0; "
                                 "border-radius: 10px; }")
                      .arg(on ? orange : QStringLiteral("white")));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 14, 6);
    row->setSpacing(6);
    m_mark = new RadioMark(
        on, on ? QColor(Qt::white) : QColor::fromRgba(constants::ConstantColors::primaryOrange),
        this);
    // The mark is a child widget, so a filter on it is what tells a tap on the mark from one on
    // the rest of the pill.
    m_mark->installEventFilter(this);
    row->addWidget(m_mark);
    m_label = new QLabel(displayName(category), this);
    m_label->setStyleSheet(QStringLiteral("font-size: 16px; color: %1; background: transparent;")
                               .arg(on ? QStringLiteral("white") : QStringLiteral("black")));
    row->addWidget(m_label);
}

bool RadioOption::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mark && event->type() == QEvent::MouseButtonRelease) {
        tap(true);
        // Consuming the release keeps it from travelling up to mouseReleaseEvent, which would run
        // a second tap for the same click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RadioOption::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Qt delivers the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the pill before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        tap(false);
}

// Asks the rules what this tap means and carries out the flags they return. The category change
// comes last because it can make the parent rebuild and replace this very pill.
void RadioOption::tap(bool onMark) {
    const home::SelectorTap what = home::radioOptionTap(
        m_enabled, m_category, m_current, onMark ? home::RadioPart::Mark : home::RadioPart::Pill);
    if (what.sound && m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    if (what.refusal && m_deps.feedback)
        m_deps.feedback->showMsg(home::kCategoryLocked);
    if (what.change)
        changeCategory(m_deps, m_category);
}

OrderCategoryDropdown::OrderCategoryDropdown(OrderCategory current,
                                             std::function<void(OrderCategory)> onChange,
                                             bool isEditable, QString refusal, bool compact,
                                             const HomeDeps& deps, QWidget* parent)
    : QComboBox(parent)
    , m_editable(isEditable)
    , m_refusal(std::move(refusal))
    , m_deps(deps) {
    const QList<OrderCategory> choices = home::orderCategoryChoices();
    for (OrderCategory choice : choices)
        addItem(displayName(choice), static_cast<int>(choice));
    // A category missing from the choices gives index -1, which leaves the combo box with no
    // selection. Nothing is connected yet, so this initial choice causes no sound or callback.
    setCurrentIndex(static_cast<int>(choices.indexOf(current)));
    setFixedHeight(40);
    // The side padding is 6 px when compact, otherwise 12 px. A locked box also loses its arrow,
    // as its list will not open.
    setStyleSheet(QStringLiteral("QComboBox { background: #EEEEEE; border: none; border-radius: "
                                 "6px; font-size: 16px; padding: 0 %1px; }%2")
                      .arg(compact ? 6 : 12)
                      .arg(isEditable ? QString()
                                      : QStringLiteral(" QComboBox::drop-down { width: 0px; "
                                                       "border: none; } QComboBox::down-arrow "
                                                       "{ image: none; width: 0px; }")));
    // The activated signal reports a user's pick, even of the entry already selected, and not a
    // setCurrentIndex call. The list of choices is captured by value because the constructor's
    // local is gone by then.
    connect(this, &QComboBox::activated, this, [this, choices, onChange](int index) {
        if (index < 0 || index >= choices.size())
            return;
        if (m_deps.feedback)
            m_deps.feedback->playSound(feedback::Sound::Button);
        if (onChange)
            onChange(choices[index]);
    });
}

// QComboBox calls this to open its list, so returning before the base call keeps the list closed
// when the rules refuse.
void OrderCategoryDropdown::showPopup() {
    const home::SelectorTap what = home::dropdownTap(m_editable);
    if (what.refusal) {
        if (m_deps.feedback)
            m_deps.feedback->showMsg(m_refusal);
        return;
    }
    m_opened = true;
    QComboBox::showPopup();
}

OrderCategoryWidget::OrderCategoryWidget(bool compact, const HomeDeps& deps, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_deps(deps) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Either provider can alter what is shown, so both lead to the same rebuild, which does
    // nothing when its inputs are unchanged.
    connect(m_deps.order, &OrderProvider::changed, this, &OrderCategoryWidget::rebuild);
    connect(m_deps.appSettings, &AppSettingsProvider::changed, this, &OrderCategoryWidget::rebuild);
    rebuild();
}

// Searches the newest content alone, so pills of a replaced build that still await deletion are
// not returned. The list is empty in the phone form or when the selector is hidden.
QList<RadioOption*> OrderCategoryWidget::options() const {
    return m_content ? m_content->findChildren<RadioOption*>() : QList<RadioOption*>{};
}

OrderCategoryDropdown* OrderCategoryWidget::dropdown() const {
    return m_content ? m_content->findChild<OrderCategoryDropdown*>() : nullptr;
}

void OrderCategoryWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The choice between pills and drop-down depends on the window size, so a resize may call for
    // the other form.
    rebuild();
}

void OrderCategoryWidget::rebuild() {
    const AppSettingsProvider& settings = *m_deps.appSettings;
    const OrderProvider& order = *m_deps.order;
    const bool shown = home::selectorVisible(settings.isLoaded(), settings.userDetails().type);
    const bool enabled =
        home::selectorEnabled(order.editPhoneOrderSwitch(), order.onlineCartItems().isEmpty());
    const bool phone = ui::Responsive::isMobile(this);
    const OrderCategory current = order.orderCategory();
    // The three flags take one digit each, so different inputs cannot give the same key: shown,
    // enabled, not phone and an enum value of 2 give "1102".
    const QString key = QStringLiteral("%1%2%3%4")
                            .arg(shown)
                            .arg(enabled)
                            .arg(phone)
                            .arg(static_cast<int>(current));
    if (key == m_builtKey)
        return;
    m_builtKey = key;
    m_shown = shown;
    // The rebuild can start inside a tap handler of a widget in this content, so deletion must
    // wait for the event loop.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The empty content widget stays in place, so options() and dropdown() find nothing in it.
    if (!shown)
        return;
    if (phone) {
        HomeDeps deps = m_deps;
        auto* dropdown = new OrderCategoryDropdown(
            current, [deps](OrderCategory chosen) { changeCategory(deps, chosen); }, enabled,
            home::kCategoryLocked, m_compact, m_deps, m_content);
        row->addWidget(dropdown);
        // The stretch takes the spare width and leaves the drop-down at its natural size. In the
        // compact form the drop-down fills the row instead.
        if (!m_compact)
            row->addStretch(1);
        return;
    }
    row->addStretch(1);
    for (OrderCategory option : home::orderCategoryChoices())
        row->addWidget(new RadioOption(enabled, option, current, m_deps, m_content));
    row->addStretch(1);
}

} // namespace view

#include "moc_order_category_widget.cpp"
