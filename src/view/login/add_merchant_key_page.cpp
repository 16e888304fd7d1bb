/*
 * Builds the form for the merchant key and the base url, fills it from what is stored, and on
 * submit saves both and opens the login page. The constructor lays out the mobile or the wide
 * variant and puts hydrateInitialValues off until the event loop runs. The button starts
 * addMerchantKey, which checks the input through refusal, stores it and hands a new login page to
 * replacePage. Both coroutines watch the page through a QPointer, as it may be gone after a wait.
 * Read errors are only logged, while save errors are also shown to the user.
 */
#include "view/login/add_merchant_key_page.h"

#include "api/api_client.h"
#include "data/local_database.h"
#include "platform/device_info.h"
#include "providers/app_settings/app_settings_provider.h"
#include "providers/login/base_address.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "ui/version_display_widget.h"
#include "utils/log_redactor.h"
#include "utils/user_feedback.h"
#include "view/login/connection_indicator.h"
#include "view/login/login_page.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace view {

namespace {
constexpr int kMobileSidePadding = 16;
constexpr int kFormTopGap = 40;

// Drops the task object at once. A QCoro task starts running when it is called and carries on
// after its Task is destroyed, so a plain callback can start one without awaiting it.
void keepAlive(QCoro::Task<void>&&) {}
} // namespace

MerchantKeyPageBase::MerchantKeyPageBase(AuthPagesContext context, bool mobile, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_mobile(mobile) {
    ensureLoginResources();
    setFocusPolicy(Qt::ClickFocus);
    // A child widget does not paint its palette's Window colour by default; without this the white
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(constants::kWhite));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* indicator =
        m_context.connectivity ? new ConnectionIndicator(m_context.connectivity) : nullptr;
    m_appBar = ui::CommonHelper::appbarCommon(QStringLiteral("Add merchant key"), {}, indicator);
    m_appBar->backButton()->hide();
    if (m_mobile)
        m_appBar->titleLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_appBar);

    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    // The mobile form spans the whole page and keeps its side gap inside: at a width of 400 the
    // fields get 400 - 2 * 16 = 368. The wide form needs no gap, as fitForm makes it narrower than
    // the page.
    form->setContentsMargins(m_mobile ? kMobileSidePadding : 0, kFormTopGap,
                             m_mobile ? kMobileSidePadding : 0, 0);
    form->setSpacing(0);
    form->addWidget(ui::CommonHelper::labelCommon(QStringLiteral("Add merchant key")));
    m_merchantKey =
        m_mobile
            ? new ui::CustomInputMobile(QStringLiteral("merchant key"), ui::TextInputAction::next)
            : new ui::CustomInput(QStringLiteral("merchant key"), ui::TextInputAction::next);
    form->addWidget(m_merchantKey);
    form->addWidget(ui::CommonHelper::labelCommon(QStringLiteral("Add website url")));
    const QString baseHint = m_mobile ? QStringLiteral("base url") : QStringLiteral("Base url");
    m_baseUrl = m_mobile ? new ui::CustomInputMobile(baseHint, ui::TextInputAction::done)
                         : new ui::CustomInput(baseHint, ui::TextInputAction::done);
    form->addWidget(m_baseUrl);
    const auto onTap = [this] { keepAlive(addMerchantKey()); };
    if (m_mobile)
        m_addButton =
            ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Add merchant key"), onTap);
    else
        m_addButton = ui::CommonHelper::buttonPrimary(QStringLiteral("Add merchant key"), onTap);
    form->addWidget(m_addButton);
    form->addWidget(new ui::VersionDisplayWidget(
        {.spacing = QMargins(0, 20, 0, 20), .textAlign = Qt::AlignHCenter, .centered = true}));

    column->addWidget(m_form, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // After the first frame, as the page's fields fill from what is stored.
    QTimer::singleShot(0, this, [this] { keepAlive(hydrateInitialValues()); });
}

// Returns the text to show when the input is refused, or nothing when it may be saved. Empty
// fields are handled first, so the address check only sees a filled-in url.
std::optional<QString> MerchantKeyPageBase::refusal(const QString& merchantKey,
                                                    const QString& baseUrl, bool mobile) {
    if (merchantKey.isEmpty() || baseUrl.isEmpty())
        return mobile ? QStringLiteral("Please add your merchant key to move forward. You cannot "
                                       "login without it.")
                      : QStringLiteral("Please add your merchant key and base url to move "
                                       "forward. You cannot login without it.");
    if (!isValidBaseAddress(baseUrl))
        return QString::fromLatin1(kInvalidBaseAddressMessage);
    return std::nullopt;
}

