/*
 * Provides the two Dialogs implementations and the process-wide slot that holds the installed one.
 * QtDialogs opens modal Qt boxes whose Yes, No, Ok and Cancel captions come from korvi::tr.
 * StderrDialogs prints one line per request and answers no, empty or cancelled. dialogs() creates
 * the default lazily on first use, choosing by KORVI_HEADLESS_DIALOGS at that moment. set_dialogs
 * replaces it, and nullptr sends the next call back to that choice.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "app/strings.h"

namespace korvi {

namespace {

// A box whose buttons speak the program's language.
QMessageBox::StandardButton run_box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);  // names in the texts are data, never markup
    // Only buttons present in `buttons` are renamed, because box.button returns null for the rest;
    // an Ok box leaves Yes and No untouched.
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {
        {QMessageBox::Yes, "btn_yes"}, {QMessageBox::No, "btn_no"}, {QMessageBox::Ok, "btn_ok"}};
    for (const auto &[button, key] : captions)
        if (auto *b = box.button(button)) b->setText(korvi::tr(key));
    // ask_yes_no compares this only against Yes, so any other return value counts as no.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class QtDialogs final : public Dialogs {
public:
    void info(QWidget *parent, const QString &title, const QString &text) override {
        run_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override {
        run_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
    }
    void error(QWidget *parent, const QString &title, const QString &text) override {
        run_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
    }
    bool ask_yes_no(QWidget *parent, const QString &title, const QString &text) override {
        return run_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    QString open_file(QWidget *parent, const QString &title, const QString &filter) override {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    }
    QString save_file(QWidget *parent, const QString &title, const QString &proposed_name, const QString &filter,
                      const QString &default_suffix) override {
        // Uses a dialog object rather than the static helper so a default suffix can be set. For
        // example, "report" with suffix "csv" comes back as report.csv.
        QFileDialog dlg(parent, title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(default_suffix);
        dlg.selectFile(proposed_name);
        // A cancel or an empty selection gives an empty string, the same signal open_file gives
        // for cancel.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    }
    std::optional<QString> prompt_text(QWidget *parent, const QString &title, const QString &label,
                                       const QString &initial) override {
        QInputDialog dlg(parent);
        dlg.setWindowTitle(title);
        dlg.setLabelText(label);
        dlg.setTextValue(initial);
        dlg.setOkButtonText(korvi::tr("btn_ok"));
        dlg.setCancelButtonText(korvi::tr("btn_cancel"));
        // Cancel gives nullopt, while OK on empty text gives an empty string, so callers can tell
        // the two apart.
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.textValue();
    }
};

class StderrDialogs final : public Dialogs {
    // Writes one line per request to standard error, as "[kind] title: text", with UTF-8 encoding.
    static void say(const char *kind, const QString &title, const QString &text) {
        std::fprintf(stderr, "[%s] %s: %s\n", kind, title.toUtf8().constData(), text.toUtf8().constData());
    }

public:
    void info(QWidget *, const QString &title, const QString &text) override { say("info", title, text); }
    void warning(QWidget *, const QString &title, const QString &text) override { say("warning", title, text); }
    void error(QWidget *, const QString &title, const QString &text) override { say("error", title, text); }
    bool ask_yes_no(QWidget *, const QString &title, const QString &text) override {
        say("question", title, text);
        // Always answers no, so every confirmation is declined in scripted runs.
        return false;
    }
    QString open_file(QWidget *, const QString &title, const QString &) override {
        say("open", title, "");
        return {};
    }
    QString save_file(QWidget *, const QString &title, const QString &name, const QString &, const QString &) override {
        say("save", title, name);
        return {};
    }
    std::optional<QString> prompt_text(QWidget *, const QString &title, const QString &label, const QString &) override {
        say("prompt", title, label);
        return std::nullopt;
    }
};

// A function-local static, created on the first call and living until the program exits.
std::unique_ptr<Dialogs> &slot() {
    static std::unique_ptr<Dialogs> d;
    return d;
}

}  // namespace

Dialogs &dialogs() {
    auto &d = slot();
    if (!d) {
        // The variable is read only when the slot is empty. Setting it later has no effect until
        // set_dialogs(nullptr) clears the slot.
        if (qEnvironmentVariableIsSet("KORVI_HEADLESS_DIALOGS")) d = std::make_unique<StderrDialogs>();
        else d = std::make_unique<QtDialogs>();
    }
    return *d;
}

void set_dialogs(std::unique_ptr<Dialogs> d) { slot() = std::move(d); }

}  // namespace korvi
