#pragma once

#include "view/login/auth_pages_context.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QPushButton;

namespace ui {
class AppBar;
class CustomInput;
} // namespace ui

namespace view {

// The merchant-key page: the merchant key and the back end's address, asked once before the
// first login. AddMerchantKeyPage and AddMerchantKeyPageMobile are its two forms.
class MerchantKeyPageBase : public QWidget {
    Q_OBJECT
public:
    ui::CustomInput* merchantKeyField() const { return m_merchantKey; }
    ui::CustomInput* baseUrlField() const { return m_baseUrl; }
    QPushButton* addButton() const { return m_addButton; }
    ui::AppBar* appBar() const { return m_appBar; }
    bool isMobileForm() const { return m_mobile; }
    // Completes once the fields have been filled from the stored values.
    bool isHydrated() const { return m_hydrated; }

    // Why the typed values cannot be taken, or none when they can (values already trimmed).
    static std::optional<QString> refusal(const QString& merchantKey, const QString& baseUrl,
                                          bool mobile);

    // The "Add merchant key" action.
    QCoro::Task<void> addMerchantKey();

signals:
    void hydrated();

protected:
    MerchantKeyPageBase(AuthPagesContext context, bool mobile, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> hydrateInitialValues();
    void fitForm();

    AuthPagesContext m_context;
    bool m_mobile;
    bool m_saving = false;
    bool m_hydrated = false;
    ui::AppBar* m_appBar = nullptr;
    QWidget* m_form = nullptr;
    ui::CustomInput* m_merchantKey = nullptr;
    ui::CustomInput* m_baseUrl = nullptr;
    QPushButton* m_addButton = nullptr;
};

class AddMerchantKeyPage : public MerchantKeyPageBase {
    Q_OBJECT
public:
    explicit AddMerchantKeyPage(AuthPagesContext context, QWidget* parent = nullptr)
        : MerchantKeyPageBase(std::move(context), false, parent) {}
};

class AddMerchantKeyPageMobile : public MerchantKeyPageBase {
    Q_OBJECT
public:
    explicit AddMerchantKeyPageMobile(AuthPagesContext context, QWidget* parent = nullptr)
        : MerchantKeyPageBase(std::move(context), true, parent) {}
};

} // namespace view
