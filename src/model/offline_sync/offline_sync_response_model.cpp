/*
 * Reads the server's answer to an upload into a record and writes it back. fromJson is lenient
 * about the code and the message but throws when "get" or "post" has the wrong shape; null counts
 * as missing for both. toJson writes all five keys, with null for an absent "get".
 */
#include "model/offline_sync/offline_sync_response_model.h"

#include "model/number_text.h"

namespace model {

namespace {

qint64 codeOf(const Json* value) {
    if (value && value->is_number_integer())
        return value->get<qint64>();
    if (value && value->is_number_unsigned()) {
        const auto whole = value->get<std::uint64_t>();
        if (whole <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(whole);
        return 0;
    }
    // A real number, a text or nothing: its text form must be a plain decimal whole number.
    const QString text = value ? textForm(*value) : QStringLiteral("null");
    bool ok = false;
    // The fixed base 10 reads "010" as 10 and refuses "0x1". A missing key arrives as the text
    // "null", which does not parse and so gives 0.
    const qint64 parsed = text.toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

} // namespace

OfflineSyncResponseModel OfflineSyncResponseModel::fromJson(const Json& json) {
    requireObject(json, "sync answer");
    OfflineSyncResponseModel answer;
    answer.code = codeOf(findKey(json, "code"));
    if (const Json* msg = findKey(json, "msg"); msg && !msg->is_null())
        answer.msg = textForm(*msg);
    // Copied whole, whatever its kind, so details can be a text, a list, an object or null.
    if (const Json* details = findKey(json, "details"))
        answer.details = *details;
    if (const Json* get = findKey(json, "get"); get && !get->is_null()) {
        if (!get->is_object())
            throw TypeError(QStringLiteral("get"), QStringLiteral("object"), kindName(*get));
        answer.get = *get;
    }
    if (const Json* post = findKey(json, "post"); post && !post->is_null()) {
        if (!post->is_array())
            throw TypeError(QStringLiteral("post"), QStringLiteral("list"), kindName(*post));
        answer.post = *post;
    }
    return answer;
}

Json OfflineSyncResponseModel::toJson() const {
    Json out = Json::object();
    out["code"] = code;
    out["msg"] = jsonText(msg);
    out["details"] = details;
    out["get"] = get ? *get : Json(nullptr);
    out["post"] = post;
    return out;
}

} // namespace model