QCoro::Task<void> MerchantKeyPageBase::hydrateInitialValues() {
    QPointer<MerchantKeyPageBase> self(this);
    QPointer<AppSettingsProvider> settings = m_context.appSettings;
    try {
        // Settings that are already loaded are not loaded again, and the fields then fill without
        // a wait.
        if (settings && !settings->isLoaded())
            co_await settings->load();
    } catch (const std::exception& e) {
        // Nothing to fill in; the person types both values.
        qDebug().noquote() << QStringLiteral("merchant key page: settings not loaded: ") +
                                  logging::redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (settings && !settings->merchantKey().isEmpty())
        m_merchantKey->lineEdit()->setText(settings->merchantKey());
    QString baseUrl;
    try {
        // A failed read leaves baseUrl empty and is then treated like a url that was never stored.
        baseUrl = LocalDatabase::getBaseUrl();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("merchant key page: base url not read: ") +
                                  QString::fromUtf8(e.what());
    }
    if (!baseUrl.isEmpty()) {
        m_baseUrl->lineEdit()->setText(baseUrl);
        // The client gets the stored address as well, without waiting for the form to be
        // submitted.
        if (m_context.api)
            m_context.api->setBaseAddress(baseUrl);
    }
    // Reached after failed reads too, so the flag and the signal mean that the attempt is over,
    // not that the fields hold values.
    m_hydrated = true;
    emit hydrated();
}

QCoro::Task<void> MerchantKeyPageBase::addMerchantKey() {
    // A second tap while setMerchantKey is still waiting does nothing. The flag is cleared after
    // success and failure alike.
    if (m_saving)
        co_return;
    feedback::UserFeedback* fb = m_context.feedback;
    if (m_mobile && fb)
        fb->playSound(feedback::Sound::Button);
    const QString computerName = platform::getDeviceInfo().computerName;
    // Trimmed before the check, so a field holding only blanks counts as empty.
    const QString merchantKey = m_merchantKey->text().trimmed();
    const QString baseUrl = m_baseUrl->text().trimmed();
    if (const auto why = refusal(merchantKey, baseUrl, m_mobile)) {
        if (fb) {
            fb->playSound(feedback::Sound::Failure);
            fb->showMsg(*why, feedback::kDefaultRed);
        }
        co_return;
    }

    QPointer<MerchantKeyPageBase> self(this);
    m_saving = true;
    // Carries the error out of the catch block, so the page check and the reset of m_saving are
    // written once for both outcomes.
    std::optional<QString> failure;
    try {
        // The steps stop at the first one that throws, and those before it stay done: if the key
        // cannot be stored, the new url is already saved and a retry writes it again.
        if (m_context.api)
            m_context.api->setBaseAddress(baseUrl);
        LocalDatabase::saveBaseUrl(baseUrl);
        // Thrown so that missing settings are reported the same way as a failed write.
        if (!m_context.appSettings)
            throw std::runtime_error("The application settings are not available.");
        co_await m_context.appSettings->setMerchantKey(merchantKey);
        LocalDatabase::saveDeviceId(computerName);
    } catch (const std::exception& e) {
        // The credential store's and the database's texts carry no secret.
        failure = QStringLiteral("The merchant key could not be saved. ") +
                  logging::redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        qDebug().noquote() << *failure;
        if (fb) {
            fb->playSound(feedback::Sound::Failure);
            fb->showMsg(*failure, feedback::kDefaultRed);
        }
        co_return;
    }
    // The cast gives both branches a common type, which the conditional operator needs for two
    // different page classes.
    QWidget* next = m_mobile ? static_cast<QWidget*>(new LoginPageMobile(m_context, merchantKey))
                             : new LoginPage(m_context, merchantKey);
    // Replacing the page may destroy this one, so no member may be used after the call. Without a
    // callback nothing takes the new page, and it is deleted here.
    if (m_context.replacePage)
        m_context.replacePage(next);
    else
        delete next;
}

void MerchantKeyPageBase::mousePressEvent(QMouseEvent* event) {
    // A press outside the fields takes the keyboard focus away from them.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void MerchantKeyPageBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitForm();
}

// Called on every resize, because the fixed width does not follow the page by itself. The wide
// form takes two thirds: 1200 pixels give 800.
void MerchantKeyPageBase::fitForm() {
    m_form->setFixedWidth(m_mobile ? width() : width() * 2 / 3);
}

} // namespace view

#include "moc_add_merchant_key_page.cpp"
