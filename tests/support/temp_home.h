#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Points HOME and the XDG folders at a fresh temporary directory for the fixture's lifetime, so
// that the documents and app-data folders of the code under test land there and nowhere else.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString documentsPath() const;
    QString appDataPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldData, m_oldConfig, m_oldDocs, m_oldCache;
};

} // namespace testsupport
