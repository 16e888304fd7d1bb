#pragma once

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"

#include <QObject>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace ui {

// The action key of a field: next moves the focus on, done lets go of it.
enum class TextInputAction { next, done };

// From the text to an error text, or none when the text is valid.
using Validator = std::function<std::optional<QString>(const QString&)>;

struct CustomInputOptions {
    int fontsize = constants::kInputFontSize;
    QString icon; // image path of a leading icon, none when empty
    bool isEmailField = false;
    bool isNumberField = false;
    int marginBottom = constants::kInputMarginBottom;
    std::function<void(const QString&)> onChanged{};
    int paddingHorizontal = constants::kInputPaddingHorizontal;
    int paddingVertical = constants::kInputPaddingVertical;
    Validator validation{};
};

// The text field of the forms: filled, rounded, an orange outline while focused and a red one
// while its validator reports an error (orange again while that field has focus), the error text
// below the field.
class CustomInput : public QWidget {
    Q_OBJECT
public:
    CustomInput(const QString& hint, TextInputAction action, const CustomInputOptions& options = {},
                QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    // Runs the validator and shows its error; true when the text is valid.
    bool validate();
    QString errorText() const;
    bool hasError() const { return !errorText().isEmpty(); }
    // The keyboard the field asks for: numbers, e-mail addresses or plain text.
    Qt::InputMethodHints keyboard() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setIconSize(const QSize& size);

private:
    void applyStyle(int fontsize, int paddingVertical, int paddingLeft, int paddingRight);

    QLineEdit* m_edit = nullptr;
    QLabel* m_icon = nullptr;
    QPixmap m_iconPixmap;
    QLabel* m_error = nullptr;
    Validator m_validation;
};

// The phone-size field: plain-text keyboard, 15 below, padding 15 by 18, 18 px text.
class CustomInputMobile : public CustomInput {
    Q_OBJECT
public:
    CustomInputMobile(const QString& hint, TextInputAction action, Validator validator = {},
                      const QString& icon = {}, QWidget* parent = nullptr);
};

struct TextareaOptions {
    std::optional<quint32> fillColor; // the input fill when none
    std::optional<int> lines;         // 8 when none
};

// The multi-line note field: grows with its text up to its number of lines, then scrolls.
// With one line it behaves as a plain-text field: Enter moves on instead of breaking the line.
class TextareaField : public QPlainTextEdit {
    Q_OBJECT
public:
    TextareaField(const QString& hint, const TextareaOptions& options = {},
                  QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    bool isMultiLineKeyboard() const { return m_maxLines > 1; }
    // Lines shown at the current text (1 up to maxLines).
    int visibleLines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int m_maxLines;
};

// The phone-size note field: 4 lines, the default fill, the multi-line keyboard.
class TextareaFieldMobile : public TextareaField {
    Q_OBJECT
public:
    explicit TextareaFieldMobile(const QString& hint, QWidget* parent = nullptr);
};

// Keeps a field in view inside its scroll area when it takes the focus or the on-screen keyboard
// grows: checks 100 ms and 500 ms later and, if the field still has the focus, scrolls its centre
// to the middle of the viewport over 300 ms. Owned by the field.
class ScrollIntoViewOnFocus : public QObject {
    Q_OBJECT
public:
    explicit ScrollIntoViewOnFocus(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleScroll();
    void scrollNow();

    QPointer<QWidget> m_field;
    qreal m_lastInset = 0;
};

} // namespace ui
