/*
 * Runs work off the interface thread and hands the outcome back to it. run_cloud_task starts a
 * detached std::thread, catches whatever the work throws, and posts the result or the error back
 * with a queued invokeMethod; the callbacks then run guarded. Only one task shown as busy runs at
 * a time. While it runs, its widgets are disabled, recognised buttons get a busy caption, and a
 * muted label appears in the host given to set_busy_label_host; clear_busy_state undoes all of
 * this. cloud_dialog_action writes at once in local mode and in the background in cloud mode.
 */
#include "app/task_runner.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <thread>

#include "app/crash_log.h"
#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "cloud/session.h"
#include "store/store_error.h"

namespace korvi {

// The error's own message, for "{err}".
QString error_message(std::exception_ptr e) {
    // A null pointer yields an empty text, a std::exception its what(), and anything else the
    // translated "unknown_error".
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return korvi::tr("unknown_error");
    }
    return {};
}

namespace {

// The busy caption for a trigger, or a null text when it is only disabled.
QString busy_caption(const QString &caption) {
    if (caption.isEmpty()) return {};
    // Checks run in order, so a caption such as "Refresh PDF" gets busy_refreshing, not the PDF
    // text.
    if (caption.contains("Refresh") || caption.contains(QStringLiteral("ပြန်ဖတ်")))
        return korvi::tr("busy_refreshing");
    // Compares with the current language's button texts and also the literal English ones.
    if (caption == korvi::tr("btn_add") || caption == korvi::tr("btn_save") || caption == korvi::tr("btn_move") ||
        caption == "Save" || caption == "+ Add")
        return korvi::tr("busy_saving");
    if (caption.contains("pdf", Qt::CaseInsensitive) || caption.contains(QStringLiteral("အစီရင်ခံစာ")))
        return korvi::tr("busy_pdf_export");
    if (caption.contains("excel", Qt::CaseInsensitive)) return korvi::tr("busy_excel_export");
    // A null result leaves the caption alone; the button is only disabled.
    return {};
}

}  // namespace

TaskRunner::TaskRunner(QWidget *window) : QObject(window), m_window(window) {}

