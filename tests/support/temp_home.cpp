/*
 * Redirects the home and XDG folders by changing environment variables, and puts the old values
 * back on destruction. The variables belong to the whole process, so fixtures that overlap must
 * end in reverse order.
 */
#include "temp_home.h"

#include <QDir>
#include <QStandardPaths>

namespace testsupport {

namespace {
void setOrUnset(const char* name, const QByteArray& value)
{
    // Null means that the variable did not exist, while an empty value did and is restored as
    // empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

// The old values are saved in the initialisers, before the body overwrites them. The temporary
// directory is removed only after the destructor has restored them.
TempHome::TempHome()
    : m_oldHome(qgetenv("HOME")), m_oldData(qgetenv("XDG_DATA_HOME")),
      m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldDocs(qgetenv("XDG_DOCUMENTS_DIR")),
      m_oldCache(qgetenv("XDG_CACHE_HOME"))
{
    const QString root = m_dir.path();
    for (const char* sub : {"data", "config", "Documents", "cache"})
        QDir(root).mkpath(QLatin1String(sub));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
}

TempHome::~TempHome()
{
    setOrUnset("HOME", m_oldHome);
    setOrUnset("XDG_DATA_HOME", m_oldData);
    setOrUnset("XDG_CONFIG_HOME", m_oldConfig);
    setOrUnset("XDG_DOCUMENTS_DIR", m_oldDocs);
    setOrUnset("XDG_CACHE_HOME", m_oldCache);
}

QString TempHome::documentsPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString TempHome::appDataPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace testsupport
