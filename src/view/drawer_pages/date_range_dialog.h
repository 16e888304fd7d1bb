#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace view {

// Picks a first and a last day between two bounds: two month calendars side by side ("From",
// "To"), "Cancel" and "Save". Saving emits the two days in order; cancelling emits nothing. It
// deletes itself once closed.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    DateRangeDialog(QDate firstAllowed, QDate lastAllowed, QDate first, QDate last,
                    QWidget* parent = nullptr);

    QCalendarWidget* fromCalendar() const { return m_from; }
    QCalendarWidget* toCalendar() const { return m_to; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void chosen(QDate first, QDate last);

private:
    QCalendarWidget* m_from = nullptr;
    QCalendarWidget* m_to = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace view
