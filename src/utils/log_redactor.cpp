#include "log_redactor.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace logging {

namespace {

// Longest first, so that an alternation never settles on a shorter key that is a prefix.
const QString kKeyAlternation = QStringLiteral(
    "google_api_key|refresh_token|access_token|merchant_key|merchantKey|mapsApiKey|pos_keys|"
    "password|pos_key|api_key|token|key");

// key=value in a query string or form body. The key must not be the tail of a longer name
// ("monkey=" is no "key="); the value ends where the pair does.
const QRegularExpression& pairPattern() {
    thread_local const QRegularExpression re(
        QStringLiteral(R"re((?<![A-Za-z0-9_.%-])(?:%1)=\K[^&#\s"'<>\\]*)re").arg(kKeyAlternation),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// "key": value in JSON text, for a string, number or boolean value.
const QRegularExpression& jsonPattern() {
    thread_local const QRegularExpression re(
        QStringLiteral(
            R"re("(?:%1)"\s*:\s*\K(?:"(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*|true|false))re")
            .arg(kKeyAlternation),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The same inside a JSON text that was stored as a JSON string, where every quote of the inner
// text reads \" and every backslash \\.
const QRegularExpression& escapedJsonPattern() {
    thread_local const QRegularExpression re(
        QStringLiteral(
            R"re(\\"(?:%1)\\"\s*:\s*\K(?:\\"(?:[^\\"]|\\[^"\\]|\\\\(?:[^\\]|\\.))*\\"|)re"
            R"re(-?[0-9][0-9.eE+-]*|true|false))re")
            .arg(kKeyAlternation),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString replaceMatches(const QString& text, const QRegularExpression& re, const QString& with) {
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QMutex& secretsMutex() {
    static QMutex mutex;
    return mutex;
}

QStringList& secrets() {
    static QStringList list;
    return list;
}

// The forms in which a value reaches a log line: as typed, percent-encoded in a query or form
// body, and escaped inside a JSON string.
QStringList spellings(const QString& value) {
    QStringList forms{value};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    if (!forms.contains(encoded))
        forms << encoded;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    if (!forms.contains(escaped))
        forms << escaped;
    return forms;
}

} // namespace

QString redact(const QString& text) {
    const QString mask = QString::fromLatin1(kRedacted);
    QString out = replaceMatches(text, pairPattern(), mask);
    out = replaceMatches(out, jsonPattern(), QLatin1Char('"') + mask + QLatin1Char('"'));
    out = replaceMatches(out, escapedJsonPattern(),
                         QLatin1String("\\\"") + mask + QLatin1String("\\\""));

    QStringList values;
    {
        QMutexLocker lock(&secretsMutex());
        values = secrets();
    }
    for (const auto& value : values) {
        for (const auto& form : spellings(value))
            out.replace(form, mask);
    }
    return out;
}

void addSecret(const QString& value) {
    if (value.isEmpty())
        return;
    QMutexLocker lock(&secretsMutex());
    auto& list = secrets();
    if (list.contains(value))
        return;
    list << value;
    // A longer secret that contains a shorter one must be masked whole, before the shorter one
    // breaks it up.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void removeSecret(const QString& value) {
    QMutexLocker lock(&secretsMutex());
    secrets().removeAll(value);
}

void clearSecrets() {
    QMutexLocker lock(&secretsMutex());
    secrets().clear();
}

} // namespace logging
