#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One test executable per area runs several Qt Test classes. Each test source registers its class
// with POS_TEST_CLASS; the shared main in test_main.cpp runs them all and fails if any fails.
namespace testsupport {

using TestFactory = std::function<QObject*()>;
int registerTestClass(const char* name, TestFactory factory);

// Whether row `row` of a long class belongs to the part this run was given (POS_TEST_PART "k/n",
// set by the build for a class it splits across several CTest tests). Every row when no part, or
// an unreadable one, was given: a run by hand runs them all.
inline bool inThisPart(int row) {
    const QList<QByteArray> part = qgetenv("POS_TEST_PART").split('/');
    bool kRead = false;
    bool nRead = false;
    const int k = part.size() == 2 ? part.at(0).toInt(&kRead) : 0;
    const int n = part.size() == 2 ? part.at(1).toInt(&nRead) : 0;
    if (!kRead || !nRead || n < 1 || k < 0 || k >= n)
        return true;
    return row % n == k;
}

} // namespace testsupport

// Table columns of optional text (absent, empty or a value), used by tests of several areas.
Q_DECLARE_METATYPE(std::optional<QString>)

#define POS_TEST_CLASS(Class)                                                                      \
    static const int s_posTestRegistration_##Class =                                               \
        ::testsupport::registerTestClass(#Class, [] { return static_cast<QObject*>(new Class); });
