#pragma once

#include "model/offline_sync/offline_sync_order_model.h"
#include "providers/offline_orders/offline_order_view_model.h"
#include "view/drawer_pages/drawer_pages_deps.h"
#include "view/drawer_pages/print_order_on_request.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace ui {
class AppBar;
class CommonImage;
} // namespace ui

namespace view {

// The lines of a stored order with their add-ons, then its totals; the same panel on both forms
// of the details page. Each line's name and picture come from the catalogue kept on the device
// when it has the item, else from the line itself.
class OfflineOrderDetailsItems : public QWidget {
    Q_OBJECT
public:
    OfflineOrderDetailsItems(const model::OfflineSyncOrderModel& order, const QString& currency,
                             const QString& orderCategory, QWidget* parent = nullptr);
    // The picture box of each line, in order.
    const QList<ui::CommonImage*>& images() const { return m_images; }

private:
    QList<ui::CommonImage*> m_images;
};

// The details of one order kept on the device: its references, customer, order type, payment,
// queue and upload state, split payments, lines and totals, with a "Print" button that prints it
// again as a customer receipt. What it shows is fixed when it opens. Below 650 px the list page
// opens OfflineOrderDetailsPageMobile instead.
class OfflineOrderDetailsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kUnparsable =
        QStringLiteral("Unable to parse order data. The order payload may be corrupted or in an "
                       "unexpected format.");
    static inline const QString kPrintPrepareFailed = view::kPrintPrepareFailed;

    OfflineOrderDetailsPage(DrawerPagesDeps deps, model::OfflineOrderViewModel order,
                            QWidget* parent = nullptr);
    ~OfflineOrderDetailsPage() override;

    // The stored payload read as an upload form; none when it does not read.
    static std::optional<model::OfflineSyncOrderModel>
    parseSyncModel(const model::OfflineOrderViewModel& order);

    // Print: rebuilds the order record from the stored payload and prints it on the user's saved
    // printer (or asks which). A press while a print is being prepared or sent is ignored.
    QCoro::Task<void> print();
    // Continue: a sale awaiting an answer comes back onto the screen as it went out, still held.
    void continueSale();
    // A queued order the back end refused: Send again sends it alone under its own id and says
    // what became of it; Set aside keeps its record listed without sending it. Either closes the
    // page once the order is settled.
    QCoro::Task<void> sendAgain();
    void setAside();

    bool isMobile() const { return m_mobile; }
    bool showsFallback() const { return !m_syncModel.has_value(); }
    bool isPrinting() const { return *m_printing; }
    ui::AppBar* appBar() const { return m_appBar; }
    QPushButton* printButton() const { return m_print; }
    // Shown for a sale awaiting an answer whose cart is stored; null otherwise.
    QPushButton* continueButton() const { return m_continue; }
    // Shown for a refused queued order; null otherwise.
    QPushButton* sendAgainButton() const { return m_sendAgain; }
    QPushButton* setAsideButton() const { return m_setAside; }
    // The back end's reason, shown for a refused or set-aside order; null otherwise.
    QWidget* refusalReason() const { return m_reason; }
    // The customer block; null when neither a name nor a phone number is stored.
    QWidget* customerBlock() const { return m_customer; }
    OfflineOrderDetailsItems* itemsPanel() const { return m_items; }
    const model::OfflineOrderViewModel& order() const { return m_order; }

protected:
    OfflineOrderDetailsPage(DrawerPagesDeps deps, model::OfflineOrderViewModel order, bool mobile,
                            QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;

private:
    void build();
    QWidget* buildFallback();
    QWidget* buildOrderInformation();

    DrawerPagesDeps m_deps;
    model::OfflineOrderViewModel m_order;
    std::optional<model::OfflineSyncOrderModel> m_syncModel;
    bool m_mobile = false;
    std::shared_ptr<bool> m_printing = std::make_shared<bool>(false);
    ui::AppBar* m_appBar = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_sendAgain = nullptr;
    QPushButton* m_setAside = nullptr;
    QWidget* m_reason = nullptr;
    bool m_sending = false;
    QWidget* m_customer = nullptr;
    OfflineOrderDetailsItems* m_items = nullptr;
};

// The phone-size form: one column, the order information above the lines.
class OfflineOrderDetailsPageMobile : public OfflineOrderDetailsPage {
    Q_OBJECT
public:
    OfflineOrderDetailsPageMobile(DrawerPagesDeps deps, model::OfflineOrderViewModel order,
                                  QWidget* parent = nullptr);
};

} // namespace view
