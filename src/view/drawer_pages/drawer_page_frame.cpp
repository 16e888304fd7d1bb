/*
 * Prepares a page widget's background, top bar and edge-to-edge column, and hands the column back
 * so the caller can add the body below the bar.
 */
#include "view/drawer_pages/drawer_page_frame.h"

#include "ui/styles.h"
#include "utils/user_feedback.h"
#include "view/drawer_pages/drawer_pages_style.h"

#include <QPalette>
#include <QVBoxLayout>

namespace view {

QVBoxLayout* startDrawerPage(QWidget* page, const DrawerPagesDeps& deps, const QString& title,
                             ui::AppBar** bar, const ui::AppBarOptions& options) {
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ui::color(pagestyle::kPageGrey));
    page->setPalette(palette);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Copied out of deps because the back handler outlives this call and must not hold a reference
    // to the caller's struct. Either may be unset, hence the checks.
    feedback::UserFeedback* feedback = deps.feedback;
    std::function<void()> pop = deps.popPage;
    ui::AppBar* made = ui::CommonHelper::appbarCommon(
        title,
        [feedback, pop] {
            if (feedback)
                feedback->playSound(feedback::Sound::Button);
            if (pop)
                pop();
        },
        deps.makeStatusPill ? deps.makeStatusPill() : nullptr, options);
    outer->addWidget(made);
    if (bar)
        *bar = made;
    return outer;
}

} // namespace view
