#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace view {

// Whether chain (server certificate first) leads to one of the given authorities, is in date and
// names host (a name or an IP address). No authority given trusts nothing.
bool chainIssuedBy(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                   const QString& host);

} // namespace view
