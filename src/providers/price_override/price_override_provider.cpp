/*
 * Checks a typed price and applies it to one cart line, either in the local cart or through the
 * back end. updatePrice is the public entry and wraps update, which does the work, so that changed
 * is emitted in one place whatever path update took. Inside update, the outcomes shown to the user
 * go through the two helpers fail and succeed, which close the loading popup before they play a
 * sound and show a message. The provider may be destroyed during a wait, so self is tested before
 * members are used again.
 */
#include "providers/price_override/price_override_provider.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "model/number_text.h"
#include "providers/order/order_provider.h"
#include "providers/order/request_identity.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcPriceOverride, "pos.cart.price")
} // namespace

PriceOverrideProvider::PriceOverrideProvider(feedback::UserFeedback& feedback, api::ApiClient& api,
                                             OrderProvider& order, QObject* parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_api(api)
    , m_order(order) {}

// Surrounding blanks are ignored, so " 4.50 " gives 4.5. The sign is not judged here: "-3" is
// returned as a number and update turns it down.
std::optional<double> PriceOverrideProvider::readTypedPrice(const QString& text) {
    const std::optional<double> value = model::readRealNumber(text.trimmed());
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

QCoro::Task<bool> PriceOverrideProvider::updatePrice(QString cartId, bool isVariable,
                                                     QString quantity, QString rowId,
                                                     QString newPrice,
                                                     std::function<void()> closeDialog) {
    const QPointer<PriceOverrideProvider> self(this);
    const bool result =
        co_await update(cartId, isVariable, quantity, rowId, newPrice, std::move(closeDialog));
    // Emitted after failures too, so listeners must not take the signal as proof of a new price;
    // the returned bool tells that.
    if (self)
        emit changed();
    co_return result;
}

QCoro::Task<bool> PriceOverrideProvider::update(QString cartId, bool isVariable, QString quantity,
                                                QString rowId, QString newPrice,
                                                std::function<void()> closeDialog) {
    const QPointer<PriceOverrideProvider> self(this);
    // The helpers below use this local reference instead of the member, so fail can still run in
    // the catch after the request without reading through the provider.
    feedback::UserFeedback& shown = m_feedback;
    model::UserDetailsModel user;
    try {
        user = co_await LocalDatabase::getUserDetails();
    } catch (const std::exception& error) {
        // A failed read is not final here: the default-constructed user goes on through the same
        // checks as a stored one.
        qCWarning(lcPriceOverride) << "stored user not read:" << error.what();
    }
    if (!self)
        co_return false;
    const feedback::PopupHandle loader = shown.showLoadingPopup();
    const auto fail = [&](const QString& message) {
        shown.closeLoadingPopup(loader);
        shown.playSound(feedback::Sound::Failure);
        shown.showMsg(message);
        return false;
    };
    const auto succeed = [&](const QString& message) {
        shown.closeLoadingPopup(loader);
        // An empty std::function throws when called, and the argument is optional, hence the test.
        if (closeDialog)
            closeDialog();
        shown.playSound(feedback::Sound::Success);
        shown.showMsg(message, feedback::kSuccessGreen);
        return true;
    };

    const QString typed = newPrice.trimmed();
    const std::optional<double> price = readTypedPrice(typed);
    if (!price || *price <= 0)
        co_return fail(kNotPositive);
    // Only a cashier's cart lines offer the pencil; anyone else reaching here is refused
    // rather than sent to a route the back end turns down.
    if (!user.isCashier())
        co_return fail(kFailed);

    // A local cart is changed without any request, and cartId plays no part; the line is found
    // from rowId, isVariable and quantity.
    if (m_order.shouldHandleCartLocally(user)) {
        const bool changed =
            m_order.updateCartItemPriceLocally(isVariable, quantity, rowId, *price);
        co_return changed ? succeed(kUpdated) : fail(kFailed);
    }

    const QString device = cart::deviceIdForUser(user);
    const api::Params query = {
        {QStringLiteral("pos_keys"), user.posKey},
        {QStringLiteral("merchant_id"), user.merchantId},
        {QStringLiteral("pos_user_id"), user.posUserId},
        {QStringLiteral("phone_order"), QStringLiteral("1")},
        {QStringLiteral("cart_id"), cartId.isEmpty() ? kNoCartId : cartId},
        {QStringLiteral("row"), rowId},
        {QStringLiteral("updated_price"), typed},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("is_variable"), isVariable ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("device_id"), device},
        {QStringLiteral("device_uiid"), device},
        {QStringLiteral("device_platform"), QString()},
        {QStringLiteral("code_version"), QStringLiteral("2.3")},
    };
    api::ApiResponse reply;
    try {
        reply = co_await m_api.postQuery(QStringLiteral("/updateCartPrice"), query);
    } catch (const std::exception& error) {
        qCWarning(lcPriceOverride) << "price not sent:" << error.what();
        co_return fail(kCouldNot);
    }
    if (!self)
        co_return false;
    if (!reply.hasAnswer() || reply.status != 200 || !reply.code) {
        qCWarning(lcPriceOverride) << "price refused: status" << reply.status;
        co_return fail(kCouldNot);
    }
    const QString msg = reply.msgIsText() ? reply.msg : QString();
    // Any other code is a refusal, shown in the back end's own words; the text is empty when the
    // message was not text.
    if (*reply.code != 1)
        co_return fail(msg);
    // The back end has already taken the price at this point, so a failed reload is only logged
    // and the user is still told of the success.
    try {
        co_await m_order.loadCart();
    } catch (const std::exception& error) {
        qCWarning(lcPriceOverride) << "cart not reloaded:" << error.what();
    }
    if (!self)
        co_return false;
    co_return succeed(msg);
}

#include "moc_price_override_provider.cpp"
