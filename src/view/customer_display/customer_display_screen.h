#pragma once

#include "providers/customer_display/customer_display_cart_data.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

namespace view {

// The only screen of the customer display window. It learns the cart from the hand-off file alone,
// read at once and then on every tick of its timer, and shows a welcome text while the cart has no
// lines. A file it cannot read (missing, cut short, not the format) leaves the screen as it was.
class CustomerDisplayScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 400;
    // A data file larger than this is skipped unread.
    static constexpr qint64 kMaxDataFileBytes = 4 * 1024 * 1024;
    static inline const QString kWelcome = QStringLiteral("Welcome!");
    static inline const QString kTitle = QStringLiteral("Your Order");

    // filePath: the hand-off file (CustomerDisplayManager::dataFile() when empty).
    explicit CustomerDisplayScreen(QString filePath = {}, int pollIntervalMs = kPollIntervalMs,
                                   QWidget* parent = nullptr);

    // Reads the file once; decodes and redraws only when its text differs from the last taken.
    void poll();

    const CustomerDisplayCartData& data() const { return m_data; }
    QString filePath() const { return m_filePath; }
    QTimer* pollTimer() const { return m_pollTimer; }
    // How many times the content was drawn (the first draw included).
    int redrawCount() const { return m_redraws; }

private:
    void redraw();
    QWidget* buildWelcome();
    QWidget* buildCart();

    QString m_filePath;
    CustomerDisplayCartData m_data;
    std::optional<QByteArray> m_lastRaw;
    QTimer* m_pollTimer = nullptr;
    QWidget* m_content = nullptr;
    int m_redraws = 0;
};

} // namespace view
