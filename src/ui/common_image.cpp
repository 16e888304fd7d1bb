/*
 * Loads a picture from a web address and paints it cropped to the widget, with rounded corners.
 * The constructor starts the request on a shared client with a disk cache; finish() then moves
 * m_state to loaded or broken and asks for a repaint, and paintEvent() chooses what to draw from
 * that state. An SSL configuration is read when a request is made, so it must be set before the
 * first picture that needs it is created.
 */
#include "ui/common_image.h"

#include "constants/constant_colors.h"
#include "ui/loading_view.h"
#include "ui/styles.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace ui {

namespace {

// One client for every picture, with its cache on disk, so that a photo already seen is shown
// again without the network.
QNetworkAccessManager& imageClient() {
    // Made at the first picture and never deleted, so it does not depend on the order of
    // destruction at exit. The cache folder is fixed at that moment, so the application's name
    // must be set earlier.
    static QNetworkAccessManager* client = [] {
        auto* manager = new QNetworkAccessManager();
        auto* cache = new QNetworkDiskCache(manager);
        const QString dir =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
        QDir().mkpath(dir);
        cache->setCacheDirectory(dir);
        cache->setMaximumCacheSize(100LL * 1024 * 1024);
        manager->setCache(cache);
        return manager;
    }();
    return *client;
}

std::optional<QSslConfiguration>& pictureSsl() {
    static std::optional<QSslConfiguration> ssl;
    return ssl;
}

} // namespace

void CommonImage::setSslConfiguration(const QSslConfiguration& ssl) {
    pictureSsl() = ssl;
}

void CommonImage::applySslConfiguration(QNetworkRequest& request) {
    // Until a configuration is set, requests keep Qt's default one.
    if (pictureSsl())
        request.setSslConfiguration(*pictureSsl());
}

CommonImage::CommonImage(const QString& url, int radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius) {
    const QUrl address(url.trimmed());
    const bool usable =
        !url.trimmed().isEmpty() && address.isValid() &&
        (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"));
    // A blank address or a scheme other than http and https goes straight to the broken symbol: no
    // spinner is made and no request is sent.
    if (!usable) {
        m_state = State::broken;
        return;
    }
    m_spinner = new SmallSpinner(color(constants::kPlaceholderIconGrey), 16, this);
    QNetworkRequest request(address);
    // A cached copy is used even when it is out of date, so a picture replaced under the same
    // address may go on showing the old one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // In milliseconds. A transfer that times out still ends in finished, with an error, and so
    // shows as broken.
    request.setTransferTimeout(30000);
    applySslConfiguration(request);
    QNetworkReply* reply = imageClient().get(request);
    // The widget may be deleted while the reply is on its way. The reply is the connection's
    // context, so the lambda still runs and frees it, and the guarded pointer is then null.
    QPointer<CommonImage> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (self)
            self->finish(reply);
    });
}

void CommonImage::setTopCornersOnly(bool topOnly) {
    m_topOnly = topOnly;
    update();
}

void CommonImage::finish(QNetworkReply* reply) {
    QPixmap pixmap;
    // Data that arrives without an error but is not a readable picture counts as broken too.
    if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll())) {
        m_pixmap = pixmap;
        m_state = State::loaded;
    } else {
        m_state = State::broken;
    }
    if (m_spinner)
        m_spinner->hide();
    update();
}

void CommonImage::placeSpinner() {
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void CommonImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

void CommonImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QRectF box = rect();
    if (m_topOnly) {
        // The rounded box reaches m_radius below the widget and is then cut back to it. At height
        // 100 and radius 8 the lower curves lie between 100 and 108, outside the widget, so the
        // bottom corners stay square.
        clip.addRoundedRect(box.adjusted(0, 0, 0, m_radius), m_radius, m_radius);
        QPainterPath inside;
        inside.addRect(box);
        clip = clip.intersected(inside);
    } else {
        clip.addRoundedRect(box, m_radius, m_radius);
    }
    p.setClipPath(clip);
    if (m_state == State::loaded && !m_pixmap.isNull()) {
        // The picture fills the widget and the excess is cut evenly: one of 400 by 200 in a 100 by
        // 100 widget becomes 200 by 100 and is drawn from x = -50.
        const QPixmap scaled =
            m_pixmap.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        return;
    }
    p.fillRect(rect(), color(constants::kPlaceholderGrey));
    if (m_state != State::broken)
        return;
    // The broken-image symbol: a picture frame with a hill and a sun, torn across.
    const int side = qMin(40, qMin(width(), height()) / 2);
    // The symbol takes half the shorter side, at most 40, so a 60 by 100 widget gets 30; below 8
    // only the grey ground is shown.
    if (side < 8)
        return;
    const QRectF frame((width() - side) / 2.0, (height() - side) / 2.0, side, side * 0.8);
    p.setPen(QPen(color(constants::kPlaceholderIconGrey), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 3, 3);
    p.drawEllipse(QPointF(frame.left() + side * 0.3, frame.top() + side * 0.25), side * 0.08,
                  side * 0.08);
    QPainterPath hill;
    hill.moveTo(frame.left() + 2, frame.bottom() - 3);
    hill.lineTo(frame.left() + side * 0.4, frame.top() + side * 0.45);
    hill.lineTo(frame.left() + side * 0.6, frame.top() + side * 0.6);
    hill.lineTo(frame.right() - 2, frame.top() + side * 0.35);
    p.drawPath(hill);
    // The tear is a thick line in the ground's colour, so it must be drawn last to cut through the
    // frame and the hill.
    p.setPen(QPen(color(constants::kPlaceholderGrey), 4));
    p.drawLine(QPointF(frame.left() + side * 0.55, frame.top() - 2),
               QPointF(frame.left() + side * 0.45, frame.bottom() + 2));
}

CommonImage* commonImage(const QString& url, int width, int height, int radius) {
    auto* image = new CommonImage(url, radius);
    // A width of 0 or less leaves the width to the layout; the height is fixed either way.
    if (width > 0)
        image->setFixedWidth(width);
    image->setFixedHeight(height);
    return image;
}

} // namespace ui

#include "moc_common_image.cpp"
