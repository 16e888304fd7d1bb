/*
 * Loads today's orders and single orders from the back end, keeps what the order pages show, and
 * sends status changes such as accept and decline. Each request reads the stored user, builds its
 * query from that identity and awaits the reply, so the provider may be destroyed or the user
 * logged out in between. A QPointer guards against the first; counters for list loads, detail
 * loads and sessions sort out late answers. Errors in reading a reply are thrown and caught within
 * the same coroutine, then told through the feedback object. Shown state is replaced after a reply
 * has been read in full, followed by changed().
 */
#include "providers/all_orders/all_orders_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/item_model.h"
#include "providers/all_orders/order_money.h"
#include "providers/order/request_identity.h"
#include "utils/order_status_actions.h"
#include "utils/text_helpers.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcAllOrders, "pos.allorders")

namespace {

// The identity every call of this area carries, up to (not including) the call's own keys.
api::Params identityHead(const model::UserDetailsModel& user) {
    return {{QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId}};
}

// One id goes out under both device keys. Calls add their own keys between identityHead() and this
// tail, except mark_viewed, which follows it.
void appendDeviceTail(api::Params& query, const model::UserDetailsModel& user) {
    const QString device = cart::deviceIdForUser(user);
    query.append({QStringLiteral("device_id"), device});
    query.append({QStringLiteral("device_uiid"), device});
    query.append({QStringLiteral("device_platform"), QStringLiteral("windows")});
    query.append({QStringLiteral("code_version"), QStringLiteral("2.3")});
}

// A reply without a code logs "none", which keeps it apart from a code of 0.
QString codeForLog(const api::ApiResponse& reply) {
    return reply.code ? QString::number(*reply.code) : QStringLiteral("none");
}

// Closes the popup a load opened on every way out of it.
class PopupGuard {
public:
    // m_feedback doubles as the "popup is open" flag: with `open` false it is null, and the handle
    // 0 is not used.
    PopupGuard(feedback::UserFeedback* feedback, bool open)
        : m_feedback(open ? feedback : nullptr)
        , m_handle(open ? feedback->showLoadingPopup() : 0) {}
    ~PopupGuard() { close(); }
    // May be called early and again by the destructor; clearing the pointer makes the second call
    // do nothing.
    void close() {
        if (m_feedback)
            m_feedback->closeLoadingPopup(m_handle);
        m_feedback = nullptr;
    }
    // A copy would close the same popup twice.
    PopupGuard(const PopupGuard&) = delete;
    PopupGuard& operator=(const PopupGuard&) = delete;

private:
    // Not owned. The guard lives in a coroutine's frame across its waits, so the feedback object
    // has to outlive the whole load.
    feedback::UserFeedback* m_feedback;
    feedback::PopupHandle m_handle;
};

// Waits without blocking the event loop. A length of zero or less finishes at once, without a
// timer.
QCoro::Task<void> pause(std::chrono::milliseconds length) {
    if (length.count() <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(length);
    co_await timer;
}

} // namespace

// Completes an order's lines in place with the name and photo from the local item store and a
// total worked out from the ordered items. An order without `data` is left as it is.
void enrichOrderLines(model::OrderDataModel& order) {
    if (!order.data)
        return;
    model::Data& record = *order.data;
    // The item lookup needs this category besides the id; it comes from the order's type and its
    // phone-order flag, so it is the same for all lines.
    const QString category = getOrderCategoryStringTranslated(
        record.transType, record.isPhoneOrder == QLatin1String("1"));
    // Matched to the lines by position: entry i belongs to line i.
    const QList<const model::OrderDetailItem*> ordered = allorders::orderedItems(order);
    for (qsizetype i = 0; i < record.itemsDetailsList.size(); ++i) {
        model::CartItem& line = record.itemsDetailsList[i];
        const model::ItemModel item =
            LocalDatabase::getSpecificItemsByIdFromHive(line.itemId, category);
        // An item not in the local store loses its name and photo, but its total is still set
        // below.
        if (item.itemId.isEmpty()) {
            line.itemName.clear();
            line.photo.clear();
        } else {
            line.itemName = item.itemName;
            // A known item without a photo gets the placeholder text, whereas an unknown item's
            // photo is left empty.
            const QString photo = item.photoUrl.value_or(QString());
            line.photo = photo.isEmpty() ? QStringLiteral("Url Holder") : photo;
        }
        // value(i) gives a null pointer when there are fewer ordered items than lines; the line's
        // present total goes along as the second argument.
        line.totalPrice = allorders::lineTotalText(ordered.value(i), line.totalPrice);
    }
}

// Both references are kept, not owned, and must outlive the provider and its running requests.
AllOrdersProvider::AllOrdersProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                                     QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api) {}

