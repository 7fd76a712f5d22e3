/*
 * Runs each piece of work on its own std::jthread and posts its outcome to the application
 * object's thread as a queued call. start() first prunes finished threads, then counts the call in
 * m_running, which the posted lambda lowers just before running done. A QPointer lets that lambda
 * skip everything once the owner is destroyed.
 */
#include "app/background_calls.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/error_guard.h"
#include "cloud/cloud_api.h"

namespace korvi {

BackgroundCalls::~BackgroundCalls() {
    // Each thread is asked to stop (a request under way ends at once) and
    // joined; outcomes are dropped (the pointer below is null by then).
    m_calls.clear();
}

void BackgroundCalls::drop_finished() {
    // Erasing an entry joins its jthread, and only threads that have reached their last step are
    // erased, so these joins do not wait on work.
    m_calls.remove_if([](const Call &c) { return c.finished->load(); });
}

void BackgroundCalls::start(Work work, Done done) {
    drop_finished();
    ++m_running;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QPointer<BackgroundCalls> self(this);
    std::jthread thread([self, finished, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
        const CloudRequestStop stop_requests(std::move(stop));
        std::any result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, done = std::move(done), result = std::move(result), error]() mutable {
                    if (!self) return;
                    --self->m_running;
                    run_guarded([&] { done(std::move(result), error); });
                },
                Qt::QueuedConnection);
        }
        // This is set after the outcome is posted, so a thread marked finished has already handed
        // its outcome over.
        finished->store(true);
    });
    m_calls.push_back({std::move(thread), std::move(finished)});
}

}  // namespace korvi
