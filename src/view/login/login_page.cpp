/*
 * Builds the login form in a desktop and a phone layout and turns its two fields into one login
 * request. The constructor lays out the page and calls buildFields(), which creates the inputs,
 * eye button and login button that the handlers use later. A click or Enter goes to loginUser(),
 * which checks the input and starts runLogin(); that coroutine waits for the login provider and
 * may outlive the page. m_loggingIn keeps a second login from starting meanwhile. Sounds,
 * messages, page replacement and the way home come from the context handed in.
 */
#include "view/login/login_page.h"

#include "constants/constant_colors.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "ui/version_display_widget.h"
#include "utils/user_feedback.h"
#include "view/login/add_merchant_key_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

// Kept outside any namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope; inside view it would fail to link.
static void initLoginResources() {
    Q_INIT_RESOURCE(login_assets);
}

namespace view {

void ensureLoginResources() {
    static const bool done = (initLoginResources(), true);
    Q_UNUSED(done);
}

namespace {

constexpr int kCardSideInset = 150; // the card is as wide as the window less this
constexpr int kCardPadding = 40;
constexpr int kCardRadius = 16;
constexpr int kLogoHeight = 72;
constexpr int kLoginSidePadding = 16;
constexpr int kEyeSize = 26;

const QString kUserIcon = QStringLiteral(":/login/images/user.svg");
const QString kLockIcon = QStringLiteral(":/login/images/lock.svg");

QIcon svgIcon(const QString& path) {
    return QIcon(path);
}

} // namespace

// Renders the SVG into a pixmap with the width taken from its own proportions: a default size of
// 200 x 50 at height 72 gives 288 x 72. The returned label has no parent, so the caller must put
// it in a layout or own it.
QLabel* brandLogo(int height) {
    ensureLoginResources();
    auto* label = new QLabel;
    QSvgRenderer renderer(QStringLiteral(":/login/images/logo.svg"));
    const QSizeF size = renderer.defaultSize();
    const int width = qRound(size.width() * height / size.height());
    // Twice the pixels in each direction, matched by the device pixel ratio of 2 below, so the
    // logo keeps its layout size and stays sharp on dense screens.
    QPixmap pixmap(QSize(width, height) * 2);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and handed to the label.
        QPainter p(&pixmap);
        renderer.render(&p);
    }
    pixmap.setDevicePixelRatio(2);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

LoginPageBase::LoginPageBase(AuthPagesContext context, QString merchantKey, bool mobile,
                             QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_merchantKeyValue(std::move(merchantKey))
    , m_mobile(mobile) {
    ensureLoginResources();
    // Lets the page hold the keyboard focus itself, so key presses still reach keyPressEvent()
    // when neither field has it.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     ui::color(m_mobile ? constants::kWhite : constants::ConstantColors::cardGrey));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_editKey = new QPushButton(QStringLiteral("Edit Merchant Key"));
    m_editKey->setCursor(Qt::PointingHandCursor);
    m_editKey->setFocusPolicy(Qt::NoFocus);
    m_editKey->setFont(ui::pixelFont(16, ui::kSemiBold));
    m_editKey->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                       "padding: 8px 12px; }")
            .arg(ui::color(constants::ConstantColors::primaryOrange).name()));
    connect(m_editKey, &QPushButton::clicked, this, [this] { editMerchantKey(); });

    auto* topRow = new QWidget;
    topRow->setAttribute(Qt::WA_StyledBackground, true);
    topRow->setObjectName(QStringLiteral("loginTopBar"));
    if (m_mobile)
        topRow->setStyleSheet(QStringLiteral("#loginTopBar { background: white; "
                                             "border-bottom: 1px solid %1; }")
                                  .arg(ui::color(constants::ConstantColors::dividerGrey).name()));
    topRow->setFixedHeight(m_mobile ? constants::kAppBarHeight : 64);
    auto* topLayout = new QHBoxLayout(topRow);
    topLayout->setContentsMargins(8, 0, 8, 0);
    topLayout->addStretch(1);
    topLayout->addWidget(m_editKey);
    column->addWidget(topRow);

