/*
 * Runs a layout checker over small widget trees built by hand and compares what it reports with
 * what each tree was made to break. A data row holds a function that fills an empty window, the
 * size asked for and a piece of the expected message, empty when nothing should be found. The
 * helpers at the top build the shapes that several rows need: carts of price rows, scroll areas,
 * lists and scroll containers inside one another. For each row the test body makes a fresh window,
 * runs the builder, shows the window and only then calls the checker, so rows share no widgets.
 * Dialogs are handed over in a separate list because they are windows of their own.
 */
#include "layout_check.h"
#include "test_registry.h"
#include "ui/stay_in_view.h"
#include "ui/styles.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// The rectangles and pixel counts in the rows below are worked out against this size, and some
// expected messages spell it as 400x800, so changing it means reworking them.
constexpr QSize kPhone(400, 800);
// Long enough to need several lines at the widths used below (120 to 300 px), whatever the usual
// font.
const QString kLongText = QStringLiteral(
    "Your order has been saved and will be sent to the kitchen when the till is back online");

// Places a widget in the window at a fixed rectangle, as a layout would have.
template <typename W> W* placed(QWidget* window, W* widget, const QRect& where) {
    // The parent comes first: setParent moves a widget to 0,0 in its new parent and leaves it
    // hidden, so a geometry set earlier would lose its position. The parent then owns the widget.
    // Builders run before the window is shown, and showing the window brings its children up with
    // it.
    widget->setParent(window);
    widget->setGeometry(where);
    return widget;
}

// A label that lays its own lines out at its width, as product tiles do.
class OwnLinesLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Word wrap is never turned on for this label, so this answer is what tells others that its
    // height depends on its width. The rows using it expect the same "wrapped text needs" message
    // as for a wrapped QLabel.
    bool hasHeightForWidth() const override { return true; }
    // Divides the text's one-line width by the given width, rounding up, to get the number of
    // lines. A 400 px text at 150 px gives (400 + 149) / 150 = 3 lines. The max keeps a width of 0
    // from dividing by zero, and an empty text needs a height of 0.
    int heightForWidth(int width) const override {
        const int advance = fontMetrics().horizontalAdvance(text());
        return fontMetrics().lineSpacing() * ((advance + width - 1) / std::max(1, width));
    }
};

using Build = std::function<void(QWidget* window, QList<QWidget*>* over)>;

// A scroll area filling the phone window whose content is 1000 px tall, scrolled down by
// `scrolled`, holding a "Pay Now" at `y` in the content, marked or not.
// A cart's price rows and its Total, each a row of a label and its amount: the rows (label,
// amount, role) stand in a scroll area of lines scrolled by `scrolled`, from `rowsAt` down (past
// its 300 px they scroll away), the Total in the window below it.
void priceRows(QWidget* window, const QList<std::tuple<QString, QString, ui::MoneyRole>>& rows,
               const QString& total, int rowsAt, int scrolled) {
    // The view is 300 px tall over content of 1000 px, so rows placed past 300 start out of sight.
    // The content is 20 px narrower than the area, which leaves room for the vertical scroll bar.
    auto* area = placed(window, new QScrollArea, QRect(0, 0, 400, 300));
    area->setObjectName(QStringLiteral("lines"));
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedSize(380, 1000);
    int y = rowsAt;
    // The rows are stacked without gaps, 24 px each: with `rowsAt` 144, seven rows start at 144,
    // 168 and so on to 288, and the last ends at 312.
    for (const auto& [label, amount, role] : rows) {
        auto* row = placed(content, new QWidget, QRect(0, y, 380, 24));
        placed(row, new QLabel(label), QRect(0, 0, 250, 24));
        placed(row, new QLabel(amount), QRect(260, 0, 110, 24));
        // The mark goes on the row holding both labels, so messages about it count the whole row:
        // 380 x 24 = 9120 px.
        ui::markMoney(row, role);
        y += 24;
    }
    area->setWidget(content);
    // A scroll bar clamps its value to its range, and the range comes from the content, so the
    // content has to be sized and set before this.
    area->verticalScrollBar()->setValue(scrolled);
    // The Total is a child of the window, 10 px below the scroll area, so it stays put however far
    // the rows are scrolled.
    auto* totalRow = placed(window, new QWidget, QRect(0, 310, 380, 30));
    placed(totalRow, new QLabel(QStringLiteral("Total")), QRect(0, 0, 250, 30));
    placed(totalRow, new QLabel(total), QRect(260, 0, 110, 30));
    ui::markMoney(totalRow, ui::MoneyRole::Total);
}

// The button shows whole when `y` less `scrolled` lies between 0 and 552, as the view is 600 px
// tall and the button 48. It covers 200 x 48 = 9600 px, the figure the expected messages count
// from. It is returned so that a row can change it further, for instance hide it.
QPushButton* payNowInScroll(QWidget* window, int y, int scrolled, bool marked) {
    auto* area = placed(window, new QScrollArea, QRect(0, 0, 400, 600));
    area->setObjectName(QStringLiteral("lines"));
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // The children are placed by hand, without a layout to suggest a size, so the content must
    // state its own for the area to have something to scroll.
    content->setFixedSize(380, 1000);
    auto* pay = placed(content, new QPushButton(QStringLiteral("Pay Now")), QRect(10, y, 200, 48));
    if (marked)
        ui::markMustStayInView(pay);
    area->setWidget(content);
    area->verticalScrollBar()->setValue(scrolled);
    return pay;
}