QString AllOrdersProvider::getCurrencySign(const QString& moneyText) {
    return allorders::currencySignOf(moneyText);
}

void AllOrdersProvider::logout() {
    // A load still under way must not bring the old user's orders back.
    ++m_listRequest;
    ++m_detailsRequest;
    // The session number makes a details load hand back nothing after a logout. The details
    // counter alone would not do that, as an overtaken load still returns its order.
    ++m_session;
    m_todayOrders.clear();
    m_totalSale = 0.0;
    m_listCurrencySign.clear();
    m_detailsCurrencySign.clear();
    m_currentOrderDetails = model::OrderDataModel{};
}

QCoro::Task<QList<model::OrdersModel>>
AllOrdersProvider::getAllOrdersOfTodayForCashier(feedback::UserFeedback* context) {
    // Each co_await can resume after the provider was destroyed, so `self` is checked before a
    // member is touched again.
    const QPointer<AllOrdersProvider> self(this);
    // The newest load wins. If load 1 is waiting when load 2 starts, the counter stands at 2, and
    // the answer to load 1 is dropped without message, sound or signal.
    const quint64 request = ++m_listRequest;
    const auto isLatest = [&self, request] { return self && self->m_listRequest == request; };
    const QString path = QStringLiteral("/getallOrderslisttodaybycashier");
    QList<model::OrdersModel> parsed;
    bool failed = false;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return {};
        api::Params query = identityHead(user);
        appendDeviceTail(query, user);
        const api::ApiResponse reply = co_await m_api.postQuery(path, query);
        if (!isLatest())
            co_return {};
        qCInfo(lcAllOrders) << "today's orders:" << path << "status" << reply.status << "code"
                            << codeForLog(reply);
        // The throws in this block all end in the catch below and so in one message; their texts
        // go to the log.
        if (!reply.hasAnswer() || reply.status != 200)
            throw std::runtime_error("no usable answer");
        // An answer without "msg" reads it as ""; one that is there must be a text.
        const bool msgReadable =
            reply.json.is_object() && (!reply.json.contains("msg") || reply.msgIsText());
        if (!msgReadable || !reply.code)
            throw std::runtime_error("the answer's code or message has the wrong kind");
        // Three outcomes follow: code 1 with data replaces the list, code 1 without data empties
        // it, and another code reports a failure but leaves the earlier list and total standing.
        if (*reply.code == 1 && reply.details.is_object() && reply.details.contains("data")) {
            // A missing total_sale becomes a null value, which fails the number check below just
            // like a text would. The reference keeps the temporary alive.
            const api::Json& sale =
                reply.details.contains("total_sale") ? reply.details["total_sale"] : api::Json();
            if (!sale.is_number())
                throw std::runtime_error("total_sale is not a number");
            const api::Json& data = reply.details["data"];
            if (!data.is_array())
                throw std::runtime_error("data is not a list");
            // Read into a local list first: if the third entry throws, the page keeps its old
            // orders and total.
            for (const api::Json& entry : data)
                parsed.append(model::OrdersModel::fromJson(entry));
            // Only an answer read in full replaces what the page shows.
            m_totalSale = sale.get<double>();
            m_todayOrders = parsed;
            // The first order's total decides the sign for the whole list. An empty list has none
            // to offer, so the earlier sign stays.
            if (!parsed.isEmpty())
                m_listCurrencySign = allorders::listCurrencySignOf(parsed.first().totalWTax);
        } else if (*reply.code == 1) {
            m_todayOrders.clear();
            m_totalSale = 0.0;
            feedbackFor(context).playSound(feedback::Sound::Success);
            feedbackFor(context).showMsg(kNoOrdersToday);
        } else {
            // The message is the same as for an empty day; the sound is what differs.
            feedbackFor(context).playSound(feedback::Sound::Failure);
            feedbackFor(context).showMsg(kNoOrdersToday);
        }
    } catch (const std::exception& error) {
        qCWarning(lcAllOrders) << "today's orders failed:" << error.what();
        failed = true;
    }
    // Asked again because an exception skips the checks above: the provider may be gone or a newer
    // load under way, and the lines below use members.
    if (!isLatest())
        co_return {};
    if (failed) {
        // Drops entries read before a faulty one, so that the caller does not get part of a list.
        parsed.clear();
        feedbackFor(context).playSound(feedback::Sound::Failure);
        feedbackFor(context).showMsg(kListFailed);
    }
    // Sent after success, refusal and failure alike, once for each load that is still the latest.
    emit changed();
    co_return parsed;
}

