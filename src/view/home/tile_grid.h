#pragma once

#include <QScrollArea>

#include <functional>
#include <map>

namespace view {

// A scrolling grid of equal cells whose tiles are made only for the rows in view (and one row
// on either side) and dropped as they scroll out, so that thousands of cells cost no more than
// the few on screen.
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

private:
    void layoutTiles();

    int m_columns;
    int m_cellHeight;
    int m_rowGap;
    int m_columnGap;
    int m_count = 0;
    Factory m_factory;
    QWidget* m_canvas = nullptr;
    std::map<int, QWidget*> m_tiles;
};

} // namespace view