// A bar at `bar` in the window holding a marked "Proceed" at `button` in the bar.
Build markedProceedInBar(QRect bar, QRect button) {
    // The rectangles are captured by value because the builder runs in the test body, long after
    // this function has returned.
    return [bar, button](QWidget* w, QList<QWidget*>*) {
        auto* holder = placed(w, new QWidget, bar);
        // `button` is in the bar's coordinates, so it may reach beyond the bar while still lying
        // inside the window. That is how the rows below make the bar, not the window, do the
        // cutting.
        ui::markMustStayInView(placed(holder, new QPushButton(QStringLiteral("Proceed")), button));
    };
}

// A list of `count` rows, each `rowHeight` px tall, placed at `where` in `parent`.
QListWidget* listOfRows(QWidget* parent, const QRect& where, int count, int rowHeight) {
    auto* list = placed(parent, new QListWidget, where);
    list->setObjectName(QStringLiteral("orders"));
    list->setFrameShape(QFrame::NoFrame);
    for (int i = 1; i <= count; ++i) {
        // Constructing the item with the list as its parent appends it, and the list owns it from
        // then on.
        auto* item = new QListWidgetItem(QStringLiteral("Order %1").arg(i), list);
        // The hint sets the row's height. Its 100 px width does not limit the row, which stretches
        // over the view: a widget set on a row of a 380 px list gets 380 x 60.
        item->setSizeHint(QSize(100, rowHeight));
    }
    return list;
}

// A scroll area at `where` whose content stacks `count` rows of `rowHeight` px under a header
// `above` px tall, each row marked as one (or not).
QScrollArea* scrollOfRows(QWidget* parent, const QRect& where, int above, int count, int rowHeight,
                          bool marked) {
    auto* area = placed(parent, new QScrollArea, where);
    area->setObjectName(QStringLiteral("lines"));
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // The content is exactly as tall as the header and the rows: 150 above five rows of 80 makes
    // 550 px. With nothing under the last row, scrolling to the end brings that row to the bottom
    // of the view.
    content->setFixedSize(where.width() - 20, above + count * rowHeight);
    for (int i = 0; i < count; ++i) {
        // The space above the first row is left empty, standing for the header. With `above` 150
        // and rows of 80 px, they start at 150, 230, 310, 390 and 470.
        auto* row = placed(content, new QWidget, QRect(0, above + i * rowHeight, 300, rowHeight));
        if (marked)
            ui::markListRow(row);
    }
    area->setWidget(content);
    return area;
}

// A marked "Pay Now" in a scroll container of one kind inside a scroll container of another
// kind, the outer one scrolled by `outerScrolled`: 0 leaves the inner one out of sight.
enum class Nesting {
    ListInScrollArea,
    ScrollAreaInList,
    ScrollAreaInTextView,
    TableInScrollArea,
    TreeInScrollArea
};

// Each kind puts the inner container where it starts below the outer one's 600 px view when
// `outerScrolled` is 0. With the offsets used below it moves fully into view: an inner top at 900
// comes to 200 after scrolling 700. The outer container is the one returned, and it is also the
// one the expected messages name.
QAbstractScrollArea* nested(QWidget* w, Nesting nesting, int outerScrolled) {
    // Made without a parent, because each case hands it over in its container's own way: as an
    // item widget, a cell widget or a placed child.
    auto* pay = new QPushButton(QStringLiteral("Pay Now"));
    ui::markMustStayInView(pay);
    switch (nesting) {
    case Nesting::ListInScrollArea: {
        auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
        outer->setObjectName(QStringLiteral("page"));
        outer->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setFixedSize(380, 1500);
        QListWidget* list = listOfRows(page, QRect(0, 900, 380, 300), 4, 60);
        // The row decides the button's geometry, so the button fills 380 x 60 px and the message
        // for this case counts 22800 px rather than the 9600 of a placed button.
        list->setItemWidget(list->item(0), pay);
        outer->setWidget(page);
        outer->verticalScrollBar()->setValue(outerScrolled);
        return outer;
    }
    case Nesting::TableInScrollArea: {
        auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
        outer->setObjectName(QStringLiteral("page"));
        outer->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setFixedSize(380, 1500);
        auto* table = placed(page, new QTableWidget(4, 2), QRect(0, 900, 380, 300));
        table->setCellWidget(0, 0, pay);
        // The cell decides the button's size, so it is made wide and tall enough for the text. The
        // case then tests only where the button lies, not whether its text fits.
        table->setColumnWidth(0, 220);
        table->setRowHeight(0, 60);
        outer->setWidget(page);
        outer->verticalScrollBar()->setValue(outerScrolled);
        return outer;
    }
    case Nesting::TreeInScrollArea: {
        auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
        outer->setObjectName(QStringLiteral("page"));
        outer->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setFixedSize(380, 1500);
        auto* tree = placed(page, new QTreeWidget, QRect(0, 900, 380, 300));
        for (int i = 0; i < 4; ++i)
            tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Order %1").arg(i)}));
        // The items have to be in the tree before this, since topLevelItem(0) finds nothing in an
        // empty one.
        tree->setItemWidget(tree->topLevelItem(0), 0, pay);
        outer->setWidget(page);
        outer->verticalScrollBar()->setValue(outerScrolled);
        return outer;
    }
    case Nesting::ScrollAreaInList: {
        // Thirty rows of 60 px make 1800 px. Row 15, which takes the inner area, starts at 15 x 60
        // = 900, the same offset as in the page cases, so scrolling by 700 brings it to 200.
        QListWidget* outer = listOfRows(w, QRect(0, 0, 400, 600), 30, 60);
        // Makes the scroll value count pixels. Were the list scrolling by item, 700 would stand
        // for rows and not for a distance.
        outer->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        auto* holder = new QScrollArea;
        holder->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        // Two px lower than the 60 px row, and the frame is off, so the inner area shows its
        // content whole. If the button is out of view, the list is what hides it.
        content->setFixedSize(360, 58);
        placed(content, pay, QRect(10, 5, 200, 48));
        holder->setWidget(content);
        outer->setItemWidget(outer->item(15), holder);
        outer->verticalScrollBar()->setValue(outerScrolled);
        return outer;
    }
    case Nesting::ScrollAreaInTextView: {
        // With `outerScrolled` 0 the inner area starts at 700, below the 600 px view. With 400 it
        // lies from 300 to 500, inside it.
        auto* outer = placed(w, new QPlainTextEdit, QRect(0, 0, 400, 600));
        outer->setObjectName(QStringLiteral("notes"));
        // What a text view's viewport holds stays where it is put as the text scrolls: the inner
        // area is put where scrolling the page by that much would have taken it.
        auto* inner =
            placed(outer->viewport(), new QScrollArea, QRect(0, 700 - outerScrolled, 380, 200));
        inner->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        content->setFixedSize(360, 180);
        placed(content, pay, QRect(10, 10, 200, 48));
        inner->setWidget(content);
        return outer;
    }
    }
    // Each kind above returns from its own case, so this is reached only by a value outside the
    // enum. Leaving out a default case lets compilers warn when a new kind is not handled.
    return nullptr;
}

} // namespace

