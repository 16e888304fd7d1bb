#pragma once

#include "view/table/table_deps.h"

#include <QPointer>
#include <QWidget>

class QGridLayout;

namespace view {

// The tiles of all tables, occupied (red) first, then free (green); placeholders while the
// occupied tables load. A tap goes to activeOnTap or inactiveOnTap with the tile's table id.
class TableGridView : public QWidget {
    Q_OBJECT
public:
    TableGridView(TableDeps deps, bool inMoveDialog, QWidget* parent = nullptr);

signals:
    void activeOnTap(const QString& id);
    void inactiveOnTap(const QString& id);

private:
    void rebuild();
    void tap(const QString& id);

    TableDeps m_deps;
    bool m_inMoveDialog;
    QGridLayout* m_grid = nullptr;
};

} // namespace view
