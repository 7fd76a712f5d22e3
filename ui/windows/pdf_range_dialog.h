#pragma once
// The month-range dialog of the PDF report: From and To among the last 24
// months, checked before the report starts.

#include <QDialog>

#include <vector>

#include "reports/pdf_period.h"

class QComboBox;
class QLabel;

namespace korvi {

class WindowContext;

class PdfRangeDialog : public QDialog {
    Q_OBJECT
public:
    // Both menus start at the clock's current month.
    PdfRangeDialog(const WindowContext &ctx, QWidget *parent);

    // Clears the red line, then either shows why the choice cannot be used
    // or closes and reports the range.
    void generate();

Q_SIGNALS:
    void range_chosen(const QString &first, const QString &last);  // month codes

private:
    QString code_of(const QString &label) const;  // empty when no month has it

    std::vector<MonthChoice> m_choices;
    QLabel *m_error;
    QComboBox *m_from;
    QComboBox *m_to;
};

}  // namespace korvi
