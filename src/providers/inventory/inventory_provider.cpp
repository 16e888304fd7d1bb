/*
 * Asks the server whether an item may be added in the wanted quantity and answers with two values:
 * whether inventory is enabled and whether the add may go on. A check that fails lets the add
 * through with inventory switched off; only a readable answer with code 1 can refuse it. Failures
 * met while the object lives are announced by a sound and a message before failOpen builds the
 * result. The object can vanish during either await, so its members are used again only after self
 * has been tested.
 */
#include "providers/inventory/inventory_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/number_text.h"
#include "platform/device_info.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcInventory, "pos.inventory")

InventoryProvider::InventoryProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                                     QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api) {}

void InventoryProvider::setInventoryEnabled(bool enabled) {
    // Listeners hear only real changes, so a row of failed checks signals at most once.
    if (m_inventoryEnabled == enabled)
        return;
    m_inventoryEnabled = enabled;
    emit changed();
}

InventoryProvider::Result InventoryProvider::failOpen() {
    setInventoryEnabled(false);
    return Result{false, true};
}

// The texts are taken by value because the coroutine goes on after the caller's expression has
// ended, when references to temporaries would dangle.
QCoro::Task<InventoryProvider::Result>
InventoryProvider::checkInventory(QString categoryId, QString itemId, QString notes, QString price,
                                  qint64 qty, QString transactionType, QString twoFlavors) {
    // The window may close (and take this object) while the check is awaited; the add that asked
    // is then let through (and stops on its own).
    const QPointer<InventoryProvider> self(this);
    // Built before the first await and returned without failOpen, which would write to the
    // destroyed object.
    const Result gone{false, true};
    try {
        const model::UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!self)
            co_return gone;
        const QString device = platform::getDeviceInfo().computerName;
        const api::Params query = {
            {QStringLiteral("device_id"), device},
            {QStringLiteral("device_uiid"), device},
            {QStringLiteral("device_platform"), QStringLiteral("windows")},
            {QStringLiteral("code_version"), QStringLiteral("2.3")},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("pos_keys"), user.posKey},
            {QStringLiteral("merchant_id"), user.merchantId},
            {QStringLiteral("pos_user_id"), user.posUserId},
            {QStringLiteral("transaction_type"), transactionType},
        };
        const api::Params form = {
            {QStringLiteral("category_id"), categoryId},
            {QStringLiteral("item_id"), itemId},
            {QStringLiteral("price"), price},
            {QStringLiteral("qty"), model::wholeText(qty)},
            {QStringLiteral("two_flavors"), twoFlavors},
            {QStringLiteral("notes"), notes},
        };
        const api::ApiResponse reply =
            co_await m_api.postForm(QStringLiteral("/inventorychk"), query, form, m_timeout);
        if (!self)
            co_return gone;
        // Catches a missing answer and a 200 whose body is not an object. Another status with an
        // unreadable body falls to the next test.
        if (!reply.hasAnswer() || (reply.status == 200 && !reply.json.is_object())) {
            // errorText never quotes the address or a parameter.
            const QString why = reply.hasAnswer() ? QStringLiteral("The answer could not be read")
                                                  : reply.errorText;
            qCWarning(lcInventory) << "inventory check failed:" << why;
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(why + QStringLiteral(". ") + kVerifyFailed);
            co_return failOpen();
        }
        if (reply.status != 200) {
            m_feedback.playSound(feedback::Sound::Failure);
            m_feedback.showMsg(kVerifyFailed);
            co_return failOpen();
        }
        // From here the status is 200 and the body is an object, which the lookup of "msg" below
        // relies on. A reply without a code gives an empty optional, which does not equal 1 and so
        // ends as a failed check.
        const std::optional<qint64> code = reply.codeOrNumericText();
        if (code == 1 && reply.details.is_object()) {
            // Only the text "1" counts as yes. A missing key, the number 1 or true counts as no.
            const auto isTextOne = [&](const char* key) {
                return reply.details.contains(key) && reply.details[key].is_string() &&
                       reply.details[key].get<std::string>() == "1";
            };
            const bool enabled = isTextOne("inventory_enabled");
            // Stock matters only while inventory is enabled: "1" with stock "0" gives enabled and
            // refused, while "0" allows the add whatever the stock field says.
            const bool allowed = !enabled || isTextOne("stock_verified");
            setInventoryEnabled(enabled);
            co_return Result{enabled, allowed};
        }
        m_feedback.playSound(feedback::Sound::Failure);
        // An absent or null message is replaced by the general text.
        const bool hasMsg = reply.json.contains("msg") && !reply.json["msg"].is_null();
        m_feedback.showMsg(hasMsg ? reply.msg : kCheckFailed);
        co_return failOpen();
    } catch (const std::exception& error) {
        // Logged before the test of self because it uses no member.
        qCWarning(lcInventory) << "inventory check failed:" << error.what();
        if (!self)
            co_return gone;
        m_feedback.playSound(feedback::Sound::Failure);
        QString why = QString::fromUtf8(error.what()).trimmed();
        // The joining text brings its own full stop, so "Timed out..." is cut to "Timed out"
        // before the rest is added.
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        m_feedback.showMsg(why + QStringLiteral(". ") + kVerifyFailed);
        co_return failOpen();
    }
}

#include "moc_inventory_provider.cpp"
