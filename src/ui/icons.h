#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;

namespace ui {

// The application's own icons, drawn as SVG in assets/icons and tinted when drawn. Screens take
// every icon from here, never from a font's symbol characters or the style's standard pixmaps:
// both depend on what the machine has installed and come out as empty boxes or blobs elsewhere.
enum class Icon {
    AddBox,
    ArrowBack,
    ArrowForward,
    Blocked,
    Bolt,
    Cart,
    Check,
    CheckCircle,
    ChevronDown,
    ChevronRight,
    ChevronUp,
    Clock,
    Close,
    CloudOff,
    Cup,
    Delete,
    Dot,
    Email,
    Flame,
    Globe,
    Home,
    Info,
    Kiosk,
    List,
    Location,
    Lock,
    Menu,
    Minus,
    Money,
    Pending,
    Phone,
    Play,
    Plus,
    PointOfSale,
    RadioOff,
    RadioOn,
    Receipt,
    Refresh,
    Search,
    Send,
    Settings,
    Split,
    Swap,
    Table,
    Truck,
    Upload,
    User,
    Warning, // stays last: kIconCount follows it
};
inline constexpr int kIconCount = int(Icon::Warning) + 1;

// Every icon, in the order of the enumeration, for checks over the whole set.
const QList<Icon>& allIcons();

// The resource path of the icon's drawing (":/icons/<name>.svg"), empty for an icon without one.
QString iconResource(Icon icon);

// The icon drawn `size` pixels square in one colour, sharp on the screen's pixel ratio.
QPixmap iconPixmap(Icon icon, int size, const QColor& colour);
QIcon iconOf(Icon icon, const QColor& colour, int size = 24);

// Puts the icon on a button (its text untouched) or as a label's picture, and remembers which
// icon it was in the widget's "posIcon" property so that tests can tell what was drawn.
void setIcon(QAbstractButton* button, Icon icon, const QColor& colour, int size = 20);
void setIcon(QLabel* label, Icon icon, const QColor& colour, int size = 20);

// A label showing only the icon, fixed to its size.
QLabel* iconLabel(Icon icon, const QColor& colour, int size = 20, QWidget* parent = nullptr);

} // namespace ui
