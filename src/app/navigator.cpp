/*
 * Keeps the screens as a stack in index order: a pushed page gets the highest index, and index 0
 * is the first page, which pop() and close() refuse to remove. Removed pages are deleted through
 * the event loop, so a page can ask for its own removal from one of its handlers.
 */
#include "app/navigator.h"

namespace app {

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent) {}

void Navigator::push(QWidget* page) {
    setCurrentIndex(addWidget(page));
}

void Navigator::replace(QWidget* page) {
    QWidget* old = currentWidget();
    push(page);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
}

bool Navigator::pop() {
    if (count() < 2)
        return false;
    QWidget* top = widget(count() - 1);
    removeWidget(top);
    top->deleteLater();
    setCurrentIndex(count() - 1);
    return true;
}

bool Navigator::close(QWidget* page) {
    const int at = page ? indexOf(page) : -1;
    if (at < 1)
        return false;
    // Read before the removal, which changes count(). A page closed further down leaves the one on
    // show where it is.
    const bool onTop = at == count() - 1;
    removeWidget(page);
    page->deleteLater();
    if (onTop)
        setCurrentIndex(count() - 1);
    return true;
}

} // namespace app

#include "moc_navigator.cpp"
