#pragma once
// Every message box, question, file dialog and text prompt goes through this
// seam, so tests can script the answers and nothing ever blocks them.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace korvi {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual bool ask_yes_no(QWidget *parent, const QString &title, const QString &text) = 0;
    // Empty text when cancelled. `filter` like "Database backup (*.db)".
    virtual QString open_file(QWidget *parent, const QString &title, const QString &filter) = 0;
    virtual QString save_file(QWidget *parent, const QString &title, const QString &proposed_name,
                              const QString &filter, const QString &default_suffix) = 0;
    virtual std::optional<QString> prompt_text(QWidget *parent, const QString &title, const QString &label,
                                               const QString &initial) = 0;
};

// The installed implementation: real modal boxes, unless the environment
// variable KORVI_HEADLESS_DIALOGS is set, in which case every box is written
// to standard error and answered "no"/cancel (for scripted runs).
Dialogs &dialogs();
// Tests install their fake; nullptr restores the default.
void set_dialogs(std::unique_ptr<Dialogs> d);

}  // namespace korvi
