#pragma once

#include "providers/split_bill/split_bill_engine.h"
#include "utils/user_feedback.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace view {

class SplitPersonAmountInput;

// What a split screen works with; the screen keeps them for as long as it lives.
struct SplitScreenDeps {
    std::shared_ptr<split::SplitSessionStore> store;
    std::shared_ptr<split::SplitOrderPlacement> placement;
    std::shared_ptr<split::SplitShareDialog> dialog;
    feedback::UserFeedback* feedback = nullptr;
};

// The common part of both split screens: the engine, and the pieces both forms show. Every change
// of the engine redraws the page on the next turn of the event loop, never inside the click that
// caused it. finished() says once that the screen wants to go (back, "Close", a placed order).
class SplitBillCheckoutBase : public QWidget {
    Q_OBJECT
public:
    SplitBillCheckoutBase(split::SplitBillLaunch launch, SplitScreenDeps deps,
                          QWidget* parent = nullptr);
    ~SplitBillCheckoutBase() override;

    split::SplitBillCheckoutStateMixin& state() { return *m_state; }
    // Draws the page now (tests and the demo walk; the screen itself redraws on its own).
    void redrawNow();
    bool isFinished() const { return m_finished; }
    // The back control: the button sound, then back.
    void backTapped();
    // The system back: goes at once while nobody paid and nothing is placed.
    void systemBack();

    static inline const QString kTitle = QStringLiteral("Split Payment");

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void rebuild() = 0;
    void scheduleRebuild();
    void requestClose();
    QString money(split::Cents cents) const;
    QString money(double amount) const;

    // ---- pieces both forms show
    QWidget* buildSummaryLine();
    QWidget* buildResetOrLock(bool fullWidth);
    QWidget* buildPeopleAndModeControls();
    void buildSplitInfoBanners(QBoxLayout* into);
    QWidget* buildPaymentErrorBanner();
    QWidget* buildAmountMismatchBanner();
    QWidget* buildRemainingBalanceBanner(bool phone);
    QWidget* buildCloseBar();
    QPushButton* buildPayButton(const split::SplitBillPerson& person);
    QWidget* buildOrderItemRows();
    QWidget* buildEqualCard(const split::SplitBillPerson& person, bool phone);
    QWidget* buildItemCard(const split::SplitBillItem& line);
    QWidget* buildPersonItemsCard(const split::SplitBillPerson& person, bool dropTarget);
    QWidget* buildDraggableItemRow(const split::SplitBillItem& line);
    void buildAmountInputs(QBoxLayout* into);
    // Keeps the typed-in field focused across a redraw.
    void withFocusKept(const std::function<void()>& redraw);
    // Puts fresh into holder in place of what it held; the old one goes later.
    static void swapInto(QBoxLayout* holder, QPointer<QWidget>& current, QWidget* fresh);
    static void swapInto(QScrollArea* area, QWidget* fresh);

    std::unique_ptr<split::SplitBillCheckoutStateMixin> m_state;
    SplitScreenDeps m_deps;
    bool m_rebuildQueued = false;
    bool m_finished = false;
    std::optional<qint64> m_draggingItemNo;
    QMap<qint64, QPointer<SplitPersonAmountInput>> m_amountInputs;
    QPointer<QWidget> m_watchedWindow;

private:
    void startDrag(qint64 itemNo, QWidget* handle, QWidget* card);
    friend class SplitItemHandle;
};

// The desktop split screen: a side panel with the title and totals, the main area with the
// controls and the mode's content; items are assigned by buttons and by drag and drop.
class SplitBillCheckoutScreen : public SplitBillCheckoutBase {
    Q_OBJECT
public:
    SplitBillCheckoutScreen(split::SplitBillLaunch launch, SplitScreenDeps deps,
                            QWidget* parent = nullptr);

protected:
    void rebuild() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidePanel();
    QWidget* buildMain();

    QStackedWidget* m_stack = nullptr;
    QWidget* m_page = nullptr;
    QBoxLayout* m_sideHolder = nullptr;
    QPointer<QWidget> m_side;
    QScrollArea* m_main = nullptr;
};

// The phone-size split screen: an app bar, one scrolling column, the items and people of the
// items mode on two tabs, and a bar below with the balance banner and "Close".
class SplitBillCheckoutScreenMobile : public SplitBillCheckoutBase {
    Q_OBJECT
public:
    SplitBillCheckoutScreenMobile(split::SplitBillLaunch launch, SplitScreenDeps deps,
                                  QWidget* parent = nullptr);
    bool isOrderItemsExpanded() const { return m_isOrderItemsExpanded; }
    int itemsTab() const { return m_itemsTab; }

protected:
    void rebuild() override;

private:
    QWidget* buildOrderItemsSection();
    QWidget* buildItemsTabs();

    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QBoxLayout* m_barHolder = nullptr;
    QPointer<QWidget> m_bar;
    bool m_isOrderItemsExpanded = false;
    int m_itemsTab = 0;
};

} // namespace view
