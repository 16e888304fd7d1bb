#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
namespace feedback {
class UserFeedback;
}

namespace view {

// The frame of the cart's dialogs: a black barrier at 60 % over the window of its context and a
// white card with 8-pixel corners, 85 % of the window wide on a phone and a third otherwise
// (unless given other fractions). A tap on the barrier closes it. Whoever opened one closes that
// one through finish(), never "whatever is on top".
class ConfirmDialogFrame : public QWidget {
    Q_OBJECT
public:
    struct Widths {
        double phone = 0.85;
        double desktop = 1.0 / 3.0;
    };
    ConfirmDialogFrame(QWidget* context, feedback::UserFeedback& feedback, Widths widths);
    ConfirmDialogFrame(QWidget* context, feedback::UserFeedback& feedback)
        : ConfirmDialogFrame(context, feedback, Widths{}) {}
    ~ConfirmDialogFrame() override;

    QWidget* card() const { return m_card; }
    QVBoxLayout* body() const { return m_body; }
    bool isPhone() const { return m_phone; }

    // A red error icon, or a green check.
    QLabel* addIcon(bool success, int size);
    QLabel* addText(const QString& text, int pointSize, bool semiBold);
    // The grey declining button: the button sound, then it closes; `then` runs after.
    QPushButton* addDecline(const QString& text, std::function<void()> then = {});
    // The green accepting button beside it (or alone, full width, when no decline was added).
    QPushButton* addAccept(const QString& text, std::function<void()> onTap);
    // A grey full-width button on its own row.
    QPushButton* addSingleGrey(const QString& text, std::function<void()> onTap);

    void open();
    // Closes this dialog once; closed() tells whether the barrier closed it.
    void finish(bool byBarrier = false);
    bool isFinished() const { return m_finished; }
    bool closedByBarrier() const { return m_byBarrier; }
    // Completes once the dialog has closed (at once when it is gone).
    static QCoro::Task<void> waitClosed(QPointer<ConfirmDialogFrame> frame);

signals:
    void closed(bool byBarrier);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QPushButton* button(const QString& text, quint32 bg, quint32 fg);
    void ensureButtonRow();

    feedback::UserFeedback& m_feedback;
    Widths m_widths;
    bool m_phone = false;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_buttonRow = nullptr;
    bool m_finished = false;
    bool m_byBarrier = false;
};

} // namespace view
