/*
 * Lists all tables and lets a cashier add one or delete a free one, while other users get a
 * refusal text in place of the field and button. The table provider holds the lists and the typed
 * name; the page writes edits to it, and each change it signals draws the whole list again. An add
 * runs as a coroutine with a flag that lets one run at a time. Leaving the page loads the tables
 * again for the other screens.
 */
#include "view/table/add_table_page.h"

#include "providers/app_settings/app_settings_provider.h"
#include "providers/table/table_provider.h"
#include "ui/icons.h"
#include "ui/responsive.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>

namespace view {

namespace {

// One add at a time: the page's flag is lowered when the add has ended, whatever its end.
QCoro::Task<void> runAdd(QPointer<TableProvider> tables, QPointer<QPushButton> button,
                         bool* adding) {
    if (!tables)
        co_return;
    co_await tables->addTable();
    // The button is a child of the page, so while it exists the page does too, and the flag behind
    // the bare pointer can still be written. If the page was closed during the add, both are left
    // alone.
    if (button) {
        *adding = false;
        button->setEnabled(true);
    }
}

} // namespace

AddTablePage::AddTablePage(TableDeps deps, QWidget* homeContext, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_home(homeContext) {
    setObjectName(QStringLiteral("addTablePage"));
    DrawerPagesDeps frame;
    frame.feedback = m_deps.cart.feedback;
    frame.popPage = m_deps.popPage;
    frame.makeStatusPill = m_deps.makeStatusPill;
    QVBoxLayout* outer = startDrawerPage(this, frame, QStringLiteral("Add table"), nullptr);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    outer->addLayout(body, 1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHolder = new QWidget;
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    scroll->setWidget(listHolder);
    body->addWidget(scroll, 1);
    const bool cashier =
        m_deps.cart.appSettings && m_deps.cart.appSettings->userDetails().isCashier();
    if (cashier) {
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("tableName"));
        m_field->setPlaceholderText(QStringLiteral("Table name"));
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid "
                                              "#D0D5DD; border-radius: 8px; padding: 10px; "
                                              "font-size: 16px; }"));
        // The typed name is kept in the provider, so a name begun earlier is there again when the
        // page is reopened.
        if (m_deps.cart.tables)
            m_field->setText(m_deps.cart.tables->tableController());
        // textEdited is sent only for the user's own typing, not for setText(), so the text that
        // rebuild() puts in the field is not sent back to the provider.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_deps.cart.tables)
                m_deps.cart.tables->setTableController(text);
        });
        connect(m_field, &QLineEdit::returnPressed, this, &AddTablePage::pressAdd);
        body->addWidget(m_field);
        m_add = new QPushButton(QStringLiteral("Add table"));
        m_add->setObjectName(QStringLiteral("addTable"));
        m_add->setStyleSheet(QStringLiteral(
            "QPushButton { background: #FF5722; color: white; font-size: 17px; font-weight: 600; "
            "border: none; border-radius: 8px; padding: 12px; }"
            "QPushButton:disabled { background: rgba(255,87,34,128); }"));
        connect(m_add, &QPushButton::clicked, this, &AddTablePage::pressAdd);
        body->addWidget(m_add);
    } else {
        auto* refusal = new QLabel(TableProvider::kWaiterCannotManage);
        refusal->setObjectName(QStringLiteral("waiterRefusal"));
        refusal->setWordWrap(true);
        refusal->setStyleSheet(QStringLiteral("font-size: 22px; color: #344054;"));
        body->addWidget(refusal);
    }
    if (m_deps.cart.tables)
        connect(m_deps.cart.tables, &TableProvider::changed, this, &AddTablePage::rebuild);
    rebuild();
}

AddTablePage::~AddTablePage() {
    // Leaving the page by any means reloads the tables for the screens below.
    if (m_deps.cart.feedback)
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
    // The page is already going, so nothing here may refer to it later: the timer is tied to the
    // provider and captures only a guarded pointer. The loading then starts from the event loop,
    // after the destructor has ended.
    const QPointer<TableProvider> tables(m_deps.cart.tables);
    if (tables)
        QTimer::singleShot(0, tables, [tables] {
            if (tables)
                tables->getTables();
        });
}