// Differs from getOrdersDetailsForCashier() in its path and in leaving it to the caller whether
// the order is marked as viewed and a popup is shown.
QCoro::Task<std::optional<model::OrderDataModel>>
AllOrdersProvider::getNonPosOrderDetailsForCashier(feedback::UserFeedback* context, QString orderId,
                                                   bool markViewed, bool showLoading) {
    return fetchOrderDetails(context, QStringLiteral("/getOrderDetails_exceptpos/"),
                             QStringLiteral("online order details"), std::move(orderId), markViewed,
                             showLoading);
}

// Marks the order as viewed and shows the loading popup in all cases.
QCoro::Task<std::optional<model::OrderDataModel>>
AllOrdersProvider::getOrdersDetailsForCashier(feedback::UserFeedback* context, QString orderId) {
    return fetchOrderDetails(context, QStringLiteral("/getOrderDetails"),
                             QStringLiteral("order details"), std::move(orderId), true, true);
}

// Shared course of both details loads: open the popup, read the order, complete its lines, pause,
// close the popup, then publish or report. The texts are taken by value because the coroutine's
// frame must own them while it is suspended.
QCoro::Task<std::optional<model::OrderDataModel>>
AllOrdersProvider::fetchOrderDetails(feedback::UserFeedback* context, QString path, QString label,
                                     QString orderId, bool markViewed, bool showLoading) {
    const QPointer<AllOrdersProvider> self(this);
    const quint64 request = ++m_detailsRequest;
    // Kept beside the request number because the two decide different things: a changed session
    // discards the result, a newer request just keeps it from being shown.
    const quint64 session = m_session;
    // Settled before the first wait and used after it, so this object must live until the load
    // ends.
    feedback::UserFeedback* shown = &feedbackFor(context);
    // Opens now if asked to; an early co_return below closes it through the destructor.
    PopupGuard popup(shown, showLoading);
    std::optional<model::OrderDataModel> loaded =
        co_await readOrderDetails(path, label, orderId, markViewed);
    if (!self)
        co_return std::nullopt;
    if (loaded) {
        // Done before the order is published, so no page sees lines without their names and
        // totals.
        enrichOrderLines(*loaded);
        // The pause keeps a visible popup up for a moment after a quick answer; without a popup
        // its length is 0 and it ends at once.
        co_await pause(showLoading ? m_loadingPause : std::chrono::milliseconds(0));
        if (!self)
            co_return std::nullopt;
    }
    // Closed before any sound or message, and also when a logout discards the order just below.
    popup.close();
    if (!self || m_session != session)
        co_return std::nullopt;
    // The details shown before stay in place; the signal is sent all the same.
    if (!loaded) {
        shown->playSound(feedback::Sound::Failure);
        shown->showMsg(kDetailsFailed);
        emit changed();
        co_return std::nullopt;
    }
    // A load started later owns the shown details; this one still hands back its own order.
    if (m_detailsRequest == request) {
        m_currentOrderDetails = *loaded;
        // An order without totals falls back to a zero amount in dollars, written with the same
        // kind of HTML entity.
        m_detailsCurrencySign = getCurrencySign(
            loaded->totalDetails ? loaded->totalDetails->escapedTotal : QStringLiteral("&#36;0.0"));
        emit changed();
    }
    co_return loaded;
}

