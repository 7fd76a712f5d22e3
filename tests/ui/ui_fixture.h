#pragma once
// Shared fixture of the widget tests: a fresh ledger, a fixed day, scripted
// boxes, and the real main window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/dialogs.h"
#include "ui/main_window.h"
#include "ui/main/header.h"
#include "ui/main/toast.h"
#include "tests/support/temp_app_data.h"

namespace korvi::testing {

// Records every box; answers questions with `yes`.
class FakeDialogs : public Dialogs {
public:
    struct Box {
        QString kind, title, text;
    };
    std::vector<Box> boxes;
    bool yes = false;
    QString open_answer, save_answer;  // what the file dialogs "choose"
    std::optional<QString> prompt_answer;  // what the text prompt "types" (none: cancelled)
    std::function<void(const Box &)> on_box;  // runs while the box would be on screen

    void record(const char *kind, const QString &t, const QString &x) {
        boxes.push_back({kind, t, x});
        if (on_box) on_box(boxes.back());
    }
    void info(QWidget *, const QString &t, const QString &x) override { record("info", t, x); }
    void warning(QWidget *, const QString &t, const QString &x) override { record("warning", t, x); }
    void error(QWidget *, const QString &t, const QString &x) override { record("error", t, x); }
    bool ask_yes_no(QWidget *, const QString &t, const QString &x) override {
        record("question", t, x);
        return yes;
    }
    QString open_file(QWidget *, const QString &t, const QString &) override {
        record("open_file", t, open_answer);
        return open_answer;
    }
    QString save_file(QWidget *, const QString &t, const QString &proposed, const QString &, const QString &) override {
        record("save_file", t, proposed);
        return save_answer;
    }
    std::optional<QString> prompt_text(QWidget *, const QString &t, const QString &label, const QString &) override {
        record("prompt", t, label);
        return prompt_answer;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window, built and shown through the PIN gate.
    KorviWallet &window();
    void reopen();  // closes the window and builds a new one (a restart)
    static void pump();  // runs pending events, zero-delay timers included
    static bool wait_until(const std::function<bool()> &pred, int timeout_ms = 30000);  // generous: workers on a loaded machine

    template <typename T = QWidget>
    T *find(const char *name) {
        return window().findChild<T *>(QString::fromLatin1(name));
    }
    QString text_of(const char *name) {
        auto *l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
    }
    static void click(QAbstractButton *b);
    // The window's toasts and its header section.
    ToastHost *toasts() { return find<ToastHost>("toast_host"); }
    Header *header() { return find<Header>("header"); }

    std::unique_ptr<TempAppData> data_;
    FakeDialogs *boxes_ = nullptr;  // owned by the dialogs seam
    std::unique_ptr<KorviWallet> win_;
};

}  // namespace korvi::testing
