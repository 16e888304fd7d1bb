#pragma once

#include <QWidget>

class OrderProvider;
class QCheckBox;
class QLabel;
class QLineEdit;
class RetailSearchProvider;

namespace retail {
class BarcodeEntryController;
}

namespace view {

// The retail scan field: the "Type to Search" checkbox, the item count and the field. Typing,
// Enter and the clear icon go to the controller; the field shows the search state's text and
// follows its focus requests.
class RetailSearchBar : public QWidget {
    Q_OBJECT
public:
    RetailSearchBar(RetailSearchProvider& search, retail::BarcodeEntryController& controller,
                    OrderProvider& order, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QCheckBox* modeBox() const { return m_mode; }
    QLabel* itemCount() const { return m_count; }
    void pressClear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void updateCount();

    RetailSearchProvider& m_search;
    retail::BarcodeEntryController& m_controller;
    OrderProvider& m_order;
    QCheckBox* m_mode = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_field = nullptr;
    bool m_focusedOnce = false;
};

} // namespace view
