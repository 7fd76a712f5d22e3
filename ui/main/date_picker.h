#pragma once
// The borderless calendar popup that writes a picked day into a date entry.
// At most one is open in the whole program: opening one closes the other.

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace korvi {

class DatePicker : public QWidget {
public:
    // Closes the open picker, then opens one under `anchor` on the month of
    // `var`'s date (today's month when it cannot be read); a picked day is
    // written into `var`. Nothing opens without both.
    static DatePicker *open(QLineEdit *var, QWidget *anchor);
    static void close_open();
    // The open picker, or none.
    static DatePicker *current();

private:
    DatePicker(QWidget *owner, QLineEdit *var, QWidget *anchor, int year, int month);

    void shift(int step);
    void pick(int day);
    // Hides it, gives the focus back to the anchor and deletes it later.
    void close_picker();
    void draw();

    QPointer<QLineEdit> m_var;
    QPointer<QWidget> m_anchor, m_owner;
    int m_year, m_month;
    QLabel *m_title = nullptr;
    QWidget *m_grid_host = nullptr;
    bool m_closing = false;
};

}  // namespace korvi
