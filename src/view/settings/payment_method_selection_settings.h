#pragma once

#include "model/payment_option_model.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class OrderProvider;
class QLabel;
class QNetworkAccessManager;
class QRadioButton;
class QVBoxLayout;

namespace feedback {
class UserFeedback;
}
namespace ui {
class AppBar;
class SmallSpinner;
} // namespace ui

namespace view {

// A payment method's logo, 30 by 30: a small spinner while it loads, a grey payment icon when
// there is no usable address or the image cannot be loaded. Only http and https addresses are
// fetched.
class PaymentLogo : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Placeholder };

    PaymentLogo(const QString& address, QNetworkAccessManager* network, QWidget* parent = nullptr);
    State state() const { return m_state; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(State state);

    State m_state = State::Placeholder;
    QPixmap m_image;
    ui::SmallSpinner* m_spinner = nullptr;
};

// The default payment method page: one radio row per payment method of the order state, the
// default marked. Choosing a row makes it the default and stores it.
class PaymentMethodSelectionSettings : public QWidget {
    Q_OBJECT
public:
    // order: the order state's payment methods and default. statusChip: the connection chip of
    // the top bar (may be null). onClose: takes the page off the navigator.
    PaymentMethodSelectionSettings(OrderProvider* order, feedback::UserFeedback* feedback,
                                   QWidget* statusChip, std::function<void()> onClose,
                                   QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return m_appBar; }
    int rowCount() const { return m_rows.size(); }
    QRadioButton* radioAt(int row) const;
    QLabel* nameAt(int row) const;
    QWidget* titleAt(int row) const;
    PaymentLogo* logoAt(int row) const;

    // The row's choice (the radio button or, with the button sound, its title).
    void choose(int row, bool fromTitle);

    // The look of a row's name: accent when the row's index is the default index, grey otherwise.
    static quint32 nameColour(int row, int defaultIndex);

private slots:
    void onOrderChanged();

private:
    struct Row {
        QRadioButton* radio = nullptr;
        QWidget* title = nullptr;
        QLabel* name = nullptr;
        PaymentLogo* logo = nullptr;
    };

    void rebuild();

    QPointer<OrderProvider> m_order;
    feedback::UserFeedback* m_feedback;
    std::function<void()> m_onClose;
    ui::AppBar* m_appBar = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<Row> m_rows;
    QList<model::PaymentOptionModel> m_options;
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace view
