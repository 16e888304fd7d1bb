/*
 * Provides the version text and build date of the application from a version record and a bundled
 * JSON build record. initialize() settles the version text once, falling back to the build count
 * when the version record has no version. The build record is read when a getter first needs it
 * and is then kept in a shared state, which the setters and reset() change.
 */
#include "utils/version_helper.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include "utils/bounded_json.h"

#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcVersion, "pos.version")

using Json = boundedjson::Json;

struct State {
    QString assetPath = QStringLiteral(":/tools/build_count.json");
    std::function<VersionHelper::VersionRecord()> recordSource;
    std::optional<Json> buildRecord;
    std::optional<QString> versionText;
    bool initialising = false;
};

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
State& state() {
    static State s;
    return s;
}

VersionHelper::VersionRecord platformVersionRecord() {
    // The executable carries no separate build number on this platform.
    return {QCoreApplication::applicationVersion(), QString()};
}

// The value under key at the top level of the record, else inside "prod", else inside "dev".
const Json* findBuildValue(const Json& record, const char* key) {
    // A top-level key wins even when its value is null; the sections are not searched then.
    if (const auto it = record.find(key); it != record.end())
        return &*it;
    for (const char* section : {"prod", "dev"}) {
        const auto sub = record.find(section);
        if (sub == record.end() || !sub->is_object())
            continue;
        if (const auto it = sub->find(key); it != sub->end())
            return &*it;
    }
    return nullptr;
}

} // namespace

void VersionHelper::loadBuildCount() {
    QFile file(state().assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    std::optional<Json> parsed = boundedjson::parse(bytes);
    // A file that is missing, unparsable or not an object leaves the record unset, so the next
    // getter tries to load it again.
    if (parsed && parsed->is_object())
        state().buildRecord = std::move(*parsed);
}

int VersionHelper::getBuildCount() {
    if (!state().buildRecord)
        loadBuildCount();
    if (!state().buildRecord)
        return 1;
    // The pointer leads into the cached record and must not outlive it.
    const Json* count = findBuildValue(*state().buildRecord, "count");
    if (!count)
        return 1;
    // Tested before the signed case so that values beyond the range of qint64 are compared as
    // unsigned. A count that does not fit an int gives 1.
    if (count->is_number_unsigned()) {
        const auto value = count->get<quint64>();
        return value <= quint64(std::numeric_limits<int>::max()) ? static_cast<int>(value) : 1;
    }
    if (count->is_number_integer()) {
        const auto value = count->get<qint64>();
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
                   ? static_cast<int>(value)
                   : 1;
    }
    // Any other value is tried as text: the string " 42 " gives 42, while a fraction such as 3.5
    // fails to convert and gives 1.
    const QString text = count->is_string() ? QString::fromStdString(count->get<std::string>())
                                            : QString::fromStdString(count->dump());
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 1;
}

QString VersionHelper::getBuildDate() {
    if (!state().buildRecord)
        loadBuildCount();
    if (!state().buildRecord)
        return QString();
    const Json* date = findBuildValue(*state().buildRecord, "date");
    if (!date || date->is_null())
        return QString();
    return date->is_string() ? QString::fromStdString(date->get<std::string>())
                             : QString::fromStdString(date->dump());
}

void VersionHelper::initialize() {
    State& s = state();
    // The first result stays until reset(). The flag makes a call from inside the record source
    // return at once instead of recursing.
    if (s.versionText || s.initialising)
        return;
    s.initialising = true;
    const VersionRecord record = s.recordSource ? s.recordSource() : platformVersionRecord();
    std::optional<QString> candidate;
    if (!record.version.isEmpty()) {
        // Version "1.4.0" with build number "27" becomes "1.4.0+27".
        candidate = record.buildNumber.isEmpty()
                        ? record.version
                        : record.version + QLatin1Char('+') + record.buildNumber;
    }
    s.versionText = candidate ? *candidate : QString::number(getBuildCount());
    s.initialising = false;
    qCInfo(lcVersion).noquote() << "version" << *s.versionText;
}

// Before initialize() has run, the version reads "v1"; the date is empty when the record has none.
VersionHelper::VersionInfo VersionHelper::getVersionInfo() {
    return {QStringLiteral("v") + state().versionText.value_or(QStringLiteral("1")),
            getBuildDate()};
}

std::optional<QString> VersionHelper::versionText() {
    return state().versionText;
}

void VersionHelper::setBuildAssetPath(const QString& path) {
    state().assetPath = path;
    // Dropping the cached record makes the next getter read the new path; a version text already
    // settled stays as it is.
    state().buildRecord.reset();
}

void VersionHelper::setVersionRecordSource(std::function<VersionRecord()> source) {
    state().recordSource = std::move(source);
}

// Clears the results but keeps the asset path and the record source, so initialize() can run again
// with the same inputs.
void VersionHelper::reset() {
    state().buildRecord.reset();
    state().versionText.reset();
    state().initialising = false;
}
