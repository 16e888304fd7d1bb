#include "demo_checkout.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace demobackend {

namespace {

struct Method {
    const char* code;
    const char* name;
    int offline;
    QRgb colour;
    const char* initials;
};

constexpr Method kMethods[] = {
    {"cash", "Cash", 1, 0xFF2E7D32, "$"},
    {"eftpos", "EFTPOS terminal", 0, 0xFF1565C0, "EF"},
    {"windcave", "Card (online)", 0, 0xFF6A1B9A, "CC"},
    {"cod", "Cash on delivery", 1, 0xFF8D6E63, "CD"},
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
        if (name != QLatin1String(m.code) + QStringLiteral(".png"))
            continue;
        QImage image(96, 96, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m.colour));
        painter.drawRoundedRect(QRectF(0, 0, 96, 96), 20, 20);
        QFont font;
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 96, 96), Qt::AlignCenter, QString::fromLatin1(m.initials));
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
