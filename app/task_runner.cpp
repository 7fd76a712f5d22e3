// The background runner of the main window: one short-lived worker thread per
// task, results posted back to the interface thread, one global busy state.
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
#include "app/main_window.h"
#include "app/strings.h"
#include "cloud/session.h"
#include "store/store_error.h"

namespace korvi {

// The error's own message, for "{err}".
QString error_message(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

namespace {

// The busy caption for a trigger, or a null text when it is only disabled.
QString busy_caption(const QString &caption) {
    if (caption.isEmpty()) return {};
    if (caption.contains("Refresh") || caption.contains(QStringLiteral("ပြန်ဖတ်")))
        return korvi::tr("busy_refreshing");
    if (caption == korvi::tr("btn_add") || caption == korvi::tr("btn_save") || caption == korvi::tr("btn_move") ||
        caption == "Save" || caption == "+ Add")
        return korvi::tr("busy_saving");
    if (caption.contains("pdf", Qt::CaseInsensitive) || caption.contains(QStringLiteral("အစီရင်ခံစာ")))
        return korvi::tr("busy_pdf_export");
    if (caption.contains("excel", Qt::CaseInsensitive)) return korvi::tr("busy_excel_export");
    return {};
}

}  // namespace

bool KorviWallet::run_cloud_task(WorkFn work_fn, SuccessFn on_success, ErrorFn on_error,
                                 std::optional<QString> busy_message, QList<QWidget *> busy_widgets, bool show_busy) {
    if (show_busy) {
        if (_cloud_task_busy) return false;
        _cloud_task_busy = true;
        _set_cloud_busy_ui(true, busy_message, busy_widgets);
    }
    ++_running_tasks;
    QPointer<KorviWallet> self(this);
    auto finish = [self, show_busy](auto then) {
        // On the interface thread: a closed window drops the outcome.
        if (!self) return;
        --self->_running_tasks;
        if (show_busy) {
            self->_cloud_task_busy = false;
            self->_set_cloud_busy_ui(false);
        }
        run_guarded(then);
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
        QMetaObject::invokeMethod(
            app,
            [finish, error, result = std::move(result), on_success = std::move(on_success),
             on_error = std::move(on_error), self]() mutable {
                if (error) {
                    finish([&] {
                        if (on_error) on_error(error);
                        else if (self)
                            dialogs().error(self, korvi::tr("migrate_failed_title"),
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

void KorviWallet::_set_cloud_busy_ui(bool busy, const std::optional<QString> &message,
                                     const QList<QWidget *> &widgets) {
    if (!busy) {
        _clear_busy_state();
        return;
    }
    QString text = message.value_or(korvi::tr("busy_working"));
    _cloud_busy_widgets.clear();
    for (QWidget *w : widgets) {
        if (!w) continue;
        _cloud_busy_widgets.append(QPointer<QWidget>(w));
        w->setEnabled(false);
    }
    if (cloud_auth_frame) {
        if (!cloud_busy_label || cloud_busy_label->parentWidget() != cloud_auth_frame) {
            auto *label = new QLabel(text, cloud_auth_frame);
            label->setObjectName("cloud_busy_label");
            label->setFont(ui_font(11));
            set_tone(label, "muted");
            label->setContentsMargins(0, 0, 6, 0);
            if (auto *l = cloud_auth_frame->layout()) l->addWidget(label);
            cloud_busy_label = label;
        } else {
            cloud_busy_label->setText(text);
        }
        cloud_busy_label->show();
    }
    for (const auto &p : _cloud_busy_widgets) {
        auto *b = qobject_cast<QAbstractButton *>(p.data());
        if (!b) continue;
        QString caption = busy_caption(b->text());
        if (caption.isNull()) continue;
        b->setProperty("_busy_prev_text", b->text());
        b->setText(caption);
    }
}

void KorviWallet::_clear_busy_state() {
    for (const auto &p : _cloud_busy_widgets) {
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
    _cloud_busy_widgets.clear();
    if (cloud_busy_label) cloud_busy_label->hide();
}

void KorviWallet::_show_busy_refusal() {
    dialogs().info(this, korvi::tr("migrate_failed_title"), korvi::tr("busy_working"));
}

bool KorviWallet::_cloud_mutate_then_refresh(std::function<void()> mutate_fn, std::optional<QString> busy_message,
                                             QList<QWidget *> busy_widgets, std::function<void()> on_ui_done,
                                             std::optional<QString> error_title) {
    TxFilter args = _has_last_filter_args ? _last_filter_args : TxFilter{};
    QPointer<KorviWallet> self(this);
    auto after = [self] {
        // The session-expired notice joins here with the cloud account window.
    };
    return run_cloud_task(
        [mutate_fn = std::move(mutate_fn), args]() -> std::any {
            mutate_fn();
            return _fetch_dashboard_snapshot(args);
        },
        [self, on_ui_done, after](std::any result) {
            if (!self) return;
            self->_apply_dashboard_snapshot(std::any_cast<DashboardSnapshotRecord>(std::move(result)));
            if (on_ui_done) on_ui_done();
            after();
        },
        [self, error_title, after](std::exception_ptr e) {
            if (!self) return;
            dialogs().error(self, error_title.value_or(korvi::tr("migrate_failed_title")),
                            QStringLiteral("Cloud request failed: %1").arg(error_message(e)));
            after();
        },
        busy_message.value_or(korvi::tr("busy_saving")), std::move(busy_widgets));
}

void KorviWallet::_cloud_dialog_action(std::function<std::any()> mutate_fn, std::function<void(std::any)> on_done,
                                       const QString &error_title, QList<QWidget *> busy_widgets) {
    if (!is_cloud_mode()) {
        std::any result;
        try {
            result = mutate_fn();
        } catch (const StoreError &e) {
            dialogs().error(this, error_title, QString::fromUtf8(e.what()));
            return;
        }
        if (on_done) on_done(std::move(result));
        return;
    }
    QPointer<KorviWallet> self(this);
    bool started = run_cloud_task(
        std::move(mutate_fn), [on_done](std::any r) { if (on_done) on_done(std::move(r)); },
        [self, error_title](std::exception_ptr e) {
            if (self) dialogs().error(self, error_title, error_message(e));
        },
        korvi::tr("busy_saving"), std::move(busy_widgets));
    if (!started) _show_busy_refusal();
}

}  // namespace korvi
