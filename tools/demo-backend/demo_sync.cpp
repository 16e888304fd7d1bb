/*
 * Takes uploaded batches of till orders, gives new ones an id and number, and answers repeats with
 * those they got before. A request passes through the readability, key, mode and voucher checks
 * before anything is stored; then the state is saved, the signal is emitted and the answer is
 * written or held. The JSON state holds both order lists and the next id, which the two upload
 * paths share. Held answers wait with their sockets until the mode is set to something other than
 * hold.
 */
#include "demo_sync.h"
#include "demo_json.h"

#include "demo_backend.h"
#include "demo_vouchers.h"

#include <QFile>
#include <QSaveFile>
#include <QTcpSocket>

namespace demobackend {

namespace {

constexpr auto kOrdersPath = "/sync_offline_request";
constexpr auto kPhonePath = "/sync_offline_request_phoneorder";

// Reads a field as text whatever its JSON type, so a local id sent as 12 and one sent as "12"
// compare equal. A missing or null field, or a value that is no object, gives an empty string.
QString textOf(const DemoSync::Json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// Why the back end would not make this order (a voucher it no longer takes); none when it would.
std::optional<QString> refusalOf(const DemoSync::Json& order) {
    const QString voucher = textOf(order, "voucher_name").trimmed();
    return voucher.isEmpty() ? std::nullopt : demoVoucherRefusal(voucher);
}

// A batch is made whole or not at all: one order the back end will not make refuses the batch
// with that order's reason, so a till sending it again order by order gets the others made.
std::optional<QString> refusalOfBatch(const DemoSync::Json& orders) {
    // The first refusal ends the search. This runs before anything is stored, so there is nothing
    // to undo.
    for (const DemoSync::Json& order : orders)
        if (std::optional<QString> reason = refusalOf(order))
            return reason;
    return std::nullopt;
}

} // namespace

DemoSyncMode DemoSyncMode::parse(const QString& text) {
    // Trimming lets a control file end in a newline and still match "hold".
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("hold"))
        return {Kind::Hold, {}};
    if (trimmed.startsWith(QLatin1String("refuse"))) {
        // Skips the six letters of "refuse": "refuse Closed today" gives "Closed today", and the
        // bare word gets the default message.
        const QString message = trimmed.mid(6).trimmed();
        return {Kind::Refuse,
                message.isEmpty() ? QStringLiteral("The back end refused the upload.") : message};
    }
    return {};
}

DemoSync::DemoSync(QObject* parent)
    : QObject(parent) {
    m_state = Json::object();
    // The first order made gets id "9001" and number "POS-9001".
    m_state["next_order_id"] = 9001;
    m_state["orders"] = Json::array();
    m_state["phone_orders"] = Json::array();
}

void DemoSync::setStateFile(const QString& path) {
    m_stateFile = path;
    load();
}

void DemoSync::load() {
    if (m_stateFile.isEmpty())
        return;
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // With exceptions switched off, bad JSON gives a discarded value, which fails the object test
    // below instead of throwing.
    Json stored = Json::parse(file.readAll().toStdString(), nullptr, false);
    // The whole shape is checked before the state is replaced, because accept() reads the id as an
    // integer and the const accessors need both lists to exist.
    if (stored.is_object() && stored.contains("orders") && stored["orders"].is_array() &&
        stored.contains("phone_orders") && stored["phone_orders"].is_array() &&
        stored.contains("next_order_id") && stored["next_order_id"].is_number_integer())
        m_state = std::move(stored);
    else
        qWarning() << "[demo back end] sync state file unreadable; starting empty";
}

void DemoSync::save() const {
    if (m_stateFile.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the real one on commit, so an interrupted
    // write leaves the earlier state in place.
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "[demo back end] sync state not written";
        return;
    }
    file.write(QByteArray::fromStdString(m_state.dump(2)));
    file.commit();
}

void DemoSync::setMode(DemoSyncMode mode) {
    m_mode = std::move(mode);
    if (m_mode.kind != DemoSyncMode::Kind::Hold)
        releaseHeld();
}

DemoSyncMode DemoSync::mode() const {
    // A control file that can be opened wins over the mode set in code; otherwise m_mode applies.
    if (!m_controlFile.isEmpty()) {
        QFile file(m_controlFile);
        if (file.open(QIODevice::ReadOnly))
            return DemoSyncMode::parse(QString::fromUtf8(file.readAll()));
    }
    return m_mode;
}

void DemoSync::releaseHeld() {
    // The list is emptied before writing, so a held answer is not sent twice.
    const QList<Held> held = std::exchange(m_held, {});
    // The QPointer turns null when its socket is deleted while the answer waits; a till that has
    // hung up is skipped too.
    for (const Held& answer : held)
        if (answer.socket && answer.socket->state() == QAbstractSocket::ConnectedState)
            writeResponse(answer.socket, 200, "application/json; charset=utf-8", answer.body);
}

DemoSync::Answer DemoSync::accept(const QString& apiPath, const DemoMerchant& merchant,
                                  const Pairs& query, const Json& orders) {
    const bool phone = apiPath == QLatin1String(kPhonePath);
    Json results = Json::array();
    // An ordered_json object keeps its members in a vector, so adding a key to m_state would
    // invalidate this reference. The keys used in the loop already exist, so none is added.
    Json& held = m_state[phone ? "phone_orders" : "orders"];
    for (const Json& order : orders) {
        QString merchantId = textOf(order, "merchant_id");
        if (merchantId.isEmpty())
            merchantId = pairValue(query, QStringLiteral("merchant_id"));
        const QString localId = textOf(order, "local_order_id");
        Json entry = Json::object();
        if (!localId.isEmpty()) {
            // The search also sees orders added earlier in this batch: two entries with the same
            // merchant and local id both get the first one's number. An order without a local id
            // skips the search and is stored as new.
            const auto known = std::find_if(held.begin(), held.end(), [&](const Json& kept) {
                return textOf(kept, "merchant_id") == merchantId &&
                       textOf(kept, "local_order_id") == localId;
            });
            if (known != held.end()) {
                entry["local_order_id"] = utf8(localId);
                entry["order_id"] = (*known)["order_id"];
                entry["order_number"] = (*known)["order_number"];
                results.push_back(std::move(entry));
                continue;
            }
        }
        const qint64 id = m_state["next_order_id"].get<qint64>();
        m_state["next_order_id"] = id + 1;
        Json kept = Json::object();
        kept["merchant_id"] = utf8(merchantId);
        kept["local_order_id"] = utf8(localId);
        kept["order_id"] = std::to_string(id);
        kept["order_number"] = "POS-" + std::to_string(id);
        // What the till sent, without the POS user's key.
        Json copy = order;
        // Erasing by key throws on a value that is not an object.
        if (copy.is_object())
            copy.erase("pos_keys");
        kept["order"] = std::move(copy);
        held.push_back(kept);
        if (!localId.isEmpty())
            entry["local_order_id"] = utf8(localId);
        entry["order_id"] = kept["order_id"];
        entry["order_number"] = kept["order_number"];
        results.push_back(std::move(entry));
    }
    Q_UNUSED(merchant);
    Json details = Json::object();
    details["orders"] = std::move(results);
    return {200, envelopeOf(1,
                            phone ? QStringLiteral("Phone orders synced successfully")
                                  : QStringLiteral("Orders synced successfully"),
                            std::move(details))};
}

bool DemoSync::handle(const QString& apiPath, const DemoMerchant& merchant, const Pairs& query,
                      const QByteArray& body, QTcpSocket* socket) {
    if (apiPath != QLatin1String(kOrdersPath) && apiPath != QLatin1String(kPhonePath))
        return false;
    const Json parsed = Json::parse(body.toStdString(), nullptr, false);
    const bool readable =
        parsed.is_object() && parsed.contains("orders") && parsed["orders"].is_array();
    // Recorded before the checks, so refused uploads count as seen; an unreadable body counts with
    // 0 orders.
    m_seen.append({apiPath, readable ? int(parsed["orders"].size()) : 0});

    Answer answer;
    // Read once, so a control file changed meanwhile cannot give the refuse test and the hold test
    // different modes.
    const DemoSyncMode current = mode();
    const DemoUser* user = merchant.userByPosKey(pairValue(query, QStringLiteral("pos_keys")));
    if (!readable) {
        answer = {200, envelopeOf(2, QStringLiteral("The request holds no orders."))};
    } else if (!user || pairValue(query, QStringLiteral("merchant_id")) != merchant.merchantId) {
        answer = {200, envelopeOf(2, QStringLiteral("Invalid POS key"))};
    } else if (current.kind == DemoSyncMode::Kind::Refuse) {
        // Vouchers are checked on the orders path alone; phone carts go straight to accept().
        answer = {200, envelopeOf(2, current.message)};
    } else if (const std::optional<QString> reason = apiPath == QLatin1String(kOrdersPath)
                                                         ? refusalOfBatch(parsed["orders"])
                                                         : std::nullopt) {
        answer = {200, envelopeOf(2, *reason)};
    } else {
        answer = accept(apiPath, merchant, query, parsed["orders"]);
        // Saved before the signal and the answer, so a till is not told of an order before the
        // state has been written out.
        save();
        emit batchStored(apiPath, int(parsed["orders"].size()));
        qInfo().noquote() << QStringLiteral("[demo back end] stored %1 order(s) from %2")
                                 .arg(parsed["orders"].size())
                                 .arg(apiPath);
    }
    const QByteArray bytes = QByteArray::fromStdString(answer.body.dump());
    // Hold delays successful answers alone; a refusal leaves at once. The request still counts as
    // taken, hence true.
    if (current.kind == DemoSyncMode::Kind::Hold && answer.body.value("code", 0) == 1) {
        qInfo().noquote() << QStringLiteral("[demo back end] holding the answer");
        m_held.append({socket, bytes});
        return true;
    }
    writeResponse(socket, answer.status, "application/json; charset=utf-8", bytes);
    return true;
}

} // namespace demobackend

#include "moc_demo_sync.cpp"