// Fetches and parses one order without touching the shown state or telling the user. An empty
// result stands for a failure as well as for a destroyed provider, so callers check their own
// pointer to tell them apart.
QCoro::Task<std::optional<model::OrderDataModel>>
AllOrdersProvider::readOrderDetails(QString path, QString label, QString orderId,
                                    bool markViewed) {
    const QPointer<AllOrdersProvider> self(this);
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return std::nullopt;
        api::Params query = identityHead(user);
        query.append({QStringLiteral("id"), orderId});
        appendDeviceTail(query, user);
        query.append({QStringLiteral("mark_viewed"),
                      markViewed ? QStringLiteral("1") : QStringLiteral("0")});
        const api::ApiResponse reply = co_await m_api.postQuery(path, query);
        if (!self)
            co_return std::nullopt;
        qCInfo(lcAllOrders) << label << path << "status" << reply.status << "code"
                            << codeForLog(reply);
        if (!reply.isOk())
            throw std::runtime_error("the back end did not deliver the order");
        // Checked before the access below, because indexing a constant JSON object with a missing
        // key is not allowed.
        if (!reply.details.is_object() || !reply.details.contains("data"))
            throw std::runtime_error("the answer holds no order");
        co_return model::OrderDataModel::fromJson(reply.details["data"]);
    } catch (const std::exception& error) {
        qCWarning(lcAllOrders) << label << "failed:" << error.what();
    }
    co_return std::nullopt;
}

// Passes neither action key nor notes, so the keys cancel_action and notes are left out of the
// query altogether.
QCoro::Task<bool> AllOrdersProvider::acceptOrder(feedback::UserFeedback* context, QString orderId,
                                                 QString reason) {
    return sendStatusAction({QStringLiteral("/AcceptOrder"), QStringLiteral("acceptOrder"),
                             kAcceptFailed, kAcceptWentWrong},
                            context, std::move(orderId), std::nullopt, std::move(reason),
                            std::nullopt);
}

// The action key says what is to happen to the order and is sent as cancel_action.
QCoro::Task<bool> AllOrdersProvider::orderOptions(QString actionKey,
                                                  feedback::UserFeedback* context, QString orderId,
                                                  QString reason, QString notes) {
    return sendStatusAction({QStringLiteral("/OrderOptions"), QStringLiteral("orderOptions"),
                             kUpdateFailed, kUpdateWentWrong},
                            context, std::move(orderId), std::move(actionKey), std::move(reason),
                            std::move(notes));
}

QCoro::Task<bool> AllOrdersProvider::declineOrder(feedback::UserFeedback* context, QString orderId,
                                                  QString reason, QString notes) {
    // Declining is one of the order options, so it shares their path and failure texts.
    return orderOptions(QStringLiteral("decline"), context, std::move(orderId), std::move(reason),
                        std::move(notes));
}

