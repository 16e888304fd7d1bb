#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QToolButton;

namespace view {

// The product search field: a hint, a search icon before the text and a clear icon after it.
// Every change of the text is handed to onChanged; the clear icon calls onClear. There is no
// submit action.
class MySearchBar : public QWidget {
    Q_OBJECT
public:
    MySearchBar(std::function<void(const QString&)> onChanged, std::function<void()> onClear,
                QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }

private:
    QLineEdit* m_field = nullptr;
    QToolButton* m_clear = nullptr;
};

} // namespace view
