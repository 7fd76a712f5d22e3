#pragma once
// The Export Excel action of the actions panel and Ctrl+E.

class QWidget;

namespace korvi {

class WindowContext;

// Save dialog, then the workbook of every transaction: written at once with
// the busy cursor (local), or on a worker with `button` showing the busy
// text (cloud). Nothing is written when there are no transactions.
void export_excel(const WindowContext &ctx, QWidget *button);

}  // namespace korvi
