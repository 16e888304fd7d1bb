/*
 * Holds preferences as one JSON object, read from its file on first access and served from memory
 * afterwards. Getters go through data() and return none for a missing key or a value of another
 * type. Setters and remove() change a copy of the whole object and pass it to write(), which saves
 * the file before it replaces the copy in memory.
 */
#include "platform/preference_store.h"

#include "utils/bounded_json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <limits>
#include <memory>
#include <stdexcept>

namespace platform {

PreferenceStore& PreferenceStore::instance()
{
    // Re-resolved on each call so that a changed application-data folder (a test's temporary home)
    // never reads or writes the previous one's file.
    static std::unique_ptr<PreferenceStore> store;
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/preferences.json");
    // A new path destroys the old store, so a reference kept from an earlier call is then no
    // longer valid.
    if (!store || store->filePath() != path)
        store = std::make_unique<PreferenceStore>(path);
    return *store;
}

PreferenceStore::PreferenceStore(QString filePath) : m_path(std::move(filePath)) {}

void PreferenceStore::reload()
{
    m_data.reset();
}

// The reference points into m_data, so it must not be used after a write() or reload().
const PreferenceStore::Json& PreferenceStore::data()
{
    if (m_data)
        return *m_data;
    Json loaded = Json::object();
    QFile file(m_path);
    // A file that is absent or cannot be opened gives an empty object without a warning; only
    // content that fails to parse as an object is logged.
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        std::optional<Json> parsed = boundedjson::parse(bytes);
        if (parsed && parsed->is_object())
            loaded = std::move(*parsed);
        else
            qWarning() << "preferences: unreadable file, starting empty:" << m_path;
    }
    m_data = std::move(loaded);
    return *m_data;
}

void PreferenceStore::write(Json next)
{
    // QSaveFile does not create folders, and on a first run the data folder may not exist yet.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    const std::string text = next.dump();
    // The order matters: commit() puts the new file in place, so it runs only after the open and a
    // complete write. On any failure the throw comes before m_data is touched.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw std::runtime_error("The preferences could not be saved: " +
                                 file.errorString().toStdString());
    }
    m_data = std::move(next);
}

std::optional<bool> PreferenceStore::getBool(const QString& key)
{
    const Json& d = data();
    const auto it = d.find(key.toStdString());
    if (it == d.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<QString> PreferenceStore::getString(const QString& key)
{
    const Json& d = data();
    const auto it = d.find(key.toStdString());
    if (it == d.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> PreferenceStore::getInt(const QString& key)
{
    const Json& d = data();
    const auto it = d.find(key.toStdString());
    if (it == d.end())
        return std::nullopt;
    // nlohmann counts unsigned numbers as integers too, so they are excluded here and
    // range-checked below. The same number can take either form: setInt(5) stores a signed 5,
    // while nlohmann's parser reads 5 as unsigned.
    if (it->is_number_integer() && !it->is_number_unsigned())
        return it->get<qint64>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<quint64>();
        // 9223372036854775807 still fits; 9223372036854775808 gives none instead of wrapping to a
        // negative number.
        if (value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    return std::nullopt;
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key)
{
    const Json& d = data();
    const auto it = d.find(key.toStdString());
    if (it == d.end() || !it->is_array())
        return std::nullopt;
    QStringList list;
    for (const Json& entry : *it) {
        // One entry of another type rejects the whole list, so ["a", 1] gives none, not ["a"].
        if (!entry.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(entry.get<std::string>()));
    }
    return list;
}

void PreferenceStore::setBool(const QString& key, bool value)
{
    Json next = data();
    // Replaces whatever the key held, of any type; a text overwritten this way makes getString()
    // return none.
    next[key.toStdString()] = value;
    write(std::move(next));
}

void PreferenceStore::setString(const QString& key, const QString& value)
{
    Json next = data();
    next[key.toStdString()] = value.toStdString();
    write(std::move(next));
}

void PreferenceStore::setInt(const QString& key, qint64 value)
{
    Json next = data();
    next[key.toStdString()] = value;
    write(std::move(next));
}

void PreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    // A default Json would be null; an explicit array makes an empty list save as [] and read back
    // as an empty list, not as none.
    Json list = Json::array();
    for (const QString& entry : value)
        list.push_back(entry.toStdString());
    Json next = data();
    next[key.toStdString()] = std::move(list);
    write(std::move(next));
}

bool PreferenceStore::contains(const QString& key)
{
    // True for a stored null or a value of an unexpected type as well, where the typed getters
    // return none.
    return data().contains(key.toStdString());
}

void PreferenceStore::remove(const QString& key)
{
    Json next = data();
    // Erasing an absent key changes nothing, yet the file is still written and a failure still
    // throws.
    next.erase(key.toStdString());
    write(std::move(next));
}

} // namespace platform