    if (m_mobile) {
        auto* body = new QWidget;
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(kLoginSidePadding, 24, kLoginSidePadding, 0);
        bodyLayout->setSpacing(0);
        bodyLayout->addWidget(buildFields());
        column->addWidget(body);
        column->addStretch(1);
        column->addWidget(new ui::VersionDisplayWidget(
                              {.spacing = QMargins(0, 0, 0, 20), .textAlign = Qt::AlignHCenter}),
                          0, Qt::AlignHCenter);
    } else {
        // Created in the desktop form only; resizeEvent() tests m_card for null because the
        // phone-size form has no card.
        m_card = new QWidget;
        m_card->setObjectName(QStringLiteral("loginCard"));
        m_card->setAttribute(Qt::WA_StyledBackground, true);
        m_card->setStyleSheet(
            QStringLiteral("#loginCard { background: white; border-radius: %1px; }")
                .arg(kCardRadius));
        auto* cardLayout = new QVBoxLayout(m_card);
        cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        cardLayout->addWidget(buildFields());
        // This stretch and the one after the version text share the spare height equally, which
        // centres the card and version together.
        column->addStretch(1);
        column->addWidget(m_card, 0, Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(new ui::VersionDisplayWidget(
                              {.spacing = QMargins(0, 0, 0, 20), .textAlign = Qt::AlignHCenter}),
                          0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // Must follow buildFields(), which creates the password field and the eye; it sets the hidden
    // starting state.
    applyPasswordVisibility();
}

// Fills m_username, m_password, m_eye and m_loginButton and returns them in a box without a
// parent; the layout that receives the box takes it over.
QWidget* LoginPageBase::buildFields() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(brandLogo(kLogoHeight));
    layout->addSpacing(24);

    layout->addWidget(ui::CommonHelper::labelCommon(QStringLiteral("Username")));
    if (m_mobile)
        m_username = new ui::CustomInputMobile(QStringLiteral("Username"),
                                               ui::TextInputAction::next, {}, kUserIcon);
    else
        m_username = new ui::CustomInput(QStringLiteral("Username"), ui::TextInputAction::next,
                                         {.icon = kUserIcon});
    layout->addWidget(m_username);

    layout->addWidget(ui::CommonHelper::labelCommon(QStringLiteral("Password")));
    if (m_mobile)
        m_password = new ui::CustomInputMobile(QStringLiteral("Password"),
                                               ui::TextInputAction::done, {}, kLockIcon);
    else
        m_password = new ui::CustomInput(QStringLiteral("Password"), ui::TextInputAction::done,
                                         {.icon = kLockIcon});
    layout->addWidget(m_password);

    // The eye sits inside the password field, after the text.
    QLineEdit* edit = m_password->lineEdit();
    // A child of the line edit rather than a layout item, so it moves with the field but
    // placeEye() must position it.
    m_eye = new QToolButton(edit);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize({kEyeSize, kEyeSize});
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_eye, &QToolButton::clicked, this, [this] { togglePasswordVisible(); });
    // Reserves 38 px on the right: the button is 34 wide and ends 8 from the edge, so its centred
    // 26 px icon covers the span from 12 to 38.
    edit->setTextMargins(0, 0, kEyeSize + 12, 0);
    // The field can change size without the page doing so, and eventFilter() then puts the eye
    // back in place.
    edit->installEventFilter(this);

    const auto onLogin = [this] { loginUser(); };
    if (m_mobile)
        m_loginButton = ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Login"), onLogin);
    else
        m_loginButton = ui::CommonHelper::buttonPrimary(QStringLiteral("Login"), onLogin);
    m_loginButton->setFocusPolicy(Qt::NoFocus);
    layout->addSpacing(8);
    layout->addWidget(m_loginButton);
    return box;
}

void LoginPageBase::applyPasswordVisibility() {
    m_password->lineEdit()->setEchoMode(m_passwordVisible ? QLineEdit::Normal
                                                          : QLineEdit::Password);
    // A crossed eye while the password shows, an open eye while it is hidden.
    m_eye->setIcon(svgIcon(m_passwordVisible ? QStringLiteral(":/login/images/eye_off.svg")
                                             : QStringLiteral(":/login/images/eye.svg")));
    m_eye->setToolTip(m_passwordVisible ? QStringLiteral("Hide password")
                                        : QStringLiteral("Show password"));
}

void LoginPageBase::togglePasswordVisible() {
    if (m_context.feedback)
        m_context.feedback->playSound(feedback::Sound::Button);
    m_passwordVisible = !m_passwordVisible;
    applyPasswordVisibility();
}

void LoginPageBase::editMerchantKey() {
    if (m_context.feedback)
        m_context.feedback->playSound(feedback::Sound::Button);
    // The new page gets a copy of the context and has no parent; replacePage takes ownership, and
    // without that callback the page is deleted again.
    QWidget* next = m_mobile ? static_cast<QWidget*>(new AddMerchantKeyPageMobile(m_context))
                             : new AddMerchantKeyPage(m_context);
    if (m_context.replacePage)
        m_context.replacePage(next);
    else
        delete next;
}

void LoginPageBase::loginUser() {
    feedback::UserFeedback* fb = m_context.feedback;
    // The popup covers the page while a login runs; this also holds where no popup is drawn.
    if (m_loggingIn)
        return;
    if (fb)
        fb->playSound(feedback::Sound::Button);
    // Both values lose outer whitespace, the password too, so a field holding only spaces counts
    // as empty and " ab " is sent as "ab".
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (username.isEmpty() || password.isEmpty()) {
        if (fb) {
            fb->playSound(feedback::Sound::Failure);
            fb->showMsg(QStringLiteral("Please enter your username and password to login."),
                        feedback::kDefaultRed);
        }
        return;
    }
    if (!m_context.login)
        return;
    // Dropping the task does not stop it: a QCoro task starts at once and keeps running without
    // its handle.
    auto running = runLogin(password, username);
    Q_UNUSED(running);
}

// The strings are taken by value so the coroutine owns them across the wait. The page can be
// destroyed before the login finishes, so after the wait members are reached only through the
// guarded pointer.
QCoro::Task<void> LoginPageBase::runLogin(QString password, QString username) {
    QPointer<LoginPageBase> self(this);
    // Set before the first suspension, so a second click or Enter already finds it true.
    m_loggingIn = true;
    LoginContext login;
    login.popup = m_context.feedback ? m_context.feedback->showLoadingPopup() : 0;
    login.page = this;
    // May be asked after the page has gone, when it answers false.
    login.isMobileWindow = [self] { return self && ui::Responsive::isMobile(self); };
    login.openHome = m_context.openHome;
    try {
        co_await m_context.login->login(std::move(login), m_merchantKeyValue, password, username);
    } catch (...) {
        // login reports every failure itself.
    }
    if (self)
        self->m_loggingIn = false;
}

void LoginPageBase::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the desktop page logs in; the phone-size page has no Enter handling.
    if (!m_mobile && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        loginUser();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginPageBase::mousePressEvent(QMouseEvent* event) {
    // A press outside the fields takes the keyboard focus away from them (and keeps it in the
    // page, so that Enter still logs in).
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void LoginPageBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A 1024 px wide page gives an 874 px card; below 150 px the width stops at 0 rather than
    // going negative.
    if (m_card)
        m_card->setFixedWidth(std::max(0, width() - kCardSideInset));
    placeEye();
}

bool LoginPageBase::eventFilter(QObject* watched, QEvent* event) {
    if (m_password && watched == m_password->lineEdit() && event->type() == QEvent::Resize)
        placeEye();
    return QWidget::eventFilter(watched, event);
}

// Works from the field's current size: in one of 400 x 50 the 34 px button lands at x = 358, y =
// 8.
void LoginPageBase::placeEye() {
    if (!m_eye)
        return;
    QLineEdit* edit = m_password->lineEdit();
    m_eye->setFixedSize(kEyeSize + 8, kEyeSize + 8);
    m_eye->move(edit->width() - m_eye->width() - 8, (edit->height() - m_eye->height()) / 2);
}

} // namespace view

#include "moc_login_page.cpp"
