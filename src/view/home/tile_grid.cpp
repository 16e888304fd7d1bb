#include "view/home/tile_grid.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace view {

namespace {
// The widgets of a tile that Tab stops at, in the order it visits them.
QList<QWidget*> tabStops(QWidget* tile) {
    QList<QWidget*> stops;
    for (QWidget* w = tile->nextInFocusChain(); w != tile && tile->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            stops.append(w);
    }
    return stops;
}
} // namespace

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
    m_canvas->installEventFilter(this);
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
    // On screen, the rows down to the view's bottom are made now and those below it after the
    // next paint; off screen nothing is known to be in view, so a window's worth is made.
    int madeLast = last;
    if (!m_makingBelow && isVisible() && viewport()->height() > 0)
        madeLast = std::min(last, ((top + viewport()->height() - 1) / pitch + 1) * m_columns - 1);
    const int cellWidth = (width - (m_columns - 1) * m_columnGap) / m_columns;
    for (int index = first; index <= last && m_factory; ++index) {
        QWidget* tile = this->tile(index);
        if (!tile && index > madeLast) {
            m_belowWaiting = true;
            continue;
        }
        if (!tile) {
            tile = m_factory(index);
            if (!tile)
                continue;
            tile->setParent(m_canvas);
            m_tiles.emplace(index, tile);
            placeTabStops(tile);
        }
        const int row = index / m_columns;
        const int column = index % m_columns;
        tile->setGeometry(column * (cellWidth + m_columnGap), row * pitch, cellWidth, m_cellHeight);
        tile->show();
    }
}

bool TileGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas && event->type() == QEvent::Paint && m_belowWaiting &&
        !m_belowQueued) {
        m_belowQueued = true;
        QMetaObject::invokeMethod(this, &TileGrid::makeRowsBelow, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

void TileGrid::makeRowsBelow() {
    m_belowQueued = false;
    if (!m_belowWaiting)
        return;
    m_belowWaiting = false;
    m_makingBelow = true;
    layoutTiles();
    m_makingBelow = false;
}

// Tab stops only at the widgets that take the keyboard. Those of a tile made with the rows in
// view are where a new widget goes; those of a tile of the rows below, made after the paint, are
// put right after the tiles made before it, where they went when all were made at once.
void TileGrid::placeTabStops(QWidget* tile) {
    const QList<QWidget*> stops = tabStops(tile);
    if (stops.isEmpty())
        return;
    if (m_makingBelow && m_tabAnchor) {
        QWidget* anchor = m_tabAnchor;
        for (QWidget* stop : stops) {
            QWidget::setTabOrder(anchor, stop);
            anchor = stop;
        }
    }
    m_tabAnchor = stops.constLast();
}

} // namespace view

#include "moc_tile_grid.cpp"
