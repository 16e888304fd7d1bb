/*
 * Verifies a server's certificate chain with OpenSSL against the caller's own authorities; the
 * system's are not loaded. Each call fills a fresh store, parses the Qt certificates through DER
 * and runs one check that covers the signatures, the dates and the host. A step that fails ends in
 * false.
 */
#include "view/payment/certificate_chain.h"

#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace view {

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate& certificate) {
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &bytes, der.size()));
}

} // namespace

bool chainIssuedBy(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                   const QString& host) {
    if (chain.isEmpty() || authorities.isEmpty() || host.isEmpty())
        return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  &X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            &X509_STORE_CTX_free);
    if (!store || !untrusted || !context)
        return false;
    for (const QSslCertificate& authority : authorities) {
        X509Ptr x = toX509(authority);
        // The store takes a reference of its own, so x may be freed at the end of the turn. One
        // unreadable authority fails the whole check.
        if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1)
            return false;
    }
    X509Ptr leaf = toX509(chain.first());
    if (!leaf)
        return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr x = toX509(chain[i]);
        if (!x || sk_X509_push(untrusted.get(), x.get()) == 0)
            return false;
        // The stack owns the certificate from here and frees it with the rest; left in x as well,
        // it would be freed twice.
        x.release();
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    const QByteArray name = host.toUtf8();
    // A literal address is matched against the certificate's IP entries, a name against its host
    // names, so the kind of host is settled first.
    const bool named = QHostAddress(host).isNull()
                           ? X509_VERIFY_PARAM_set1_host(param, name.constData(), name.size()) == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    return named && X509_verify_cert(context.get()) == 1;
}

} // namespace view
