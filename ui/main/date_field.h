#pragma once
// Date entries: the live check of what is typed, and the entry with its 📅
// button that opens the DatePicker.

#include <QWidget>

class QLineEdit;

namespace korvi {

// Sets the entry's "invalid" property (the style sheet's red border) while its
// text is not a date; with `allow_empty` an empty text passes.
void attach_date_validation(QLineEdit *entry, bool allow_empty = false);

// An entry `width` wide with its 📅 button beside it, in one row.
class DateField : public QWidget {
public:
    explicit DateField(QWidget *parent = nullptr, int width = 100);

    QLineEdit *entry() const { return m_entry; }

private:
    QLineEdit *m_entry;
};

}  // namespace korvi
