#pragma once
// The background runner: one short-lived worker thread per task, the outcome
// posted back to the interface thread, one busy state for the whole window.
// A work function never touches a widget; an outcome for a destroyed runner
// (its window closed) is dropped.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace korvi {

// The message of a caught error, for "{err}" in boxes.
QString error_message(std::exception_ptr e);

class TaskRunner : public QObject {
public:
    using WorkFn = std::function<std::any()>;
    using SuccessFn = std::function<void(std::any)>;
    using ErrorFn = std::function<void(std::exception_ptr)>;

    // Boxes are shown over `window`, which also owns the runner.
    explicit TaskRunner(QWidget *window);

    // Runs `work_fn` on a new thread. With `show_busy`, refused (false) while
    // another busy task runs; otherwise the triggers are disabled (and
    // relabelled) and the busy caption shows until the outcome arrives. Without
    // `on_error` a failure shows the default error box.
    bool run_cloud_task(WorkFn work_fn, SuccessFn on_success = {}, ErrorFn on_error = {},
                        std::optional<QString> busy_message = std::nullopt, QList<QWidget *> busy_widgets = {},
                        bool show_busy = true);
    // Local mode: runs `mutate_fn` at once, a refusal in a box titled
    // `error_title`; cloud mode: the same as a busy task.
    void cloud_dialog_action(WorkFn mutate_fn, SuccessFn on_done, const QString &error_title = QStringLiteral("Error"),
                             QList<QWidget *> busy_widgets = {});
    void show_busy_refusal();

    bool cloud_task_busy() const { return m_busy; }
    int running_tasks() const { return m_running; }

    // Runs on the interface thread after every task's outcome has been
    // handed over (the main window looks for a dead session there).
    void set_after_task(std::function<void()> hook) { m_after_task = std::move(hook); }

    // Where the busy caption appears (the header's cloud area), created there
    // on first use. A rebuild hands over the new area and forgets the busy
    // state of the old widgets.
    void set_busy_label_host(QWidget *host);

private:
    void set_cloud_busy_ui(bool busy, const std::optional<QString> &message = std::nullopt,
                           const QList<QWidget *> &widgets = {});
    void clear_busy_state();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_label_host;
    QPointer<QLabel> m_busy_label;
    QList<QPointer<QWidget>> m_busy_widgets;
    bool m_busy = false;
    int m_running = 0;
    std::function<void()> m_after_task;
};

}  // namespace korvi
