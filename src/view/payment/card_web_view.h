#pragma once

#include "providers/order/payment_window.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace view {

// What a card web view asks and reports; an unset hook refuses or stays silent.
struct CardWebViewHooks {
    // Whether the page may go to url, asked before every navigation, redirects and frames
    // included.
    std::function<bool(const QUrl& url)> allowNavigation;
    // Whether a page whose certificate failed the usual checks may load anyway: its chain
    // (server certificate first) and the host it was asked for.
    std::function<bool(const QList<QSslCertificate>& chain, const QString& host)> trustChain;
    std::function<void(const QUrl& url, bool ok)> loadFinished;
    // The cashier closed the window by hand; called on a later turn of the event loop.
    std::function<void()> closedByHand;
};

// A shown top-level window holding one web page on a profile of its own. Deleting it deletes the
// page before its profile and the profile before the window.
class CardWebView {
public:
    virtual ~CardWebView() = default;

    virtual QWidget* window() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void hide() = 0;
    // The page and its profile go, releasing their storage; the window stays until deleted.
    virtual void release() = 0;
};

// Makes card web views. The web engine is large and slow to load, so it lives in a module of its
// own that the till loads when it first needs a card window; this is that module's entry point.
class CardWebViewMaker {
public:
    virtual ~CardWebViewMaker() = default;

    virtual std::unique_ptr<CardWebView> make(const card::PaymentWindowSettings& settings,
                                              CardWebViewHooks hooks) = 0;
};

// The maker of the module at path (the build's own when empty), loaded on first use and kept for
// the rest of the process. Throws, naming why, when the module cannot be loaded.
CardWebViewMaker& cardWebViewMaker(const QString& modulePath = {});

} // namespace view

#define POS_CARD_WEB_VIEW_MAKER_IID "mirtavo.pos.CardWebViewMaker/1"
Q_DECLARE_INTERFACE(view::CardWebViewMaker, POS_CARD_WEB_VIEW_MAKER_IID)
