/*
 * Turns the Icon enumeration into tinted pixmaps and puts them on widgets. A table maps an icon to
 * its SVG resource, iconPixmap() renders and colours the drawing at the screen's pixel ratio, and
 * the button and label helpers build on that. Finished pixmaps stay in a cache for the life of the
 * process, so repeated requests cost one lookup. QPixmap and the unlocked cache tie this code to
 * the GUI thread.
 */
#include "ui/icons.h"

#include "ui/assets.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPair>
#include <QSvgRenderer>

#include <cmath>

namespace ui {

namespace {

// The file is a bare name; iconResource() adds the folder and the extension.
struct IconEntry {
    Icon icon;
    const char* file;
};

// One line per icon; the file is assets/icons/<file>.svg.
constexpr IconEntry kIconFiles[] = {
    {Icon::AddBox, "add_box"},
    {Icon::ArrowBack, "arrow_back"},
    {Icon::ArrowForward, "arrow_forward"},
    {Icon::Blocked, "blocked"},
    {Icon::Bolt, "bolt"},
    {Icon::Cart, "cart"},
    {Icon::Check, "check"},
    {Icon::CheckCircle, "check_circle"},
    {Icon::ChevronDown, "chevron_down"},
    {Icon::ChevronRight, "chevron_right"},
    {Icon::ChevronUp, "chevron_up"},
    {Icon::Clock, "clock"},
    {Icon::Close, "close"},
    {Icon::CloudOff, "cloud_off"},
    {Icon::Cup, "cup"},
    {Icon::Delete, "delete"},
    {Icon::Dot, "dot"},
    {Icon::Email, "email"},
    {Icon::Flame, "flame"},
    {Icon::Globe, "globe"},
    {Icon::Home, "home"},
    {Icon::Info, "info"},
    {Icon::Kiosk, "kiosk"},
    {Icon::List, "list"},
    {Icon::Location, "location"},
    {Icon::Lock, "lock"},
    {Icon::Menu, "menu"},
    {Icon::Minus, "minus"},
    {Icon::Money, "money"},
    {Icon::Pending, "pending"},
    {Icon::Phone, "phone"},
    {Icon::Play, "play"},
    {Icon::Plus, "plus"},
    {Icon::PointOfSale, "point_of_sale"},
    {Icon::RadioOff, "radio_off"},
    {Icon::RadioOn, "radio_on"},
    {Icon::Receipt, "receipt"},
    {Icon::Refresh, "refresh"},
    {Icon::Search, "search"},
    {Icon::Send, "send"},
    {Icon::Settings, "settings"},
    {Icon::Split, "split"},
    {Icon::Swap, "swap"},
    {Icon::Table, "table"},
    {Icon::Truck, "truck"},
    {Icon::Upload, "upload"},
    {Icon::User, "user"},
    {Icon::Warning, "warning"},
};

// Without an application object there is no screen to ask, so the ratio falls back to 1.
qreal screenRatio() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace

const QList<Icon>& allIcons() {
    static const QList<Icon> all = [] {
        QList<Icon> icons;
        // Relies on the enumeration running from 0 without gaps, so a new icon must not be given a
        // value of its own.
        for (int i = 0; i < kIconCount; ++i)
            icons.append(Icon(i));
        return icons;
    }();
    return all;
}

QString iconResource(Icon icon) {
    for (const IconEntry& entry : kIconFiles)
        if (entry.icon == icon)
            return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry.file));
    // Reached by an icon that has no line in the table.
    return {};
}

QPixmap iconPixmap(Icon icon, int size, const QColor& colour) {
    ensureResources();
    const qreal ratio = screenRatio();
    // Icon, size, colour and pixel ratio in one key.
    using Key = QPair<QPair<int, int>, QPair<QRgb, int>>;
    static QHash<Key, QPixmap> drawn;
    // The ratio is kept as whole hundredths, 1.25 as 125, so that keys compare exactly. A changed
    // ratio makes a new key and so a fresh drawing.
    const Key key{{int(icon), size}, {colour.rgba(), int(std::lround(ratio * 100))}};
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    // Rounded up so the picture is not short of pixels: size 20 at ratio 1.25 gives 25, size 21
    // gives 26.25 and so 27.
    const int pixels = int(std::ceil(size * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and leftovers would be tinted along with the drawing.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(iconResource(icon));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The drawings are black: the colour goes wherever they left paint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Coverage is kept and multiplied by the colour's own alpha, so soft edges stay soft and a
    // half-transparent colour gives a half-transparent icon.
    painter.fillRect(image.rect(), colour);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // Makes the 25 pixel picture lay out as 20 again; without it the icon would appear enlarged.
    pixmap.setDevicePixelRatio(ratio);
    return drawn.insert(key, pixmap).value();
}

QIcon iconOf(Icon icon, const QColor& colour, int size) {
    QIcon result;
    result.addPixmap(iconPixmap(icon, size, colour), QIcon::Normal);
    // The same picture for the hovered state, so the colour does not change there. The disabled
    // look is left to QIcon, which derives it.
    result.addPixmap(iconPixmap(icon, size, colour), QIcon::Active);
    return result;
}

void setIcon(QAbstractButton* button, Icon icon, const QColor& colour, int size) {
    button->setIcon(iconOf(icon, colour, size));
    // Matches the drawn size, as the button would otherwise use the style's default icon size.
    button->setIconSize(QSize(size, size));
    button->setProperty("posIcon", int(icon));
}

void setIcon(QLabel* label, Icon icon, const QColor& colour, int size) {
    label->setPixmap(iconPixmap(icon, size, colour));
    label->setProperty("posIcon", int(icon));
}

QLabel* iconLabel(Icon icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    setIcon(label, icon, colour, size);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace ui
