#pragma once

#include <QDialog>

namespace ui {

// A yes/no question over its window. Deletes itself once closed; answered() comes exactly once,
// false when the dialog goes away unanswered (its window closed under it).
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& message, const QString& confirmText,
                  const QString& cancelText, QWidget* parent = nullptr);
    ~ConfirmDialog() override;

    void done(int result) override;

signals:
    void answered(bool confirmed);

private:
    bool m_answered = false;
};

// Carries a dialog's answer to the code awaiting it. It lives with the awaiting code, so the
// answer arrives even when the dialog is gone by the time it is delivered.
class ConfirmAnswer : public QObject {
    Q_OBJECT
signals:
    void answered(bool confirmed);
};

} // namespace ui
