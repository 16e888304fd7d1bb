#pragma once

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

} // namespace testsupport

// Table columns of optional text (absent, empty or a value), used by tests of several areas.
Q_DECLARE_METATYPE(std::optional<QString>)

#define POS_TEST_CLASS(Class)                                                                      \
    static const int s_posTestRegistration_##Class =                                               \
        ::testsupport::registerTestClass(#Class, [] { return static_cast<QObject*>(new Class); });
