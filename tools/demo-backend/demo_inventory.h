#pragma once

#include "demo_backend.h"

#include <QList>
#include <QString>

#include <utility>

namespace demobackend {

// The sample menu's item that is sold out: the stock check refuses it, every other item passes.
inline const QString kSoldOutItemId = QStringLiteral("1502");

// "/inventorychk" (POST): the signed-in POS user in the query, the line in the form body. Stock
// is tracked for the sample merchant ("inventory_enabled" "1").
DemoAnswer answerInventoryCheck(const DemoMerchant& merchant,
                                const QList<std::pair<QString, QString>>& query,
                                const QList<std::pair<QString, QString>>& form);

} // namespace demobackend
