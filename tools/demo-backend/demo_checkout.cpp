/*
 * Serves the demo back end's payment methods: a JSON list of them and a drawn PNG badge for each.
 * Both functions read the one table kMethods, where a method's code is its payment_code and also
 * the name of its logo file. The addresses handed out in the list therefore lead to names that
 * demoPaymentLogo knows, and a new row gains its entry and its logo together.
 */
#include "demo_checkout.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace demobackend {

namespace {

struct Method {
    // Goes into the logo's address unescaped, so it must stay plain text fit for a URL.
    const char* code;
    const char* name;
    int offline;
    QRgb colour;
    int shape; // 0 coin, 1 card, 2 parcel
};

constexpr Method kMethods[] = {
    {"cash", "Cash", 1, 0xFF2E7D32, 0},
    {"eftpos", "EFTPOS terminal", 0, 0xFF1565C0, 1},
    {"windcave", "Card (online)", 0, 0xFF6A1B9A, 1},
    {"cod", "Cash on delivery", 1, 0xFF8D6E63, 2},
};

} // namespace

nlohmann::ordered_json demoPaymentMethods(const QString& logoHost) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Method& m : kMethods)
        list.push_back({{"payment_code", m.code},
                        {"payment_name", m.name},
                        {"payment_logo", (logoHost + QStringLiteral("/demo-logos/") +
                                          QLatin1String(m.code) + QStringLiteral(".png"))
                                             .toStdString()},
                        {"is_enabled_offline", m.offline}});
    return list;
}

std::optional<QByteArray> demoPaymentLogo(const QString& name) {
    for (const Method& m : kMethods) {
        // The comparison is exact, case included: "cash.png" is drawn, "Cash.png" and "cash" are
        // not.
        if (name != QLatin1String(m.code) + QStringLiteral(".png"))
            continue;
        QImage image(96, 96, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, and the corners outside the rounded badge are
        // not painted later, so they are cleared here.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m.colour));
        painter.drawRoundedRect(QRectF(0, 0, 96, 96), 20, 20);
        // Shapes only: the stand-alone back end has no font database.
        painter.setBrush(Qt::white);
        switch (m.shape) {
        case 0: // a coin
            painter.drawEllipse(QPointF(48, 48), 26, 26);
            painter.setBrush(QColor::fromRgba(m.colour));
            // The badge colour over the white disc leaves a ring 12 pixels wide.
            painter.drawEllipse(QPointF(48, 48), 14, 14);
            break;
        case 1: // a card with its stripe
            painter.drawRoundedRect(QRectF(18, 28, 60, 40), 6, 6);
            painter.setBrush(QColor::fromRgba(m.colour));
            painter.drawRect(QRectF(18, 38, 60, 8));
            break;
        default: // a parcel
            painter.drawRect(QRectF(24, 30, 48, 38));
            painter.setBrush(QColor::fromRgba(m.colour));
            painter.drawRect(QRectF(45, 30, 6, 38));
            break;
        }
        // Finishes the drawing before the image is read for saving.
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    return std::nullopt;
}

} // namespace demobackend
