/*
 * Polls a file for the customer's cart and turns it into a page of labels. Each tick passes
 * through a chain of checks (readable, within the size limit, different from the last text,
 * decodable), and only a text that passes them all replaces the held cart and causes a redraw. A
 * redraw builds a whole new page from that cart, a welcome text or the order with its totals, and
 * puts it in place of the old one. The labels and dividers take their colours from palettes, not
 * from style sheets.
 */
#include "view/customer_display/customer_display_screen.h"

#include "providers/customer_display/customer_display_manager.h"
#include "ui/styles.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace view {

namespace {

using Colors = constants::CustomerDisplayColors;

QLabel* textLabel(const QString& text, int size, quint32 argb, const char* name,
                  QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ui::pixelFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::color(argb));
    label->setPalette(palette);
    // Names and notes come from the file. Left on automatic detection, QLabel would render a text
    // such as "<b>Tea</b>" as markup instead of showing it as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* divider(quint32 argb) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // The line is nothing but its background, so without the fill it would be an invisible 1 px
    // gap.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ui::color(argb));
    line->setPalette(palette);
    return line;
}

// A label at the left and a value at the right.
QHBoxLayout* sidesRow(QLabel* left, QLabel* right) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left, 1);
    row->addWidget(right, 0, Qt::AlignRight);
    return row;
}

QWidget* itemRow(const CustomerDisplayCartItem& item) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("itemRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);

    auto* main = new QHBoxLayout;
    main->setSpacing(16);
    // A weight takes the place of the count: a quantity of 2 without a weight shows "2x", while an
    // item with a weight shows that text alone.
    main->addWidget(
        textLabel(item.weight.isEmpty() ? QString::number(item.qty) + QLatin1Char('x') : item.weight,
                  20, Colors::text, "itemQty"));
    QLabel* name = textLabel(item.name, 20, Colors::text, "itemName");
    name->setWordWrap(true);
    main->addWidget(name, 1);
    main->addWidget(textLabel(item.price, 20, Colors::text, "itemPrice"), 0, Qt::AlignRight);
    column->addLayout(main);

    for (const QString& addon : item.addons) {
        QLabel* label = textLabel(QStringLiteral("+ ") + addon, 15, Colors::dimText, "addon");
        label->setContentsMargins(36, 0, 0, 0);
        column->addWidget(label);
    }
    if (!item.notes.isEmpty()) {
        QLabel* notes = textLabel(item.notes, 15, Colors::dimText, "notes");
        QFont font = notes->font();
        font.setItalic(true);
        notes->setFont(font);
        notes->setWordWrap(true);
        notes->setContentsMargins(36, 0, 0, 0);
        column->addWidget(notes);
    }
    return box;
}

} // namespace

CustomerDisplayScreen::CustomerDisplayScreen(QString filePath, int pollIntervalMs, QWidget* parent)
    : QWidget(parent)
    , m_filePath(filePath.isEmpty() ? CustomerDisplayManager::dataFile() : std::move(filePath)) {
    setWindowTitle(QString());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(Colors::background));
    palette.setColor(QPalette::WindowText, ui::color(Colors::text));
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Drawn before the first poll, since poll draws nothing when the file is missing or
    // unreadable. The cart is still empty here, so this gives the welcome page. It needs the
    // layout made above.
    redraw();

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &CustomerDisplayScreen::poll);
    poll();
    m_pollTimer->start();
}

void CustomerDisplayScreen::poll() {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The till writes one cart, a few kilobytes; a file far larger is none of ours, and reading
    // it whole every poll would hold that much memory for nothing.
    const QByteArray raw = file.read(kMaxDataFileBytes + 1);
    if (file.error() != QFileDevice::NoError || raw.size() > kMaxDataFileBytes)
        return;
    // The optional is empty until a text has been taken, so even an empty first file goes on to
    // the decoder instead of passing for unchanged.
    if (m_lastRaw && *m_lastRaw == raw)
        return;
    // Taken before decoding: a cut text is tried once, and the complete one after it differs.
    m_lastRaw = raw;
    std::optional<CustomerDisplayCartData> data = CustomerDisplayCartData::decode(raw);
    if (!data)
        return;
    m_data = std::move(*data);
    redraw();
}

// Needs the layout to exist. The page is built afresh, so a scrolled list starts at the top again;
// poll comes here only after a changed text has been decoded.
void CustomerDisplayScreen::redraw() {
    ++m_redraws;
    QWidget* next = m_data.items.isEmpty() ? buildWelcome() : buildCart();
    if (m_content) {
        layout()->replaceWidget(m_content, next);
        delete m_content;
    } else {
        layout()->addWidget(next);
    }
    m_content = next;
}

QWidget* CustomerDisplayScreen::buildWelcome() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QLabel* welcome = textLabel(kWelcome, 40, Colors::text, "welcome", QFont::Bold);
    welcome->setAlignment(Qt::AlignCenter);
    layout->addWidget(welcome);
    return page;
}

QWidget* CustomerDisplayScreen::buildCart() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addWidget(textLabel(kTitle, 28, Colors::text, "title", QFont::Bold));
    layout->addWidget(divider(Colors::divider));

    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("lines"));
    auto* lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(0);
    // Dividers go between the rows only: three items get two.
    for (qsizetype i = 0; i < m_data.items.size(); ++i) {
        if (i > 0)
            lineColumn->addWidget(divider(Colors::faintDivider));
        lineColumn->addWidget(itemRow(m_data.items[i]));
    }
    // Takes up the spare height, so a short order stays at the top instead of spreading out.
    lineColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(lines);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which switches this fill on; the screen's own background then
    // shows through.
    lines->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    layout->addWidget(divider(Colors::divider));
    for (const CustomerDisplayBreakdownLine& line : m_data.breakdown)
        layout->addLayout(sidesRow(textLabel(line.label, 16, Colors::breakdown, "breakdownLabel"),
                                   textLabel(line.value, 16, Colors::breakdown, "breakdownValue")));
    layout->addLayout(
        sidesRow(textLabel(QStringLiteral("Total"), 24, Colors::text, "totalLabel", QFont::Bold),
                 textLabel(m_data.total, 24, Colors::text, "totalValue", QFont::Bold)));
    return page;
}

} // namespace view

#include "moc_customer_display_screen.cpp"
