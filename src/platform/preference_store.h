#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace platform {

// The key-value preference store: one JSON object in a file in the application-data folder.
// Values are kept in memory after the first read; every write replaces the file atomically
// (QSaveFile), so a crash mid-write leaves the previous file intact.
class PreferenceStore {
public:
    using Json = nlohmann::ordered_json;

    // The process-wide store over "<AppDataLocation>/preferences.json".
    static PreferenceStore& instance();

    explicit PreferenceStore(QString filePath);

    std::optional<bool> getBool(const QString& key);
    std::optional<QString> getString(const QString& key);
    // A whole number; none when absent or stored as anything else (a text, a fraction, a number
    // beyond 64 bits).
    std::optional<qint64> getInt(const QString& key);
    // A list of texts; none when absent, not a list, or holding anything but texts.
    std::optional<QStringList> getStringList(const QString& key);
    // Throws std::runtime_error when the file cannot be written; the value in memory is then
    // left as it was, so a failed write never reads back as done.
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);
    // Whether anything at all is stored under the key.
    bool contains(const QString& key);

    QString filePath() const { return m_path; }
    // Forgets what was read, so the next access reads the file again.
    void reload();

private:
    const Json& data();
    void write(Json next);

    QString m_path;
    std::optional<Json> m_data;
};

} // namespace platform
