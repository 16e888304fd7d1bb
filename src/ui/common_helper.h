#pragma once

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "ui/styles.h"

#include <QList>
#include <QPushButton>

#include <functional>

class QLabel;
class QToolButton;

namespace ui {

class SmallSpinner;

struct ButtonPrimaryOptions {
    quint32 bgColor = constants::ConstantColors::primaryOrange;
    quint32 fontColor = constants::kWhite;
    int fontsize = constants::kButtonFontSize;
    int paddingHorizontal = 0;
    int paddingVertical = constants::kButtonPaddingVertical;
};

struct ButtonPrimaryMobileOptions {
    quint32 bgColor = constants::ConstantColors::primaryOrange;
    int fontsize = constants::kButtonFontSize;
    bool isloading = false;
    int paddingVertical = constants::kButtonMobilePaddingVertical;
};

struct TitleOptions {
    quint32 color = constants::kToolkitGrey;
    QFont::Weight fontWeight = kSemiBold;
};

struct LabelOptions {
    int fontsize = constants::kLabelFontSize;
    int marginBottom = constants::kLabelMarginBottom;
};

struct LabelWithColorOptions {
    Qt::Alignment align = Qt::AlignLeft;
    quint32 color = constants::ConstantColors::labelDarkGrey;
    int fontsize = constants::kLabelFontSize;
    int marginBottom = constants::kLabelMarginBottom;
    int maxLines = 1;
    QFont::Weight weight = kSemiBold;
};

struct ParagraphOptions {
    quint32 color = constants::kBlack;
    Qt::Alignment textAlign = Qt::AlignHCenter;
};

struct AppBarOptions {
    QWidget* bottom = nullptr;
    QList<QWidget*> extraActions;
    int height = constants::kAppBarHeight;
};

// The phone-size primary button: while busy it shows a white spinner in place of its text and
// still takes taps (the screen decides what a tap while busy does).
class PrimaryButtonMobile : public QPushButton {
    Q_OBJECT
public:
    PrimaryButtonMobile(const QString& text, const ButtonPrimaryMobileOptions& options,
                        QWidget* parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QString label() const { return m_label; }
    SmallSpinner* spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_label;
    bool m_loading = false;
    SmallSpinner* m_spinner = nullptr;
};

// The standard top bar of a page: back button on the left, the title in the middle (15 px in a
// phone-size window, else 20 px), then the page's own actions and the connection status chip.
class AppBar : public QWidget {
    Q_OBJECT
public:
    AppBar(const QString& title, std::function<void()> onBack, QWidget* statusChip,
           const AppBarOptions& options, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QToolButton* backButton() const { return m_back; }
    // The actions in order: the page's own, then the status chip.
    QList<QWidget*> actions() const { return m_actions; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateTitleSize();

    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
    QList<QWidget*> m_actions;
};

struct CommonHelper {
    // A full-width button, radius 8, text centred; a tap anywhere on it runs onTap.
    static QPushButton* buttonPrimary(const QString& text, std::function<void()> onTap,
                                      const ButtonPrimaryOptions& options = {});
    static PrimaryButtonMobile* buttonPrimaryMobile(const QString& text,
                                                    std::function<void()> onTap,
                                                    const ButtonPrimaryMobileOptions& options = {});
    static QLabel* titleCommon(const QString& text, int fontSize, const TitleOptions& options = {});
    // A field label in dark grey, weight 600, with marginBottom of space below it.
    static QWidget* labelCommon(const QString& text, const LabelOptions& options = {});
    // A label cut (without an ellipsis) after maxLines lines.
    static QWidget* labelCommonWithColor(const QString& text,
                                         const LabelWithColorOptions& options = {});
    static QLabel* paragraphCommon(const QString& text, int fontSize,
                                   const ParagraphOptions& options = {});
    // statusChip: the connection status chip, always the last action (may be null).
    static AppBar* appbarCommon(const QString& title, std::function<void()> onBack,
                                QWidget* statusChip, const AppBarOptions& options = {});
};

} // namespace ui
