#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>

namespace view {

// A scrolling grid of equal cells whose tiles are made only for the rows in view (and one row
// on either side) and dropped as they scroll out, so that thousands of cells cost no more than
// the few on screen. Once the grid is on screen, the row below the view is made after the grid
// has painted the rows in view.
class TileGrid : public QScrollArea {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(int index)>;
    TileGrid(int columns, int cellHeight, int rowGap, int columnGap, QWidget* parent = nullptr);

    // Drops every tile and shows `count` cells made by `factory`; keepScroll leaves the list where
    // it was scrolled to (the same cells drawn again), else it goes back to the top.
    void reset(int count, Factory factory, bool keepScroll = false);
    int count() const { return m_count; }
    int builtTileCount() const { return static_cast<int>(m_tiles.size()); }
    // The tile of a cell when it is built; null otherwise.
    QWidget* tile(int index) const;
    // Scrolls the cell into view and builds it.
    QWidget* revealTile(int index);
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTiles();
    void makeRowsBelow();
    void placeTabStops(QWidget* tile);

    int m_columns;
    int m_cellHeight;
    int m_rowGap;
    int m_columnGap;
    int m_count = 0;
    Factory m_factory;
    QWidget* m_canvas = nullptr;
    std::map<int, QWidget*> m_tiles;
    // Tiles of the rows below the view wait for the grid's next paint.
    bool m_belowWaiting = false;
    bool m_belowQueued = false;
    bool m_makingBelow = false;
    // The last widget Tab stops at among the tiles made last.
    QPointer<QWidget> m_tabAnchor;
};

} // namespace view
