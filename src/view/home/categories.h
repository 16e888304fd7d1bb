#pragma once

#include "providers/home/home_rules.h"
#include "view/home/home_deps.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace view {

// The chips of the categories of the order category in force: grey placeholders while they load,
// "Empty data" when there are none, else one chip per category with the selected one filled. The
// first category is selected by itself when none is; a tap selects a chip's category and fetches
// its items again, also for the chip already selected.
class CategoriesWidget : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesWidget(const HomeDeps& deps, QWidget* parent = nullptr);

    const QString& lastOrderCatType() const { return m_lastOrderCatType; }
    home::CategoriesContent content() const { return m_content; }
    const QList<QPushButton*>& chips() const { return m_chips; }
    int placeholderCount() const { return m_placeholders; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

private:
    void loadCategories();
    void redraw();
    void restyleChips();
    void afterFrame();
    void tapChip(int index);

    HomeDeps m_deps;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QList<QPushButton*> m_chips;
    QList<QWidget*> m_drawn;
    int m_placeholders = 0;
    QString m_lastOrderCatType;
    // What the last drawing was made from.
    QString m_drawnType;
    QStringList m_drawnIds;
    bool m_drawnLoading = false;
    bool m_hasDrawn = false;
    home::CategoriesContent m_content = home::CategoriesContent::Placeholders;
};

// The strip: a horizontal scrolling row holding CategoriesWidget.
class Categories : public QScrollArea {
    Q_OBJECT
public:
    explicit Categories(const HomeDeps& deps, QWidget* parent = nullptr);
    CategoriesWidget* widget() const { return m_widget; }

private:
    CategoriesWidget* m_widget = nullptr;
};

} // namespace view
