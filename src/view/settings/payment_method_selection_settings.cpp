/*
 * Shows the payment methods as a list of radio rows with logos and passes the cashier's choice to
 * the order state. The order state owns the default; the page keeps a copy of the option list so
 * that a row number and an option stay matched between two redraws. A tap runs through choose() to
 * the order state, and both its changed signal and the end of choose() lead to rebuild(), which
 * throws the rows away and makes new ones. Each new row gets a fresh logo widget, which loads its
 * image through one network manager shared by the page.
 */
#include "view/settings/payment_method_selection_settings.h"

#include "constants/constant_colors.h"
#include "providers/order/order_provider.h"
#include "ui/common_helper.h"
#include "ui/loading_view.h"
#include "ui/styles.h"
#include "utils/user_feedback.h"

#include "ui/common_image.h"
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace view {

using constants::ConstantColors;

namespace {

// PaymentLogo::sizeHint() and the coordinates of the placeholder card are written for this size
// too, so they have to change together.
constexpr int kLogoSize = 30;
constexpr int kNameFontSize = 17;

// Taps on a row's title make the same choice as its radio button.
class TitleTapFilter : public QObject {
public:
    TitleTapFilter(std::function<void()> onTap, QObject* parent)
        : QObject(parent)
        , m_onTap(std::move(onTap)) {}

protected:
    // Acts on the release of the left button and consumes it. Taps on the logo arrive here as
    // well, because a plain QWidget passes mouse events it does not handle on to its parent, the
    // title.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The tap ends in rebuild(), which discards the title that owns this filter. That
            // works only because the row is removed with deleteLater(): a direct delete would
            // destroy m_onTap while it runs.
            m_onTap();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onTap;
};

QNetworkAccessManager* makeImageNetwork(QObject* parent) {
    auto* network = new QNetworkAccessManager(parent);
    const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a writable cache folder the manager still works, it just fetches each logo from the
    // network.
    if (!cacheDir.isEmpty()) {
        auto* cache = new QNetworkDiskCache(network);
        cache->setCacheDirectory(cacheDir + QStringLiteral("/payment_logos"));
        network->setCache(cache);
    }
    return network;
}

} // namespace

PaymentLogo::PaymentLogo(const QString& address, QNetworkAccessManager* network, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kLogoSize, kLogoSize);
    m_spinner = new ui::SmallSpinner(ui::color(ConstantColors::primaryOrange),
                                     constants::kSmallSpinnerSize, this);
    // The spinner is placed by hand, as the logo has no layout: half of the space left over goes
    // on each side.
    m_spinner->move((kLogoSize - constants::kSmallSpinnerSize) / 2,
                    (kLogoSize - constants::kSmallSpinnerSize) / 2);
    // Strict parsing refuses an address with illegal characters instead of repairing it. Blanks
    // around the address are trimmed first, so they do not count against it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const bool usable =
        network && url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    // A missing network manager ends here too, so the logo can be built without one.
    if (!usable) {
        setState(State::Placeholder);
        return;
    }
    setState(State::Loading);
    QNetworkRequest request(url);
    // A cached copy is taken even when it is out of date; the network is asked only when there is
    // none.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    ui::CommonImage::applySslConfiguration(request);
    QNetworkReply* reply = network->get(request);
    // With the logo as the context object the handler no longer runs once the logo is destroyed,
    // so it may use the members freely.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QPixmap image;
        if (reply->error() == QNetworkReply::NoError && image.loadFromData(reply->readAll())) {
            // Scaled to twice the shown size and marked with ratio 2 for dense screens. A 200 by
            // 100 image becomes 60 by 30 pixels and is drawn 30 by 15.
            m_image = image.scaled(kLogoSize * 2, kLogoSize * 2, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
            m_image.setDevicePixelRatio(2);
            setState(State::Loaded);
        } else {
            setState(State::Placeholder);
        }
    });
    // The reply goes with the logo when the page closes first.
    connect(this, &QObject::destroyed, reply, &QNetworkReply::abort);
}

// State changes go through here so that the spinner and the painting cannot disagree.
void PaymentLogo::setState(State state) {
    m_state = state;
    m_spinner->setVisible(state == State::Loading);
    update();
}

void PaymentLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_state == State::Loaded) {
        // The size in logical units, ratio taken into account: an image shown 30 by 15 is drawn
        // 7.5 below the top edge.
        const QSizeF size = m_image.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                     m_image);
        return;
    }
    // While loading, the spinner is the only thing to see.
    if (m_state != State::Placeholder)
        return;
    // A grey card: the payment icon of a method without a usable logo.
    const QColor grey = ui::color(constants::kToolkitGrey);
    p.setPen(QPen(grey, 2));
    p.setBrush(Qt::NoBrush);
    // Centred in the 30 by 30 square: 3 + 24 + 3 across and 7 + 16 + 7 down.
    const QRectF card(3, 7, 24, 16);
    p.drawRoundedRect(card, 3, 3);
    p.fillRect(QRectF(3, 11, 24, 3), grey);
    p.fillRect(QRectF(7, 17.5, 7, 2), grey);
}

