/*
 * Fills a three-column grid with one button per table and turns a click into one of two signals.
 * The constructor and the provider's changed signal both lead to rebuild(), which throws the old
 * tiles away and builds new ones from the provider's present state. A click reaches tap(), which
 * looks the table up again and lets routeTableTap() choose the signal.
 */
#include "view/table/table_grid_view.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/table/active_orders_rules.h"
#include "providers/table/table_provider.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QPushButton>

namespace view {

namespace {
constexpr int kColumns = 3;
constexpr int kGap = 15;
constexpr int kTileHeight = 60;
constexpr int kPlaceholders = 9;
} // namespace

TableGridView::TableGridView(TableDeps deps, bool inMoveDialog, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_inMoveDialog(inMoveDialog) {
    setObjectName(QStringLiteral("tableGridView"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    // Reads m_deps, since deps was already moved from in the initialiser list.
    if (m_deps.cart.tables)
        connect(m_deps.cart.tables, &TableProvider::changed, this, &TableGridView::rebuild);
    rebuild();
}

void TableGridView::rebuild() {
    // takeAt(0) hands over the layout item but not its widget, so each is disposed of separately.
    // deleteLater() keeps a tile alive until control is back in the event loop, which matters when
    // its own click led to this rebuild.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const TableProvider* tables = m_deps.cart.tables;
    if (!tables)
        return;
    const auto place = [this](QWidget* tile, int index) {
        tile->setFixedHeight(kTileHeight);
        // Fills row by row: index 4 lands in row 1, column 1.
        m_grid->addWidget(tile, index / kColumns, index % kColumns);
    };
    if (tables->isLoadingActiveTables()) {
        for (int i = 0; i < kPlaceholders; ++i) {
            auto* placeholder = new QWidget(this);
            placeholder->setObjectName(QStringLiteral("tablePlaceholder"));
            placeholder->setStyleSheet(QStringLiteral("background: #E4E7EC; border-radius: 8px;"));
            place(placeholder, i);
        }
        return;
    }
    const QList<model::TableDetailsModel>& rows = tables->jointTables();
    for (int i = 0; i < rows.size(); ++i) {
        // The map's pair holds the occupied flag first and the details second; an id the map lacks
        // gives a free tile with no name.
        const auto found = tables->tablesById().constFind(rows[i].id);
        const bool occupied = found != tables->tablesById().cend() && found->first;
        const QString name = found != tables->tablesById().cend() ? found->second.name : QString();
        auto* tile = new QPushButton(name, this);
        tile->setObjectName(occupied ? QStringLiteral("occupiedTile") : QStringLiteral("freeTile"));
        tile->setProperty("tableId", rows[i].id);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; font-size: 16px; "
                           "font-weight: 600; border: none; border-radius: 8px; padding: 4px; }")
                .arg(occupied ? QStringLiteral("#E53935") : QStringLiteral("#43A047")));
        // Copied, because rows refers to the provider's list, which may change before the click.
        const QString id = rows[i].id;
        connect(tile, &QPushButton::clicked, this, [this, id] { tap(id); });
        place(tile, i);
    }
}

void TableGridView::tap(const QString& id) {
    const TableProvider* tables = m_deps.cart.tables;
    if (!tables)
        return;
    // Occupancy is read at the moment of the tap, not taken from the tile's colour.
    const auto found = tables->tablesById().constFind(id);
    const bool occupied = found != tables->tablesById().cend() && found->first;
    // Without app settings the user counts as no cashier.
    const bool cashier =
        m_deps.cart.appSettings && m_deps.cart.appSettings->userDetails().isCashier();
    if (tables::routeTableTap(occupied, cashier, m_inMoveDialog) == tables::TableTap::ActiveOnTap)
        emit activeOnTap(id);
    else
        emit inactiveOnTap(id);
}

} // namespace view

#include "moc_table_grid_view.cpp"