// Qt Test pairs the two slots by name: the one ending in _data runs first and fills a table, then
// the other runs once for each row of it. Renaming one without the other breaks the pair.
class LayoutCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Adds one row per layout. The rows come in groups: text that does not fit, widgets cut or out
    // of bounds, widgets marked to stay in view, containers showing no whole row, price rows
    // against their total, and dialogs over the window. Most groups pair a breaking layout with a
    // near twin that must pass, so a checker reporting too much fails as well as one reporting too
    // little.
    void reportsWhatDoesNotFit_data() {
        // Values are streamed into a row in the order of these columns, and Qt Test checks their
        // types against them. That is why the lambdas are wrapped in Build: a bare lambda has a
        // type of its own. The names must match the QFETCH calls in the test body.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QString>("breaks"); // empty: nothing breaks

        QTest::newRow("label fits") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLabel(QStringLiteral("Approve cancellation")), QRect(10, 10, 300, 40));
        }) << kPhone << QString();
        // The expected text stops before the size needed, since that depends on the font of the
        // machine running the test. Other rows about text do the same.
        QTest::newRow("label too narrow")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   placed(w, new QLabel(QStringLiteral("Approve cancellation")),
                          QRect(10, 10, 60, 40));
               })
            << kPhone
            << QStringLiteral("QLabel \"Approve cancellation\" at 10,10 60x40: text needs");
        QTest::newRow("label too low") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLabel(QStringLiteral("Save")), QRect(10, 10, 200, 6));
        }) << kPhone << QStringLiteral("QLabel \"Save\" at 10,10 200x6: text needs");
        // The label gets exactly the height it asks for at 150 px, so a text that just fits must
        // not be reported.
        QTest::newRow("wrapped label fits its height") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* label = new QLabel(kLongText);
            label->setWordWrap(true);
            placed(w, label, QRect(10, 10, 150, label->heightForWidth(150)));
        }) << kPhone << QString();
        QTest::newRow("wrapped label too short") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* label = new QLabel(kLongText);
            label->setWordWrap(true);
            placed(w, label, QRect(10, 10, 150, 30));
        }) << kPhone << QStringLiteral("at 10,10 150x30: wrapped text needs");
        // The 200 px height is ample, so the width is the sole problem: wrapping breaks between
        // words, and this single word is wider than 40 px.
        QTest::newRow("wrapped label with a word wider than it")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* label = new QLabel(QStringLiteral("Supercalifragilistic"));
                   label->setWordWrap(true);
                   placed(w, label, QRect(10, 10, 40, 200));
               })
            << kPhone << QStringLiteral("a word needs");
        QTest::newRow("own lines fit their height") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* label = new OwnLinesLabel(kLongText);
            placed(w, label, QRect(10, 10, 150, label->heightForWidth(150)));
        }) << kPhone << QString();
        // Same text and width as the row before it, but 20 px cannot hold the several lines the
        // label works out for itself.
        QTest::newRow("own lines too short") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new OwnLinesLabel(kLongText), QRect(10, 10, 150, 20));
        }) << kPhone << QStringLiteral("at 10,10 150x20: wrapped text needs");
        // The width is taken from the size hint, which is that of the rendered text. Measuring the
        // string with its tags would find it much too wide and report it.
        QTest::newRow("rich text fits") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* label = new QLabel(QStringLiteral("<b>Total</b> <i>$12.50</i>"));
            placed(w, label, QRect(10, 10, label->sizeHint().width(), 40));
        }) << kPhone << QString();
        // The same text in 60 px is reported when the label is 40 px tall, but with no height at
        // all it must pass. A marked widget with no height is treated the other way, see "marked,
        // squeezed to nothing".
        QTest::newRow("label collapsed to no height") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLabel(QStringLiteral("Approve cancellation")), QRect(10, 10, 60, 0));
        }) << kPhone << QString();
        // An explicit hide outlasts the showing of the window, so the label is still hidden when
        // checked. Its rectangle is that of "label too narrow", which is reported.
        QTest::newRow("hidden label too narrow") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLabel(QStringLiteral("Approve cancellation")), QRect(10, 10, 60, 40))
                ->hide();
        }) << kPhone << QString();
        QTest::newRow("padding leaves too little room") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* label = new QLabel(QStringLiteral("Close"));
            label->setStyleSheet(QStringLiteral("QLabel { padding: 0 40px; }"));
            const int text = label->fontMetrics().horizontalAdvance(label->text());
            // The padding takes 40 px on both sides, 80 in all, so the text is left with its own
            // width + 40 - 80, which is 40 px too few. The label as a whole is wider than its
            // text, so comparing against the outer width would miss this.
            placed(w, label, QRect(10, 10, text + 40, 40));
        }) << kPhone << QStringLiteral("QLabel \"Close\"");
        QTest::newRow("button fits") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QPushButton(QStringLiteral("Confirm")), QRect(10, 10, 200, 48));
        }) << kPhone << QString();
        QTest::newRow("button too narrow") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QPushButton(QStringLiteral("Confirm")), QRect(10, 10, 30, 48));
        }) << kPhone << QStringLiteral("QPushButton \"Confirm\" at 10,10 30x48: text needs");
        // The field is empty, so the placeholder is what it shows, and the message names it as
        // such instead of as text.
        QTest::newRow("field's placeholder cut") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("Email address of the customer"));
            placed(w, field, QRect(10, 10, 60, 40));
        }) << kPhone << QStringLiteral("placeholder needs");
        QTest::newRow("field's text fits") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLineEdit(QStringLiteral("ana@example.com")), QRect(10, 10, 300, 40));
        }) << kPhone << QString();
        // The text is cut to the label's 120 px with its own font metrics before it is set. It
        // ends in an ellipsis but keeps a readable start, so it passes.
        QTest::newRow("elided on purpose keeps its start")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* label = new QLabel;
                   label->setText(label->fontMetrics().elidedText(kLongText, Qt::ElideRight, 120));
                   placed(w, label, QRect(10, 10, 120, 40));
               })
            << kPhone << QString();
        // One letter and an ellipsis fit easily in 120 px. The complaint is about what is left of
        // the text, not about room.
        QTest::newRow("elided to nothing") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QLabel(QStringLiteral("R\u2026")), QRect(10, 10, 120, 40));
        }) << kPhone << QStringLiteral("nothing left to read");
        // The long text would not fit on one line of 120 px in a plain label, but a ui::FitLabel
        // holding it must pass.
        QTest::newRow("text shrunk to its width") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new ui::FitLabel(kLongText), QRect(10, 10, 120, 40));
        }) << kPhone << QString();
        // The row ends at 300 + 150 = 450, past the 400 px window. The label in it lies from 400
        // to 450 and is out as well, but as the test accepts a single message, only the outer
        // widget may be reported.
        QTest::newRow("child past the right edge")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* row = placed(w, new QWidget, QRect(300, 10, 150, 40));
                   placed(row, new QLabel(QStringLiteral("$4.50")), QRect(100, 0, 50, 40));
               })
            << kPhone
            << QStringLiteral("QWidget at 300,10 150x40: reaches past the window (400x800)");
        // In the window the button runs from 160,730 to 260,778, well inside 400x800. It is the
        // bar, ending at 210,760, that cuts it on two sides.
        QTest::newRow("child cut by its parent")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* bar = placed(w, new QWidget, QRect(10, 700, 200, 60));
                   placed(bar, new QPushButton(QStringLiteral("Save")), QRect(150, 30, 100, 48));
               })
            << kPhone
            << QStringLiteral("QPushButton \"Save\" at 160,730 100x48: cut "
                              "by its parent QWidget at 10,700 200x60");
        // Content that can be scrolled to is not a break, even at 2000 px in an 800 px window, as
        // long as nothing in it is marked to stay in view.
        QTest::newRow("scrolled content taller than the window")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* area = placed(w, new QScrollArea, QRect(0, 0, 400, 800));
                   auto* content = new QWidget;
                   content->setFixedSize(380, 2000);
                   area->setWidget(content);
               })
            << kPhone << QString();
        // A widget that must stay in view, by where it lies against what shows it.
        QTest::newRow("marked, in view in its scroll area")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 500, 0, true); })
            << kPhone << QString();
        // The view ends at 600 and the button starts at 700, so all of its 200 x 48 = 9600 px are
        // outside.
        QTest::newRow("marked, below the fold of its scroll area")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 700, 0, true); })
            << kPhone
            << QStringLiteral("QPushButton \"Pay Now\" at 10,700 200x48: must stay in view, but "
                              "9600 of its 9600 px lie outside the visible area of its scroll "
                              "area QScrollArea#lines");
        // The button runs from 576 to 624 and the view ends at 600: 24 of its 48 px of height are
        // cut, 24 x 200 = 4800 px.
        QTest::newRow("marked, cut in half by the fold")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 576, 0, true); })
            << kPhone << QStringLiteral("but 4800 of its 9600 px lie outside");
        // Scrolling by 120 takes a button at 100 to -20, so its top 20 px are gone: 20 x 200 =
        // 4000 px.
        QTest::newRow("marked, scrolled out above")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 100, 120, true); })
            << kPhone << QStringLiteral("at 10,-20 200x48: must stay in view, but 4000 of its");
        // 700 less the 300 scrolled is 400, inside the 600 px view. The check goes by where the
        // button is now, not by its place in the content.
        QTest::newRow("marked, scrolled back into view")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 700, 300, true); })
            << kPhone << QString();
        // The same position as the row that reports 9600 px, without the mark: an ordinary button
        // may need scrolling to.
        QTest::newRow("unmarked, below the fold")
            << Build([](QWidget* w, QList<QWidget*>*) { payNowInScroll(w, 700, 0, false); })
            << kPhone << QString();
        // The label ends at 780 + 30 = 810, 10 px below the window: 10 x 100 = 1000 of its 3000
        // px. As one message is allowed, a marked widget must not also be reported as reaching
        // past the window.
        QTest::newRow("marked, below the window's edge")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* total =
                       placed(w, new QLabel(QStringLiteral("$12.50")), QRect(10, 780, 100, 30));
                   ui::markMustStayInView(total);
               })
            << kPhone
            << QStringLiteral("QLabel \"$12.50\" at 10,780 100x30: must stay in view, but "
                              "1000 of its 3000 px lie outside the visible area of the window "
                              "(400x800)");
        // The button ends at 40 + 36 = 76 in a bar 60 px tall, so 16 x 200 = 3200 px are cut.
        QTest::newRow("marked, cut by its bar")
            << markedProceedInBar(QRect(0, 600, 400, 60), QRect(10, 40, 200, 36)) << kPhone
            << QStringLiteral("must stay in view, but 3200 of its 7200 px lie outside the "
                              "visible area of its parent QWidget at 0,600 400x60");
        // The button ends at 400, which is still inside the window, but the bar ends at 300: 100 x
        // 36 = 3600 px are cut.
        QTest::newRow("marked, cut at its right side by its bar")
            << markedProceedInBar(QRect(0, 600, 300, 60), QRect(200, 10, 200, 36)) << kPhone
            << QStringLiteral("must stay in view, but 3600 of its 7200 px lie outside the "
                              "visible area of its parent QWidget at 0,600 300x60");
        // Starting at -50, it loses 50 x 48 = 2400 px at the left.
        QTest::newRow("marked, cut at its left side by the window")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   ui::markMustStayInView(placed(w, new QPushButton(QStringLiteral("Confirm")),
                                                 QRect(-50, 10, 200, 48)));
               })
            << kPhone
            << QStringLiteral("must stay in view, but 2400 of its 9600 px lie outside the "
                              "visible area of the window");
        // In view where its own scroll area shows it, but that area is scrolled out of the one
        // holding it.
        QTest::newRow("marked, in its scroll area scrolled out of the outer one")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   // The button sits at 10 in the inner area, which starts at 900, hence 10,910 in
                   // the window. The inner area shows it whole, while the outer view ends at 600.
                   // The message must therefore name the outer area, and its object name is what
                   // tells the two apart.
                   auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
                   outer->setObjectName(QStringLiteral("page"));
                   outer->setFrameShape(QFrame::NoFrame);
                   auto* page = new QWidget;
                   page->setFixedSize(380, 1500);
                   auto* inner = placed(page, new QScrollArea, QRect(0, 900, 380, 300));
                   inner->setFrameShape(QFrame::NoFrame);
                   auto* content = new QWidget;
                   content->setFixedSize(360, 280);
                   ui::markMustStayInView(placed(content,
                                                 new QPushButton(QStringLiteral("Pay Now")),
                                                 QRect(10, 10, 200, 48)));
                   inner->setWidget(content);
                   outer->setWidget(page);
               })
            << kPhone
            << QStringLiteral("QPushButton \"Pay Now\" at 10,910 200x48: must stay in view, but "
                              "9600 of its 9600 px lie outside the visible area of its scroll "
                              "area QScrollArea#page");
        QTest::newRow("marked, in its scroll area scrolled into the outer one")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
                   outer->setFrameShape(QFrame::NoFrame);
                   auto* page = new QWidget;
                   page->setFixedSize(380, 1500);
                   auto* inner = placed(page, new QScrollArea, QRect(0, 900, 380, 300));
                   inner->setFrameShape(QFrame::NoFrame);
                   auto* content = new QWidget;
                   content->setFixedSize(360, 280);
                   ui::markMustStayInView(placed(content,
                                                 new QPushButton(QStringLiteral("Pay Now")),
                                                 QRect(10, 10, 200, 48)));
                   inner->setWidget(content);
                   outer->setWidget(page);
                   // Moves the button from 910 to 310, inside the outer view, so both areas now
                   // show it.
                   outer->verticalScrollBar()->setValue(600);
               })
            << kPhone << QString();
        // The same, the two scroll containers of other kinds: a list's row, a table's cell, a
        // scroll area in a list's row or in a text view.
        const struct {
            const char* name;
            Nesting nesting;
            // Pixels handed to nested() as `outerScrolled`: 0 leaves the inner container out of
            // view, while 700, or 400 for the text view, brings it in.
            int scrolled;
            // A piece of the expected message, or "" when nothing should be reported. It becomes
            // the row's `breaks` value.
            const char* breaks;
        } nestings[] = {
            {"marked, in a list's row, the list out of the page", Nesting::ListInScrollArea, 0,
             "\"Pay Now\" at 0,900 380x60: must stay in view, but 22800 of its 22800 px lie "
             "outside the visible area of its scroll area QScrollArea#page"},
            {"marked, in a list's row, the list scrolled into the page", Nesting::ListInScrollArea,
             700, ""},
            {"marked, in a table's cell, the table out of the page", Nesting::TableInScrollArea, 0,
             "lie outside the visible area of its scroll area QScrollArea#page"},
            {"marked, in a table's cell, the table scrolled into the page",
             Nesting::TableInScrollArea, 700, ""},
            {"marked, in a tree's row, the tree out of the page", Nesting::TreeInScrollArea, 0,
             "lie outside the visible area of its scroll area QScrollArea#page"},
            {"marked, in a tree's row, the tree scrolled into the page", Nesting::TreeInScrollArea,
             700, ""},
            {"marked, in a scroll area in a list's row, the row out of the list",
             Nesting::ScrollAreaInList, 0,
             "lie outside the visible area of its scroll area QListWidget#orders"},
            {"marked, in a scroll area in a list's row, the row scrolled into the list",
             Nesting::ScrollAreaInList, 700, ""},
            {"marked, in a scroll area in a text view, below the text view's fold",
             Nesting::ScrollAreaInTextView, 0,
             "lie outside the visible area of its scroll area QPlainTextEdit#notes"},
            {"marked, in a scroll area in a text view, in its view", Nesting::ScrollAreaInTextView,
             400, ""},
        };
        for (const auto& each : nestings) {
            // Copied out because the lambda runs after this table has gone out of scope; capturing
            // `each` by reference would leave it dangling.
            const Nesting nesting = each.nesting;
            const int scrolled = each.scrolled;
            QTest::newRow(each.name) << Build([nesting, scrolled](QWidget* w, QList<QWidget*>*) {
                nested(w, nesting, scrolled);
            }) << kPhone << QString::fromLatin1(each.breaks);
        }
        // A scroll container of any kind whose rows are in sight shows at least one whole.
        QTest::newRow("list with its rows whole") << Build([](QWidget* w, QList<QWidget*>*) {
            // Ten rows of 40 px in a 300 px view: seven show whole and the eighth is cut at 280 to
            // 300. A cut row is no break so long as another one is whole.
            listOfRows(w, QRect(0, 0, 400, 300), 10, 40);
        }) << kPhone << QString();
        // A row of 80 px can never show whole in 50 px. The first is in sight with 50 px of it,
        // the others start below the view.
        QTest::newRow("list lower than its rows")
            << Build(
                   [](QWidget* w, QList<QWidget*>*) { listOfRows(w, QRect(0, 0, 400, 50), 3, 80); })
            << kPhone
            << QStringLiteral("QListWidget#orders at 0,0 400x50: shows none of its 3 rows "
                              "whole (1 in sight, cut to the 50 px it shows; a row is "
                              "80 px)");
        // No row is in sight here, yet it is reported, with wording of its own since there is no
        // visible part of a row to measure.
        QTest::newRow("list squeezed to nothing") << Build([](QWidget* w, QList<QWidget*>*) {
            listOfRows(w, QRect(0, 0, 400, 0), 3, 40);
        }) << kPhone << QStringLiteral("shows none of its 3 rows, its view squeezed to 400x0");
        // The list itself has room for its five rows, 5 x 40 = 200 px. But it starts at 570 and
        // the page's view ends at 600, so 30 px of the first row are left to see. What counts is
        // the part visible through the containers around it.
        QTest::newRow("list cut by the page around it")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* outer = placed(w, new QScrollArea, QRect(0, 0, 400, 600));
                   outer->setFrameShape(QFrame::NoFrame);
                   auto* page = new QWidget;
                   page->setFixedSize(380, 1500);
                   listOfRows(page, QRect(0, 570, 380, 200), 5, 40);
                   outer->setWidget(page);
               })
            << kPhone
            << QStringLiteral("QListWidget#orders at 0,570 380x200: shows none of its 5 rows "
                              "whole (1 in sight, cut to the 30 px it shows");
        // The row alone is taller than the table, and the column header takes some of the 70 px
        // besides.
        QTest::newRow("table lower than its one row") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* table = placed(w, new QTableWidget(1, 2), QRect(0, 0, 400, 70));
            table->setRowHeight(0, 80);
        }) << kPhone << QStringLiteral("shows none of its 1 rows whole");
        QTest::newRow("table with its rows whole") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QTableWidget(3, 2), QRect(0, 0, 400, 300));
        }) << kPhone << QString();
        // A tree's rows, its top rows' children among them, as a list's.
        QTest::newRow("tree lower than its rows") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* tree = placed(w, new QTreeWidget, QRect(0, 0, 400, 14));
            // Without the header the whole height is left to the rows, so what is tested is a cut
            // row and not one pushed out by the header.
            tree->setHeaderHidden(true);
            auto* top = new QTreeWidgetItem({QStringLiteral("Table 4")});
            top->addChild(new QTreeWidgetItem({QStringLiteral("Garlic Bread")}));
            tree->addTopLevelItem(top);
            // Has to follow addTopLevelItem, as expanding has no effect on an item that is not yet
            // in a tree. Expanded, the child becomes a row in its own right, which makes the 2 in
            // the expected message.
            top->setExpanded(true);
        }) << kPhone << QStringLiteral("QTreeWidget at 0,0 400x14: shows none of its 2 rows");
        QTest::newRow("tree with its rows whole") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* tree = placed(w, new QTreeWidget, QRect(0, 0, 400, 300));
            for (int i = 0; i < 3; ++i)
                tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Order %1").arg(i)}));
        }) << kPhone << QString();
        // In a text view each line of text counts as a row. This one fits on a single line at 400
        // px, and 14 px is too low to show it whole.
        QTest::newRow("text view lower than a line") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QPlainTextEdit(QStringLiteral("Table 4 asks for the bill")),
                   QRect(0, 0, 400, 14));
        }) << kPhone << QStringLiteral("QPlainTextEdit at 0,0 400x14: shows none of its 1 rows");
        QTest::newRow("rich text view lower than a line")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   placed(w, new QTextEdit(QStringLiteral("<b>Table 4</b> asks for the bill")),
                          QRect(0, 0, 400, 14));
               })
            << kPhone << QStringLiteral("QTextEdit at 0,0 400x14: shows none of its 1 rows");
        // Several paragraphs, scrolled to the last: every paragraph's lines count, not the first's.
        QTest::newRow("text view of paragraphs, scrolled to the last, lower than a line")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   // The line breaks split the text into four paragraphs of one line each, hence
                   // the 4 rows expected.
                   auto* text = placed(
                       w, new QPlainTextEdit(QStringLiteral("Table 4\nasks for\nthe bill\nnow")),
                       QRect(0, 0, 400, 14));
                   text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
               })
            << kPhone << QStringLiteral("QPlainTextEdit at 0,0 400x14: shows none of its 4 rows");
        QTest::newRow("rich text view of paragraphs, scrolled to the last, lower than a line")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* text = placed(w,
                                       new QTextEdit(QStringLiteral(
                                           "<p>Table 4</p><p>asks for</p><p>the bill</p>")),
                                       QRect(0, 0, 400, 14));
                   text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
               })
            << kPhone << QStringLiteral("QTextEdit at 0,0 400x14: shows none of its 3 rows");
        QTest::newRow("text view with its lines whole") << Build([](QWidget* w, QList<QWidget*>*) {
            placed(w, new QTextEdit(kLongText), QRect(0, 0, 300, 200));
        }) << kPhone << QString();
        // Marked rows in a plain scroll area are held to the same rule as a list's: 60 px of the
        // first 80 px row show, and the rest start below the view.
        QTest::newRow("rows lower than the scroll area holding them")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   scrollOfRows(w, QRect(0, 0, 400, 60), 0, 5, 80, true);
               })
            << kPhone
            << QStringLiteral("QScrollArea#lines at 0,0 400x60: shows none of its 5 rows whole "
                              "(1 in sight, cut to the 60 px it shows; a row is 80 px)");
        // The first row runs from 150 to 230 and the view ends at 200. The header fits whole, but
        // it does not count as a row.
        QTest::newRow("rows under a header, the first cut")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   scrollOfRows(w, QRect(0, 0, 400, 200), 150, 5, 80, true);
               })
            << kPhone << QStringLiteral("QScrollArea#lines at 0,0 400x200: shows none of its 5");
        // The content is 150 + 5 x 80 = 550 px, so at the end the view shows 350 to 550. The rows
        // at 390 and 470 are whole in it, which is enough.
        QTest::newRow("rows under a header, scrolled to the end")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   QScrollArea* area = scrollOfRows(w, QRect(0, 0, 400, 200), 150, 5, 80, true);
                   area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
               })
            << kPhone << QString();
        // The header is 200 px and the view 100, so the first row starts 100 px below what shows.
        // Rows not yet reached are reported even though none is in sight.
        QTest::newRow("rows under a header that fills the view")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   scrollOfRows(w, QRect(0, 0, 400, 100), 200, 3, 80, true);
               })
            << kPhone
            << QStringLiteral("QScrollArea#lines at 0,0 400x100: shows none of its 3 rows, the "
                              "first lies 100 px below the 100 px it shows");
        QTest::newRow("rows scrolled away above what shows")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   QScrollArea* area = scrollOfRows(w, QRect(0, 0, 400, 100), 0, 2, 80, true);
                   // The two rows take 160 px. Without the extra height the 100 px view could
                   // scroll by no more than 60 and would still show the second row whole.
                   area->widget()->setFixedHeight(600);
                   area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
               })
            << kPhone << QString();
        // The same sizes as "rows lower than the scroll area holding them", but unmarked. Plain
        // children of a scroll area are not taken for rows, so there is nothing to report.
        QTest::newRow("widgets not marked as rows, none whole")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   scrollOfRows(w, QRect(0, 0, 400, 60), 0, 5, 80, false);
               })
            << kPhone << QString();
        // A widget without area has no pixels that could lie outside a view, so counting them
        // would find nothing amiss. Hence a separate message for a marked widget squeezed flat.
        QTest::newRow("marked, squeezed to nothing") << Build([](QWidget* w, QList<QWidget*>*) {
            ui::markMustStayInView(
                placed(w, new QPushButton(QStringLiteral("Confirm")), QRect(10, 10, 200, 0)));
        }) << kPhone << QStringLiteral("must stay in view, but is squeezed to 200x0");
        QTest::newRow("marked, squeezed to no width") << Build([](QWidget* w, QList<QWidget*>*) {
            ui::markMustStayInView(
                placed(w, new QPushButton(QStringLiteral("Proceed")), QRect(10, 10, 0, 48)));
        }) << kPhone << QStringLiteral("must stay in view, but is squeezed to 0x48");
        // The button is marked and below the fold, but a hidden one is not expected to be in view.
        QTest::newRow("marked but hidden") << Build([](QWidget* w, QList<QWidget*>*) {
            auto* pay = payNowInScroll(w, 700, 0, true);
            pay->hide();
        }) << kPhone << QString();
        QTest::newRow("window wider than asked")
            << Build([](QWidget* w, QList<QWidget*>*) {
                   auto* layout = new QVBoxLayout(w);
                   auto* row = new QWidget;
                   row->setObjectName(QStringLiteral("row"));
                   // The row's minimum width plus the layout's two side margins comes to 466: with
                   // margins of 9 px, 448 + 18. The layout then holds the window at 466 although
                   // 400 was asked for, and the message names the row as what forces it.
                   row->setMinimumWidth(466 - 2 * layout->contentsMargins().left());
                   layout->addWidget(row);
               })
            << kPhone
            << QStringLiteral("the window is 466x800, the walk asked for "
                              "400x800; QWidget#row");
        // Price rows beside the total they add up to.
        using M = ui::MoneyRole;
        // The amounts run down to the Subtotal and on to the Total: 32.00 - 3.20 - 2.88 - 5.00 =
        // 20.92, then 20.92 + 0.80 + 3.26 = 24.98. Deductions are written in parentheses. Rows
        // below reuse the list with another total, position or subtotal, so a change here alters
        // several expected messages.
        const QList<std::tuple<QString, QString, ui::MoneyRole>> cart = {
            {QStringLiteral("Food Total"), QStringLiteral("$32.00"), M::Base},
            {QStringLiteral("Less Voucher (10.00%)"), QStringLiteral("($3.20)"), M::Deduction},
            {QStringLiteral("Discount"), QStringLiteral("($2.88)"), M::Deduction},
            {QStringLiteral("Points (100)"), QStringLiteral("($5.00)"), M::Deduction},
            {QStringLiteral("Subtotal"), QStringLiteral("$20.92"), M::Subtotal},
            {QStringLiteral("Packaging charge"), QStringLiteral("$0.80"), M::Charge},
            {QStringLiteral("GST:"), QStringLiteral("$3.26"), M::Tax}};
        QTest::newRow("price rows in view, adding up")
            << Build([cart](QWidget* w, QList<QWidget*>*) { priceRows(w, cart, "$24.98", 0, 0); })
            << kPhone << QString();
        QTest::newRow("price rows with the tax inside the prices") << Build([](QWidget* w,
                                                                               QList<QWidget*>*) {
            // The food total already holds the tax: 23.00 less 3.00 gives the 20.00 subtotal,
            // though no deduction row explains the difference. From there 20.00 + 0.00 + 3.00
            // comes back to 23.00, so this must pass.
            priceRows(w,
                      {{QStringLiteral("Food Total"), QStringLiteral("$23.00"), M::Base},
                       {QStringLiteral("Subtotal"), QStringLiteral("$20.00"), M::Subtotal},
                       {QStringLiteral("Delivery charge"), QStringLiteral("$0.00"), M::Charge},
                       {QStringLiteral("GST:"), QStringLiteral("$3.00"), M::Tax}},
                      "$23.00", 0, 0);
        }) << kPhone << QString();
        // Starting at 144, the seventh row, the tax, lies from 288 to 312 and the 300 px view cuts
        // it in half: 12 x 380 = 4560 px. The six rows above it show whole, so this is the one
        // message. The amounts do add up.
        QTest::newRow("a deduction scrolled apart from its total")
            << Build([cart](QWidget* w, QList<QWidget*>*) { priceRows(w, cart, "$24.98", 144, 0); })
            << kPhone
            << QStringLiteral("must stay in view, but 4560 of its 9120 px lie outside the visible "
                              "area of its scroll area QScrollArea#lines");
        // The rows come to 24.98 but the Total says 23.80. The message writes out the sum from the
        // rows and ends it with the stated total, which is why it reads as a false equation.
        QTest::newRow("price rows that do not add up to the total")
            << Build([cart](QWidget* w, QList<QWidget*>*) { priceRows(w, cart, "$23.80", 0, 0); })
            << kPhone
            << QStringLiteral("the price rows beside it do not add up to it (32.00 - 3.20 - 2.88 "
                              "- 5.00 = 20.92 + 0.80 + tax 3.26 = 23.80)");
        // The Subtotal and the rows under it make the Total, but the deductions above it do not
        // come down to it: the Subtotal is a dollar above what the food less the deductions is.
        QTest::newRow("deductions that miss the subtotal")
            << Build([cart](QWidget* w, QList<QWidget*>*) {
                   auto rows = cart;
                   // Index 4 is the Subtotal, counting from 0. The change is made on a copy, as
                   // what a lambda captures by value is const inside it. 21.92 + 0.80 + 3.26 =
                   // 25.98 agrees with the total passed below, so only the step from the food to
                   // the subtotal is off.
                   std::get<1>(rows[4]) = QStringLiteral("$21.92");
                   priceRows(w, rows, "$25.98", 0, 0);
               })
            << kPhone
            << QStringLiteral("the price rows beside it do not add up to it (32.00 - 3.20 - 2.88 "
                              "- 5.00 = 21.92 + 0.80 + tax 3.26 = 25.98)");
        QTest::newRow("dialog larger than the window")
            << Build([](QWidget* w, QList<QWidget*>* over) {
                   // The dialog is parented to the window, which destroys it at the end of the
                   // row, but it remains a window of its own.
                   auto* dialog = new QDialog(w);
                   dialog->setFixedSize(537, 300);
                   // Showing the parent does not show a dialog, so the builder does it here. The
                   // dialog also goes into `over`, which is how the checker is told of it.
                   dialog->show();
                   *over << dialog;
               })
            << kPhone << QStringLiteral("QDialog 537x300 drawn over the window is larger than it");
        // The dialog fits the window, so the finding is about what is in it: a 12 px wide button.
        // The message opens with the dialog, to tell it from a finding in the main window.
        QTest::newRow("dialog's own button cut") << Build([](QWidget* w, QList<QWidget*>* over) {
            auto* dialog = new QDialog(w);
            dialog->setFixedSize(300, 200);
            placed(dialog, new QPushButton(QStringLiteral("Close")), QRect(10, 10, 12, 40));
            dialog->show();
            *over << dialog;
        }) << kPhone << QStringLiteral("QDialog window: QPushButton \"Close\"");
    }

    // Passes when a row that expects nothing gets no message, or when one that expects a break
    // gets exactly one message containing its text. Wanting exactly one also catches a single
    // fault being reported twice, say for a widget and its child.
    void reportsWhatDoesNotFit() {
        QFETCH(Build, build);
        QFETCH(QSize, windowSize);
        QFETCH(QString, breaks);
        // Each row gets its own window, and destroying it takes the widgets and dialogs built on
        // it along. The pointers in `over` are not owned by the list.
        auto window = std::make_unique<QWidget>();
        window->resize(windowSize);
        QList<QWidget*> over;
        build(window.get(), &over);
        // Shown after the builder is done: children added to a window already on screen would stay
        // hidden, and layouts get to apply their sizes at this point.
        window->show();
        // Wait until the window is really up, so that the geometry being checked is final. On a
        // timeout the row fails here, before any check.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The size asked for is passed along with the window, because a layout may have made the
        // window larger, as in "window wider than asked".
        const QStringList found = demolayout::layoutBreaks(window.get(), windowSize, over);
        if (breaks.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            // A failure prints the messages found, one to a line. It also leaves the function, so
            // first() below is never called on an empty list.
            QVERIFY2(found.size() == 1, qPrintable(found.join(QLatin1Char('\n'))));
            QVERIFY2(found.first().contains(breaks), qPrintable(found.first()));
        }
    }
};

POS_TEST_CLASS(LayoutCheckTest)
#include "tst_layout_check.moc"
