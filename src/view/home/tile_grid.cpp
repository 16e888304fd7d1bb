#include "view/home/tile_grid.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace view {

TileGrid::TileGrid(int columns, int cellHeight, int rowGap, int columnGap, QWidget* parent)
    : QScrollArea(parent)
    , m_columns(columns)
    , m_cellHeight(cellHeight)
    , m_rowGap(rowGap)
    , m_columnGap(columnGap) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_canvas = new QWidget;
    setWidget(m_canvas);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TileGrid::layoutTiles);
}

void TileGrid::reset(int count, Factory factory, bool keepScroll) {
    for (auto& [index, tile] : m_tiles) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    m_count = std::max(0, count);
    m_factory = std::move(factory);
    if (!keepScroll)
        verticalScrollBar()->setValue(0);
    layoutTiles();
}

QWidget* TileGrid::tile(int index) const {
    const auto found = m_tiles.find(index);
    return found == m_tiles.end() ? nullptr : found->second;
}

QWidget* TileGrid::revealTile(int index) {
    if (index < 0 || index >= m_count)
        return nullptr;
    const int row = index / m_columns;
    verticalScrollBar()->setValue(row * (m_cellHeight + m_rowGap));
    layoutTiles();
    return tile(index);
}

int TileGrid::contentHeight() const {
    const int rows = (m_count + m_columns - 1) / m_columns;
    return rows == 0 ? 0 : rows * m_cellHeight + (rows - 1) * m_rowGap;
}

void TileGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutTiles();
}

void TileGrid::layoutTiles() {
    const int width = std::max(viewport()->width(), m_columns);
    m_canvas->resize(width, contentHeight());
    const int rows = (m_count + m_columns - 1) / m_columns;
    const int pitch = m_cellHeight + m_rowGap;
    const int top = verticalScrollBar()->value();
    // Before the first layout the viewport may have no height yet: fill a window's worth.
    const int height = std::max(viewport()->height(), 800);
    const int firstRow = std::max(0, top / pitch - 1);
    const int lastRow = std::min(rows - 1, (top + height) / pitch + 1);
    const int first = firstRow * m_columns;
    const int last = std::min(m_count - 1, (lastRow + 1) * m_columns - 1);

    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            it->second->deleteLater();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    const int cellWidth = (width - (m_columns - 1) * m_columnGap) / m_columns;
    for (int index = first; index <= last && m_factory; ++index) {
        QWidget* tile = this->tile(index);
        if (!tile) {
            tile = m_factory(index);
            if (!tile)
                continue;
            tile->setParent(m_canvas);
            m_tiles.emplace(index, tile);
        }
        const int row = index / m_columns;
        const int column = index % m_columns;
        tile->setGeometry(column * (cellWidth + m_columnGap), row * pitch, cellWidth, m_cellHeight);
        tile->show();
    }
}

} // namespace view

#include "moc_tile_grid.cpp"