bool TaskRunner::run_cloud_task(WorkFn work_fn, SuccessFn on_success, ErrorFn on_error,
                                std::optional<QString> busy_message, QList<QWidget *> busy_widgets, bool show_busy) {
    if (show_busy) {
        // A second busy task is refused with false while one runs. Tasks started with show_busy
        // false never touch m_busy and may overlap.
        if (m_busy) return false;
        m_busy = true;
        set_cloud_busy_ui(true, busy_message, busy_widgets);
    }
    ++m_running;
    // The runner can be destroyed with its window before the thread ends; the posted callback
    // checks this pointer first.
    QPointer<TaskRunner> self(this);
    auto finish = [self, show_busy](auto then) {
        // On the interface thread: a closed window drops the outcome.
        if (!self) return;
        // m_running counts every started task, busy or quiet, until its outcome reaches the
        // interface thread.
        --self->m_running;
        if (show_busy) {
            self->m_busy = false;
            self->set_cloud_busy_ui(false);
        }
        run_guarded(then);
        // `self` is checked again because the outcome callback may have destroyed the runner.
        if (self && self->m_after_task) run_guarded(self->m_after_task);
    };
    std::thread([work_fn = std::move(work_fn), on_success = std::move(on_success), on_error = std::move(on_error),
                 finish, self]() mutable {
        std::any result;
        std::exception_ptr error;
        try {
            result = work_fn();
        } catch (...) {
            error = std::current_exception();
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return;
        // Posting to the application object queues the lambda on its thread, the interface thread;
        // the result is moved into it.
        QMetaObject::invokeMethod(
            app,
            [finish, error, result = std::move(result), on_success = std::move(on_success),
             on_error = std::move(on_error), self]() mutable {
                if (error) {
                    finish([&] {
                        // Without an error callback, a default error box shows the message, unless
                        // the runner is gone.
                        if (on_error) on_error(error);
                        else if (self)
                            dialogs().error(self->m_window, korvi::tr("migrate_failed_title"),
                                            korvi::tr("err_cloud_task", {{"err", error_message(error)}}));
                    });
                } else {
                    finish([&] {
                        if (on_success) on_success(std::move(result));
                    });
                }
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

// Forgets the busy flag and the tracked widgets without re-enabling them, so a busy task can start
// at once under the new host.
void TaskRunner::set_busy_label_host(QWidget *host) {
    m_label_host = host;
    m_busy = false;
    m_busy_widgets.clear();
}

void TaskRunner::set_cloud_busy_ui(bool busy, const std::optional<QString> &message, const QList<QWidget *> &widgets) {
    if (!busy) {
        clear_busy_state();
        return;
    }
    QString text = message.value_or(korvi::tr("busy_working"));
    m_busy_widgets.clear();
    // Null entries are skipped. QPointer lets clear_busy_state pass over widgets destroyed during
    // the task.
    for (QWidget *w : widgets) {
        if (!w) continue;
        m_busy_widgets.append(QPointer<QWidget>(w));
        w->setEnabled(false);
    }
    if (m_label_host) {
        // A new label is made when there is none or it belongs to another host; otherwise the
        // existing one gets the new text.
        if (!m_busy_label || m_busy_label->parentWidget() != m_label_host) {
            auto *label = new QLabel(text, m_label_host);
            label->setObjectName("cloud_busy_label");
            label->setFont(ui_font(11));
            set_tone(label, "muted");
            label->setContentsMargins(0, 0, 6, 0);
            if (auto *l = m_label_host->layout()) l->addWidget(label);
            m_busy_label = label;
        } else {
            m_busy_label->setText(text);
        }
        m_busy_label->show();
    }
    for (const auto &p : m_busy_widgets) {
        auto *b = qobject_cast<QAbstractButton *>(p.data());
        if (!b) continue;
        QString caption = busy_caption(b->text());
        if (caption.isNull()) continue;
        // The original caption is kept in a dynamic property; clear_busy_state restores it and
        // removes the property.
        b->setProperty("_busy_prev_text", b->text());
        b->setText(caption);
    }
}

void TaskRunner::clear_busy_state() {
    for (const auto &p : m_busy_widgets) {
        if (!p) continue;  // destroyed meanwhile
        if (auto *b = qobject_cast<QAbstractButton *>(p.data())) {
            QVariant prev = b->property("_busy_prev_text");
            if (prev.isValid()) {
                b->setText(prev.toString());
                b->setProperty("_busy_prev_text", QVariant());
            }
        }
        p->setEnabled(true);
    }
    m_busy_widgets.clear();
    // The label is hidden, not deleted, and the next busy task reuses it.
    if (m_busy_label) m_busy_label->hide();
}

void TaskRunner::show_busy_refusal() {
    dialogs().info(m_window, korvi::tr("migrate_failed_title"), korvi::tr("busy_working"));
}

void TaskRunner::cloud_dialog_action(WorkFn mutate_fn, SuccessFn on_done, const QString &error_title,
                                     QList<QWidget *> busy_widgets) {
    // Local mode runs the write on this thread. Only StoreError is caught and shown under
    // error_title; other exceptions reach the caller.
    if (!is_cloud_mode()) {
        std::any result;
        try {
            result = mutate_fn();
        } catch (const StoreError &e) {
            dialogs().error(m_window, error_title, QString::fromUtf8(e.what()));
            return;
        }
        if (on_done) on_done(std::move(result));
        return;
    }
    QPointer<TaskRunner> self(this);
    // Cloud mode runs a busy task labelled busy_saving and shows errors under error_title. If
    // another busy task holds the runner, the refusal box appears instead.
    bool started = run_cloud_task(
        std::move(mutate_fn), [on_done](std::any r) { if (on_done) on_done(std::move(r)); },
        [self, error_title](std::exception_ptr e) {
            if (self) dialogs().error(self->m_window, error_title, error_message(e));
        },
        korvi::tr("busy_saving"), std::move(busy_widgets));
    if (!started) show_busy_refusal();
}

}  // namespace korvi
