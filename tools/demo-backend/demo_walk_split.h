#pragma once

#include <QString>

#include <functional>

namespace app {
class Home;
}

namespace demobackend {

struct DemoMerchant;

// As the cashier, at 1280x800 and at 438x800: table 8's bill of 100.00 taken to the cart and
// split three ways. Saves the split screen equal ("split-equal"), by items ("split-items") and by
// amount ("split-amount"), the share dialog ("split-share-dialog"), the split paid in full after
// the back end refused its placement once ("split-place-order", placed by hand then), table 7
// with its seeded split ("table-continue-split", which resumes it), the offline orders with that
// split in progress ("split-incomplete") and the details of an order paid by split
// ("split-payment-history"), each as "-desktop.png" and "-phone.png"; at the desk the first share
// is paid by card and its card window saved as "split-card-window.png". The seeded split is
// ended again. `done` gets true when all of it worked.
void runSplitWalk(app::Home* home, const DemoMerchant& merchant, const QString& outputFolder,
                  std::function<void(bool)> done);

} // namespace demobackend
