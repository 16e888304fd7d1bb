/*
 * Builds the customer registration form and hands its contents to the customer provider. The base
 * page lays out a scrolling form above a fixed footer; the desktop and phone classes then add
 * their own bar around those two widgets, relying on their order in the layout. Save checks and
 * trims the fields, raises a busy flag, and starts a coroutine that awaits the provider and lowers
 * the flag again. Since the page can be closed meanwhile, the coroutine and the closing callback
 * hold guarded pointers instead of the page itself.
 */
#include "view/customer/add_customer.h"

#include "providers/customer_info/customer_info_provider.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/icons.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_page_frame.h"
#include "view/login/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

namespace view {

namespace {

const QString kUserIcon = QStringLiteral(":/login/images/user.svg");

// Adds a caption and an input to the column and returns the inner line edit, which is what the
// page keeps for reading the text. The name becomes the line edit's object name.
QLineEdit* addField(QVBoxLayout* column, const QString& label, const QString& hint,
                    const char* name) {
    column->addWidget(ui::CommonHelper::labelCommon(label));
    ui::CustomInputOptions options;
    options.icon = kUserIcon;
    auto* input = new ui::CustomInput(hint, ui::TextInputAction::next, options);
    input->lineEdit()->setObjectName(QLatin1String(name));
    column->addWidget(input);
    return input->lineEdit();
}

} // namespace

// One registration at a time: the page's flag is lowered when the registration has ended,
// whatever its end, if the page is still there.
struct AddCustomerRun {
    // Takes its arguments by value, because the caller returns at the first suspension while the
    // coroutine still needs them. It is static for the same reason: it has no this that could
    // dangle, and both objects are reached through guarded pointers.
    static QCoro::Task<void> run(QPointer<AddCustomerPage> page,
                                 QPointer<CustomerInfoProvider> customers,
                                 CustomerInfoProvider::Closing closing, QString firstName,
                                 QString lastName, QString email, QString contact) {
        if (customers)
            co_await customers->saveCustomer(std::move(closing), std::move(firstName),
                                             std::move(lastName), std::move(email),
                                             std::move(contact));
        // The page is tested after the await, since closing the form may have destroyed it.
        if (page)
            page->m_saving = false;
    }
};

AddCustomerPage::AddCustomerPage(AddCustomerDeps deps, bool mobile, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps)) {
    setObjectName(mobile ? QStringLiteral("addCustomerMobile") : QStringLiteral("addCustomer"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("addCustomerBody"));
    body->setStyleSheet(QStringLiteral("#addCustomerBody { background: white; }"));
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(mobile ? 16 : 40, mobile ? 24 : 16, mobile ? 16 : 40, 24);
    // On a wide window the form keeps a readable width in the middle.
    auto* form = new QWidget(body);
    // QWIDGETSIZE_MAX means no limit. On desktop, a page 1000 wide leaves 920 between the margins,
    // so the form takes 640 and sits in the middle.
    form->setMaximumWidth(mobile ? QWIDGETSIZE_MAX : 640);
    centred->addWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mobile ? 4 : 2);
    column->addWidget(brandLogo(100));
    column->addSpacing(mobile ? 20 : 8);
    m_firstName =
        addField(column, QStringLiteral("First Name"), QStringLiteral("First Name"), "firstName");
    m_lastName =
        addField(column, QStringLiteral("Last Name"), QStringLiteral("Last Name"), "lastName");
    m_email = addField(column, QStringLiteral("Email"), QStringLiteral("Email"), "email");
    m_contact = addField(column, QStringLiteral("Contact Number"), QStringLiteral("Contact No."),
                         "contactNumber");
    column->addStretch(1);

    // The fields scroll on a short window; Save stays below them, always whole.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("addCustomerFooter"));
    footer->setStyleSheet(QStringLiteral("#addCustomerFooter { background: white; }"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(mobile ? 16 : 40, 12, mobile ? 16 : 40, mobile ? 16 : 24);
    m_save = ui::CommonHelper::buttonPrimary(QStringLiteral("Save"), [this] { pressSave(); });
    m_save->setObjectName(QStringLiteral("saveCustomer"));
    // The same limit as the form's, so that the button lines up with the fields above it.
    m_save->setMaximumWidth(form->maximumWidth());
    footerRow->addWidget(m_save);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The scroll area must stay at index 0 and the footer at index 1: AddCustomer takes them out
    // by these positions.
    outer->addWidget(scroll, 1);
    outer->addWidget(footer);
}

AddCustomerPage::~AddCustomerPage() = default;

// A press on the page that no child widget has taken puts the on-screen keyboard away, then gets
// the usual handling.
void AddCustomerPage::mousePressEvent(QMouseEvent* event) {
    ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

// Only asks for the page to be closed; without a closePage callback, nothing but the sound
// happens.
void AddCustomerPage::pressBack() {
    if (m_deps.feedback)
        m_deps.feedback->playSound(feedback::Sound::Button);
    if (m_deps.closePage)
        m_deps.closePage(this);
}

void AddCustomerPage::pressSave() {
    // The loading dialog covers the page while a registration runs; a key press that still
    // reaches Save must not register the customer twice.
    if (m_saving)
        return;
    feedback::UserFeedback* shown = m_deps.feedback;
    if (shown)
        shown->playSound(feedback::Sound::Button);
    const QString firstName = m_firstName->text().trimmed();
    const QString lastName = m_lastName->text().trimmed();
    const QString email = m_email->text().trimmed();
    const QString contact = m_contact->text().trimmed();
    // The texts are already trimmed, so a name of spaces alone counts as empty. Last name and
    // contact number may be left empty, and the e-mail's form is not checked here.
    if (firstName.isEmpty() || email.isEmpty()) {
        if (shown) {
            shown->playSound(feedback::Sound::Failure);
            shown->showMsg(kNameAndEmailNeeded);
        }
        return;
    }
    if (!m_deps.customers)
        return;
    // Raised before the coroutine starts: a coroutine that finishes without suspending lowers the
    // flag inside the call below, and raising it afterwards would leave Save blocked.
    m_saving = true;
    CustomerInfoProvider::Closing closing;
    // The provider receives the popup's handle along with the closing callback; 0 stands for no
    // popup when there is no feedback object.
    closing.loading = shown ? shown->showLoadingPopup() : 0;
    const QPointer<AddCustomerPage> page(this);
    // Copied out of m_deps so that the callback does not have to reach into the page for it; the
    // page pointer is tested before use.
    const std::function<void(QWidget*)> closePage = m_deps.closePage;
    closing.closeForm = [page, closePage] {
        if (page && closePage)
            closePage(page.data());
    };
    // The returned task is not kept: a QCoro task runs on without its handle, and its end is seen
    // through m_saving and the closing callback.
    AddCustomerRun::run(page, m_deps.customers, std::move(closing), firstName, lastName, email,
                        contact);
}

// Passes deps on as a copy, not a move, because the body still needs makeStatusPill from it.
AddCustomer::AddCustomer(AddCustomerDeps deps, QWidget* homeContext, QWidget* parent)
    : AddCustomerPage(deps, false, parent)
    , m_home(homeContext) {
    DrawerPagesDeps frame;
    frame.feedback = nullptr; // pressBack plays the sound
    frame.makeStatusPill = deps.makeStatusPill;
    const QPointer<AddCustomerPage> page(this);
    frame.popPage = [page] {
        if (page)
            page->pressBack();
    };
    // The base class has already installed its layout, and a widget holds only one. The two parts
    // are taken out and the layout is deleted so that startDrawerPage() can set up its own;
    // removing or deleting a layout does not delete the widgets, which remain children of this
    // page.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    QWidget* scroll = outer->itemAt(0)->widget();
    QWidget* footer = outer->itemAt(1)->widget();
    outer->removeWidget(scroll);
    outer->removeWidget(footer);
    delete outer;
    QVBoxLayout* column = startDrawerPage(this, frame, QStringLiteral("Add Customer"), nullptr);
    // Put back in the same order and stretch as before, so the form takes the spare height and
    // Save stays at the bottom.
    column->addWidget(scroll, 1);
    column->addWidget(footer);
}

// Keeps the base layout as it is, so deps can be moved here.
AddCustomerMobile::AddCustomerMobile(AddCustomerDeps deps, QWidget* parent)
    : AddCustomerPage(std::move(deps), true, parent) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("addCustomerBar"));
    bar->setFixedHeight(52);
    bar->setStyleSheet(QStringLiteral("#addCustomerBar { background: white; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    ui::setIcon(back, ui::Icon::ArrowBack, QColor(0x10, 0x18, 0x28), 24);
    back->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 24px; color: "
                                       "#101828; }"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &AddCustomerPage::pressBack);
    row->addWidget(back);
    row->addStretch(1);
    // Index 0 puts the bar above the scroll area, which moves the form and the footer down by one
    // position.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
}

} // namespace view

#include "moc_add_customer.cpp"