// Sends one status change and gives true when it is known to have taken effect. False comes after
// one failure sound and message, or silently when the provider is gone.
QCoro::Task<bool>
AllOrdersProvider::sendStatusAction(StatusRequest request, feedback::UserFeedback* context,
                                    QString orderId, std::optional<QString> actionKey,
                                    QString reason, std::optional<QString> notes) {
    const QPointer<AllOrdersProvider> self(this);
    feedback::UserFeedback* shown = &feedbackFor(context);
    // The text used unless a branch below finds a better one; it remains for exceptions and for
    // replies with a 4xx status.
    QString failure = request.wentWrongText;
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return false;
        api::Params query = identityHead(user);
        query.append({QStringLiteral("order_id"), orderId});
        // An absent value leaves the key out, while an empty one would still be sent; `reason`
        // goes along even when empty.
        if (actionKey)
            query.append({QStringLiteral("cancel_action"), *actionKey});
        query.append({QStringLiteral("reason"), reason});
        if (notes)
            query.append({QStringLiteral("notes"), *notes});
        appendDeviceTail(query, user);
        const api::ApiResponse reply = co_await m_api.postQuery(request.path, query);
        if (!self)
            co_return false;
        qCInfo(lcAllOrders) << request.logLabel << request.path << "status" << reply.status
                            << "code" << codeForLog(reply);
        // A 200 with a code is a clear yes or no. A 4xx counts as not done. The rest, such as a
        // 500, no answer, or a 200 without a code, leaves the outcome open and leads to reading
        // the order again.
        if (reply.hasAnswer() && reply.status == 200 && reply.code && reply.json.is_object()) {
            if (*reply.code == 1)
                co_return true;
            // The back end's own message is preferred; the prepared refusal text serves when "msg"
            // is missing or null.
            const bool hasMsg = reply.json.is_object() && reply.json.contains("msg") &&
                                !reply.json["msg"].is_null();
            failure = hasMsg ? reply.msg : request.refusedText;
        } else if (!(reply.hasAnswer() && reply.status >= 400 && reply.status < 500)) {
            // No answer says what became of the change: the order as the back end holds it now
            // does, and it is told as it is.
            const QString key = actionKey.value_or(QStringLiteral("accept"));
            // Uses the plain read, not fetchOrderDetails(), so that this check opens no popup and
            // leaves the shown details and their counter alone. The last argument asks for the
            // order not to be marked as viewed.
            const std::optional<model::OrderDataModel> now =
                co_await readOrderDetails(QStringLiteral("/getOrderDetails_exceptpos/"),
                                          QStringLiteral("order after a lost answer"), orderId,
                                          false);
            if (!self)
                co_return false;
            // The raw status from orderData comes first, then the one in data; an order with
            // neither gives an empty text.
            const QString status =
                now && now->orderData ? now->orderData->statusRaw
                : now && now->data    ? now->data->status
                                      : QString();
            if (!now) {
                // The second read failed too, so neither success nor failure may be claimed.
                failure = kActionUnknown;
            } else if (orderActionTookEffect(key, reason,
                                             now->orderData && now->orderData->requestCancel ==
                                                                   QLatin1String("1"),
                                             status)) {
                // The order already shows the requested change, so the caller gets the same answer
                // as after a normal success.
                qCInfo(lcAllOrders) << request.logLabel << "took effect; its answer was lost";
                co_return true;
            } else {
                // Names the status that the order really has; a blank one reads "unchanged".
                failure = kActionNotDone.arg(status.trimmed().isEmpty()
                                                 ? QStringLiteral("unchanged")
                                                 : toCapitalCase(status.trimmed()));
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcAllOrders) << "error in" << request.logLabel << error.what();
        // The wait may have thrown after the provider went away, in which case nobody is told.
        if (!self)
            co_return false;
    }
    // The failing branches meet here, so a failed action gives one sound and one message.
    shown->playSound(feedback::Sound::Failure);
    shown->showMsg(failure);
    co_return false;
}

#include "moc_all_orders_provider.cpp"
