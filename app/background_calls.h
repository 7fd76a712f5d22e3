#pragma once
// Plain background threads outside the busy state (sign-in, password change,
// upload and its status): each call runs on a thread of its own, and its
// outcome comes back on the interface thread while the owner lives. The owner
// stops and joins every thread when it goes, so none outlives the libraries it
// uses and none keeps the program waiting on the network.

#include <QObject>

#include <any>
#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace korvi {

class BackgroundCalls : public QObject {
public:
    using Work = std::function<std::any()>;
    // Exactly one of the two is set: the result, or the error the work raised.
    using Done = std::function<void(std::any result, std::exception_ptr error)>;

    explicit BackgroundCalls(QObject *parent = nullptr) : QObject(parent) {}
    ~BackgroundCalls() override;

    // Runs `work` on a new thread; `done` runs on the interface thread inside
    // the error guard, unless this owner is gone by then.
    void start(Work work, Done done);
    // Calls whose outcome has not been handed over yet.
    int running() const { return m_running; }

private:
    struct Call {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void drop_finished();

    std::list<Call> m_calls;
    int m_running = 0;
};

}  // namespace korvi
