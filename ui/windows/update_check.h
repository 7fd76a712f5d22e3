#pragma once
// The update check the About window starts: the manifest is fetched on a
// worker thread, the outcome reported on the interface thread in a box, even
// when the About window was closed meanwhile. Owned by the main window, so it
// outlives every About window; one check at a time.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <thread>

#include "cloud/update_manifest.h"

class QPushButton;

namespace korvi {

class WindowContext;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(const WindowContext &ctx, QObject *parent);
    // Stops a running fetch and joins its thread (the transfer ends at once).
    ~UpdateCheck() override;

    // The check button of the About window opened last; it shows the running state.
    void set_button(QPushButton *button);
    // Does nothing while a check runs; otherwise marks the check running,
    // shows "Checking..." on the button and fetches on a new thread.
    void check_for_updates();
    bool running() const { return m_running; }

Q_SIGNALS:
    void finished();  // the outcome has been shown

private:
    void finish_update_check(const std::optional<UpdateManifest> &manifest, const QString &error);
    void show_button_state();

    const WindowContext &m_ctx;
    QPointer<QPushButton> m_button;
    bool m_running = false;
    std::jthread m_worker;
};

}  // namespace korvi
