#pragma once

#include "http_wire.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

class QTcpSocket;

namespace demobackend {

struct DemoMerchant;

// How the demo back end answers the uploads of orders kept on the till.
struct DemoSyncMode {
    enum class Kind { Accept, Refuse, Hold };
    Kind kind = Kind::Accept;
    QString message; // the refusal's "msg"

    // "accept", "refuse <msg>" or "hold", as a control file holds it; anything else is Accept.
    static DemoSyncMode parse(const QString& text);
};

// The back end's side of "/sync_offline_request" and "/sync_offline_request_phoneorder".
//
// An order is kept once per merchant and "local_order_id": an order whose pair is already held
// is not created again and is answered with the order id and number it got the first time, so a
// till that repeats an upload (its answer was lost, it timed out, it was killed) never makes a
// second order. Phone carts follow the same rule with the id each cart keeps from its first
// upload on.
//
// What was accepted is kept in a state file (written before the answer leaves), so a restarted
// back end still knows it. On request it refuses an upload (code 2 with a message) or stores the
// batch and holds the answer back, as a back end that goes quiet after its commit would. An order
// carrying a voucher the back end no longer takes ("EXPIRED") is never made: a batch holding one
// is refused whole with the voucher's reason, and the others are made when sent without it.
class DemoSync : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // Kept in memory only until a state file is set.
    explicit DemoSync(QObject* parent = nullptr);
    // Keeps what is accepted in this file from now on, starting from what it already holds.
    void setStateFile(const QString& path);

    void setMode(DemoSyncMode mode);
    DemoSyncMode mode() const;
    // A file read at every upload: its text sets the mode (see DemoSyncMode::parse). Lets a test
    // script change the mode of a running back end.
    void setControlFile(const QString& path) { m_controlFile = path; }

    // True when it took the request (one of its two paths).
    bool handle(const QString& apiPath, const DemoMerchant& merchant, const Pairs& query,
                const QByteArray& body, QTcpSocket* socket);

    // The orders held, in the order they were first accepted.
    const Json& heldOrders() const { return m_state["orders"]; }
    // The phone carts held, in the order they were first accepted.
    const Json& heldPhoneOrders() const { return m_state["phone_orders"]; }
    // Upload requests seen per path ("/sync_offline_request" ...), with the orders each carried.
    struct SeenRequest {
        QString path;
        int orders = 0;
    };
    const QList<SeenRequest>& seen() const { return m_seen; }

signals:
    // A batch was stored (before its answer leaves, or while it is held back).
    void batchStored(const QString& apiPath, int orders);

private:
    struct Answer {
        int status = 200;
        Json body;
    };
    Answer accept(const QString& apiPath, const DemoMerchant& merchant, const Pairs& query,
                  const Json& orders);
    void load();
    void save() const;
    void releaseHeld();

    QString m_stateFile;
    QString m_controlFile;
    DemoSyncMode m_mode;
    Json m_state;
    QList<SeenRequest> m_seen;
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray body;
    };
    QList<Held> m_held;
};

} // namespace demobackend