void AddTablePage::mousePressEvent(QMouseEvent* event) {
    ui::hideKeyboard(this);
    QWidget::mousePressEvent(event);
}

void AddTablePage::pressAdd() {
    // The flag is needed besides the disabled button, because Return in the field also leads here
    // and the field stays enabled during an add.
    if (m_adding || !m_deps.cart.tables)
        return;
    if (m_deps.cart.feedback)
        m_deps.cart.feedback->playSound(feedback::Sound::Button);
    m_adding = true;
    // Only the cashier's field and button lead here, so m_add has been created.
    m_add->setEnabled(false);
    runAdd(m_deps.cart.tables, m_add, &m_adding);
}

void AddTablePage::rebuild() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // deleteLater() matters here: rebuild() is connected directly to the provider's signal, so
        // it may run while the click of one of these rows' delete buttons is still being handled.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const TableProvider* tables = m_deps.cart.tables;
    if (!tables)
        return;
    // Set only when the texts differ, because setText() moves the cursor to the end. While the
    // user types in the middle of a name, field and provider agree and the cursor stays where it
    // is.
    if (m_field && m_field->text() != tables->tableController())
        m_field->setText(tables->tableController());
    // Both lists must be in before rows are drawn, since a row needs the full list for its name
    // and the inactive one to tell whether it can be deleted. Until then three grey bars stand in.
    if (tables->isLoadingActiveTables() || tables->isLoadingInactiveTables()) {
        for (int i = 0; i < 3; ++i) {
            auto* placeholder = new QWidget;
            placeholder->setObjectName(QStringLiteral("tableRowPlaceholder"));
            placeholder->setFixedHeight(48);
            placeholder->setStyleSheet(QStringLiteral("background: #E4E7EC; border-radius: 8px;"));
            m_list->addWidget(placeholder);
        }
        m_list->addStretch(1);
        return;
    }
    const bool cashier =
        m_deps.cart.appSettings && m_deps.cart.appSettings->userDetails().isCashier();
    for (const model::TableDetailsModel& table : tables->jointTables()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("tableRow"));
        row->setStyleSheet(QStringLiteral("QWidget#tableRow { background: white; "
                                          "border-radius: 8px; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 8, 8);
        auto* name = new QLabel(table.name);
        name->setStyleSheet(QStringLiteral("font-size: 17px; color: #101828;"));
        line->addWidget(name, 1);
        // A table is free when its id is among the inactive ones: with 3 and 7 inactive, table 7
        // gets a delete button and table 9 does not. An empty id never matches, so a table without
        // an id cannot be deleted from here.
        bool free = false;
        for (const model::TableDetailsModel& row : tables->inactiveCartTables())
            free = free || (!row.id.isEmpty() && row.id == table.id);
        if (cashier && free) {
            auto* remove = new QPushButton;
            ui::setIcon(remove, ui::Icon::Delete, QColor(0xE5, 0x39, 0x35), 20);
            remove->setObjectName(QStringLiteral("deleteTable"));
            remove->setProperty("tableId", table.id);
            remove->setFixedSize(40, 36);
            remove->setStyleSheet(QStringLiteral("QPushButton { background: #FEE4E2; border: none; "
                                                 "border-radius: 6px; }"));
            // Copied, because the click comes later, when the provider's list that this reference
            // points into may have been replaced.
            const QString id = table.id;
            feedback::UserFeedback* shown = m_deps.cart.feedback;
            TableProvider* provider = m_deps.cart.tables;
            connect(remove, &QPushButton::clicked, this, [shown, provider, id] {
                if (shown)
                    shown->playSound(feedback::Sound::Button);
                provider->deleteTable(id);
            });
            line->addWidget(remove);
        }
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

} // namespace view

#include "moc_add_table_page.cpp"
