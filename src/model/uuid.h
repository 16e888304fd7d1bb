#pragma once

#include <QString>
#include <QStringView>

namespace model {

// A random UUID, version 4, in its 36-character lower-case text form
// ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8, 9, a, b). The 122 random bits come from the
// operating system's cryptographically secure generator.
QString uuidV4();

// Whether the text has the form uuidV4() produces (either case accepted).
bool isUuidV4(QStringView text);

} // namespace model
