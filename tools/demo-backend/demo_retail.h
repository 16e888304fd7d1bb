#pragma once

#include "demo_catalogue.h"
#include "http_wire.h"

#include <QString>

#include <optional>

class QTextStream;

namespace demobackend {

struct DemoMerchant;
struct DemoAnswer;

// The shop shelf the demo adds to its menu for retail mode: items with barcodes (one code on an
// item with three sizes, a variable-priced item per 100 g, an item on offer, a code stored in
// capitals, an item without prices).
void writeRetailShelf(QTextStream& out);

} // namespace demobackend
