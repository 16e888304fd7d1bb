#pragma once

#include <QObject>

// The selected tab of the phone-size bottom bar: 0 the products, 1 the cart.
class BottomBarProvider : public QObject {
    Q_OBJECT
public:
    explicit BottomBarProvider(int currentIndex = 0, QObject* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    // Announces a change even when the index is unchanged, so that a tap on the selected tab
    // still brings its page back.
    void updateCurrentIndex(int index);

signals:
    void changed();

private:
    int m_currentIndex = 0;
};
