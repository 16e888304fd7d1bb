#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace app {
class MyApp;
}

namespace demobackend {

// The network printer that the walk enters on the Add Printer page.
struct PrinterWalkPeer {
    QString host;                  // typed as the printer's address
    std::function<int()> jobCount; // jobs the printer has received so far
    // Writes job `index` as readable text to `path`; false when it could not.
    std::function<bool(int index, const QString& path)> saveJobText;
};

// Walks the printer pages as a person would, on the signed-in till: enters the printer through
// the Wifi form, prints its test ticket ("print-test-ticket.txt"), tags it "Kitchen", makes it
// print kitchen dockets and looks at the receipt switches, saving a picture of each page at
// desktop and phone width into `screenshotDir`. Calls done(true) when every step worked.
void walkPrinterPages(app::MyApp& root, const QString& screenshotDir,
                      std::optional<PrinterWalkPeer> peer, std::function<void(bool)> done);

} // namespace demobackend
