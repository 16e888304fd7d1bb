#include "view/payment/card_web_view.h"

#include "platform/plugin_module.h"

#include <QCoreApplication>

namespace view {

namespace {

// The web engine shares its GL contexts with the application, and only an application made after
// this is said creates the context they share. The engine itself says it as it is loaded, which
// is now long after the application exists, so every program that can open a card window says
// it before main.
const bool kSharedGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace

CardWebViewMaker& cardWebViewMaker(const QString& modulePath) {
    // A loaded module stays for the rest of the process: the web engine cannot be unloaded.
    return platform::loadModule<CardWebViewMaker>(
        platform::modulePaths(modulePath, QStringLiteral(POS_CARD_WEB_VIEW_MODULE)),
        QStringLiteral("card web view"));
}

} // namespace view
