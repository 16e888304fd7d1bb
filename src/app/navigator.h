#pragma once

#include <QStackedWidget>

namespace app {

// The one navigator of the main window: every change of screen pushes a page on it or replaces
// the current page. It owns its pages.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    // Shows the page above the current one.
    void push(QWidget* page);
    // Shows the page in place of the current one, which is then deleted (the first page when
    // the navigator is empty).
    void replace(QWidget* page);
    // Goes back to the page below; the first page is never popped. False when nothing was popped.
    bool pop();
    // Closes that page wherever it stands, and only that one; the first page is never closed.
    // False when the page is not (or no longer) on the navigator.
    bool close(QWidget* page);

    QWidget* currentPage() const { return currentWidget(); }
    int depth() const { return count(); }
};

} // namespace app
