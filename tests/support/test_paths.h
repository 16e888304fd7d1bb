#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace testsupport {

// A helper program or a folder of golden files, from its path relative to the test executable's
// own folder (as pos_test_path defines it). A relative path keeps the test's object the same in
// every clone, so the compiler cache serves it from any folder.
inline QString besideTest(const char* relative) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QString::fromUtf8(relative));
}

} // namespace testsupport