PaymentMethodSelectionSettings::PaymentMethodSelectionSettings(OrderProvider* order,
                                                               feedback::UserFeedback* feedback,
                                                               QWidget* statusChip,
                                                               std::function<void()> onClose,
                                                               QWidget* parent)
    : QWidget(parent)
    , m_order(order)
    , m_feedback(feedback)
    , m_onClose(std::move(onClose)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(constants::kWhite));
    setPalette(palette);
    // Has to exist before rebuild() at the end of the constructor: a logo given no manager shows
    // the placeholder for good.
    m_network = makeImageNetwork(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = ui::CommonHelper::appbarCommon(
        QStringLiteral("Default Payment Method"),
        [this] {
            if (m_feedback)
                m_feedback->playSound(feedback::Sound::Button);
            qDebug().noquote() << QStringLiteral("back button pressed");
            if (m_onClose)
                m_onClose();
        },
        statusChip);
    column->addWidget(m_appBar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 8, 16, 8);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    // The order state announces every change with changed(); each one redraws the rows.
    if (m_order)
        connect(m_order, &OrderProvider::changed, this,
                &PaymentMethodSelectionSettings::onOrderChanged);
    rebuild();
}

// The widgets handed out by this and the next three methods belong to the current rows and go at
// the next rebuild, so callers should not keep them.
QRadioButton* PaymentMethodSelectionSettings::radioAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].radio : nullptr;
}

QLabel* PaymentMethodSelectionSettings::nameAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].name : nullptr;
}

QWidget* PaymentMethodSelectionSettings::titleAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].title : nullptr;
}

PaymentLogo* PaymentMethodSelectionSettings::logoAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].logo : nullptr;
}

quint32 PaymentMethodSelectionSettings::nameColour(int row, int defaultIndex) {
    return row == defaultIndex ? ConstantColors::primaryOrange : ConstantColors::paragraphGrey;
}

void PaymentMethodSelectionSettings::choose(int row, bool fromTitle) {
    if (!m_order || row < 0 || row >= m_options.size())
        return;
    // Only a tap on the title makes the button sound here.
    if (fromTitle && m_feedback)
        m_feedback->playSound(feedback::Sound::Button);
    try {
        m_order->selectDefaultPaymentOption(row, m_options[row]);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("default payment method not stored: ") +
                                  QString::fromUtf8(e.what());
        if (m_feedback) {
            m_feedback->playSound(feedback::Sound::Failure);
            m_feedback->showMsg(QStringLiteral("The default payment method could not be saved. "
                                               "Please try again."),
                                feedback::kDefaultRed);
        }
    }
    // Needed after a failure as well: the clicked radio button has already changed its own mark,
    // and the redraw puts it back to the default the order state reports.
    rebuild();
}

void PaymentMethodSelectionSettings::onOrderChanged() {
    rebuild();
}

void PaymentMethodSelectionSettings::rebuild() {
    // The radio's parent is the row widget, so removing it takes the whole row. It is hidden at
    // once but deleted later, since this may run inside the clicked signal of one of its own
    // children.
    for (const Row& row : std::as_const(m_rows)) {
        row.radio->parentWidget()->hide();
        row.radio->parentWidget()->deleteLater();
    }
    m_rows.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;

    // Copied together with the redraw: the index captured by each row below refers to this list,
    // and choose() checks its range against it.
    m_options = m_order ? m_order->paymentOptionsList() : QList<model::PaymentOptionModel>();
    const QString defaultCode = m_order ? m_order->defaultSelectedPaymentOptionCode() : QString();
    const int defaultIndex =
        m_order ? m_order->defaultSelectedPaymentOptionIndex() : OrderProvider::kNoIndex;

    for (int i = 0; i < m_options.size(); ++i) {
        const model::PaymentOptionModel& option = m_options[i];
        auto* rowWidget = new QWidget(m_list);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 12, 0, 12);
        rowLayout->setSpacing(12);

        Row row;
        row.radio = new QRadioButton;
        // Each radio button sits alone in its row widget, so Qt's exclusivity among siblings could
        // not group them anyway. The mark comes from comparing codes on the next line.
        row.radio->setAutoExclusive(false);
        row.radio->setChecked(option.paymentCode.value_or(QString()) == defaultCode);
        row.radio->setCursor(Qt::PointingHandCursor);
        // clicked fires for the user's action and not for setChecked(), so drawing the rows does
        // not choose anything.
        connect(row.radio, &QRadioButton::clicked, this, [this, i] { choose(i, false); });

        row.title = new QWidget;
        row.title->setCursor(Qt::PointingHandCursor);
        auto* titleLayout = new QHBoxLayout(row.title);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(12);
        // Every redraw asks for the image again; the disk cache keeps this cheap for replies that
        // may be cached.
        row.logo = new PaymentLogo(option.paymentLogo.value_or(QString()), m_network);
        row.name = new ui::LinesLabel(option.paymentName.value_or(QString()), 2);
        row.name->setFont(ui::pixelFont(kNameFontSize, ui::kSemiBold));
        QPalette palette = row.name->palette();
        palette.setColor(QPalette::WindowText, ui::color(nameColour(i, defaultIndex)));
        row.name->setPalette(palette);
        titleLayout->addWidget(row.logo);
        titleLayout->addWidget(row.name, 1);
        // The filter is a child of the title and is deleted with it.
        row.title->installEventFilter(
            new TitleTapFilter([this, i] { choose(i, true); }, row.title));

        rowLayout->addWidget(row.radio);
        rowLayout->addWidget(row.title, 1);
        m_listLayout->addWidget(rowWidget);
        // Dividers stand between rows, not after the last: three methods get two.
        if (i + 1 < m_options.size())
            m_listLayout->addWidget(ui::dividerCommon());
        m_rows.append(row);
    }
    m_listLayout->addStretch(1);
}

} // namespace view

#include "moc_payment_method_selection_settings.cpp"
