#pragma once
// Pieces shared by the debt windows: captioned fields, captions that focus
// their entry when clicked, and the texts of a debt's figures.

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;

namespace korvi {

struct DebtRecord;

// A column holding a small muted caption (size 10) above `field`.
QWidget *captioned_field(QWidget *parent, const QString &caption, QWidget *field);

// For every widget directly inside `container`: a left click on its first
// caption label (a direct child), or on the widget itself, puts the focus in
// the first entry found below it; then the same inside each of them.
void bind_labels_to_entries(QWidget *container);

// The due date as DD/MM/YYYY, or "No due date".
QString fmt_due(const std::optional<std::string> &due_date);
// 2.5, 3: up to six significant digits.
QString short_rate(double rate);
// "{months} mo × {rate}%  =  {interest} Ks interest", interest to `as_of` (none: today).
QString interest_breakdown(const DebtRecord &d, const std::optional<std::string> &as_of = std::nullopt);

// The typed date in stored form; no value for an empty field, and `ok`
// false for text that is not a date.
std::optional<std::string> typed_date(const QLineEdit *entry, bool &ok);

}  // namespace korvi
