#pragma once
// The PDF report of a month range, after the month-range dialog.

#include <QString>

class QWidget;

namespace korvi {

class WindowContext;

// Save dialog with the proposed name, then the figures and the document on a
// worker (both modes) with `button` showing the busy text; a toast or the
// "PDF failed" box when it is done. `first` and `last` are month codes.
void write_pdf_report_for(const WindowContext &ctx, const QString &first, const QString &last, QWidget *button);

}  // namespace korvi
