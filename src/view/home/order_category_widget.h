#pragma once

#include "utils/enums.h"
#include "view/home/home_deps.h"

#include <QComboBox>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace view {

// One pill of the order category selector: a radio mark and the category's name, filled orange
// for the current category. Disabled options look the same; a tap on another option then says
// why nothing changes.
class RadioOption : public QWidget {
    Q_OBJECT
public:
    RadioOption(bool enabled, OrderCategory category, OrderCategory current, const HomeDeps& deps,
                QWidget* parent = nullptr);
    OrderCategory category() const { return m_category; }
    bool isCurrent() const { return m_category == m_current; }
    QWidget* mark() const { return m_mark; }
    QLabel* label() const { return m_label; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tap(bool onMark);

    bool m_enabled;
    OrderCategory m_category;
    OrderCategory m_current;
    HomeDeps m_deps;
    QWidget* m_mark = nullptr;
    QLabel* m_label = nullptr;
};

// The phone form: a drop-down of the three names. Not editable, it never opens and every tap
// shows the refusal.
class OrderCategoryDropdown : public QComboBox {
    Q_OBJECT
public:
    OrderCategoryDropdown(OrderCategory current, std::function<void(OrderCategory)> onChange,
                          bool isEditable, QString refusal, bool compact, const HomeDeps& deps,
                          QWidget* parent = nullptr);
    bool isListEditable() const { return m_editable; }
    bool wasOpened() const { return m_opened; }
    void showPopup() override;

private:
    bool m_editable;
    QString m_refusal;
    HomeDeps m_deps;
    bool m_opened = false;
};

// The order category selector: three radio pills, or the drop-down in a phone-size window;
// nothing for waiters or before the settings are loaded.
class OrderCategoryWidget : public QWidget {
    Q_OBJECT
public:
    OrderCategoryWidget(bool compact, const HomeDeps& deps, QWidget* parent = nullptr);
    QList<RadioOption*> options() const;
    OrderCategoryDropdown* dropdown() const;
    bool isSelectorShown() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    bool m_compact;
    HomeDeps m_deps;
    QWidget* m_content = nullptr;
    bool m_shown = false;
    // What the last build was made from.
    QString m_builtKey;
};

} // namespace view
