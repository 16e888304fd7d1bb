#include "app_fixture.h"

namespace apptest {

AppFixture::~AppFixture() {
    // Leave nothing of this fixture in the session's credential store.
    try {
        await(m_credentials->remove(QString::fromLatin1(LocalDatabase::kMerchantKey)));
        await(m_credentials->remove(QString::fromLatin1(LocalDatabase::kPosKeyCredential)));
    } catch (const std::exception&) {
    }
    LocalDatabase::setCredentialStore(nullptr);
    LocalDatabase::setDatabase(nullptr);
}

} // namespace apptest
