#pragma once

#include "providers/home/home_rules.h"
#include "view/home/home_deps.h"

#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace view {

// The chips of the categories of the order category in force: grey placeholders while they load,
// "Empty data" when there are none, else one chip per category with the selected one filled. The
// first category is selected by itself when none is; a tap selects a chip's category and fetches
// its items again, also for the chip already selected.
//
// A menu may have hundreds of categories and a styled button costs much to polish and size, so
// only the chips that can be seen (and a margin) are made at once; the rest follow a slice per
// event-loop turn once the strip has painted, sooner where it scrolls or widens onto them. Until
// they are made, a spacer as wide as they will be holds their place, so the strip's scroll range
// and every chip's place are the same from the start as with all of them made.
class CategoriesWidget : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesWidget(const HomeDeps& deps, QWidget* parent = nullptr);

    const QString& lastOrderCatType() const { return m_lastOrderCatType; }
    home::CategoriesContent content() const { return m_content; }
    // The chips made so far, in the categories' order; all of them once chipsComplete().
    const QList<QPushButton*>& chips() const { return m_chips; }
    bool chipsComplete() const { return m_chips.size() == m_texts.size(); }
    // Makes the chips still to come that start left of `right`, this strip's x.
    void makeChipsBefore(int right);
    int placeholderCount() const { return m_placeholders; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadCategories();
    void redraw();
    void restyleChips();
    void afterFrame();
    void tapChip(int index);
    void measureChips();
    int chipWidth(qsizetype index, int selected);
    void makeChip(int index);
    // Makes the chips still to come before index `end`, styled for the selection and shown.
    void makeChipsUpTo(qsizetype end);
    void sizeReserve();
    void makeNextSlice();
    void queueSlice();

    HomeDeps m_deps;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QList<QPushButton*> m_chips;
    // Every chip's text and its width when not selected, whether made yet or not; the index and
    // width of the last chip measured as selected.
    QStringList m_texts;
    QList<int> m_widths;
    QPair<qsizetype, int> m_selectedWidth{-1, 0};
    QSpacerItem* m_reserve = nullptr;
    bool m_sliceQueued = false;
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

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void makeVisibleChips();

    CategoriesWidget* m_widget = nullptr;
};

} // namespace view
