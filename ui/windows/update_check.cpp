/*
 * Runs one update check at a time: check_for_updates marks it running, relabels the button and
 * starts a std::jthread that fetches the manifest. The worker posts its outcome to the application
 * object's thread, where finish_update_check clears the running flag, restores the button and
 * shows one of the outcome boxes before emitting finished. The button is held through a QPointer,
 * so a closed About window only stops the label updates.
 */
#include "ui/windows/update_check.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include <exception>

#include "app/constants.h"
#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/window_context.h"
#include "cloud/http_client.h"
#include "cloud/service_urls.h"

namespace korvi {

namespace {

const char *const CHECK_CAPTION = "Check for updates";
const char *const CHECKING_CAPTION = "Checking...";
const char *const FAILED_TITLE = "Update check failed";

QString text_of(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

UpdateCheck::UpdateCheck(const WindowContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

UpdateCheck::~UpdateCheck() = default;  // m_worker stops and joins

void UpdateCheck::set_button(QPushButton *button) {
    m_button = button;
    show_button_state();
}

void UpdateCheck::show_button_state() {
    if (!m_button) return;  // the About window was closed
    m_button->setText(QString::fromLatin1(m_running ? CHECKING_CAPTION : CHECK_CAPTION));
    m_button->setEnabled(!m_running);
}

void UpdateCheck::check_for_updates() {
    if (m_running) return;
    m_running = true;
    show_button_state();
    QPointer<UpdateCheck> self(this);
    const std::string agent = korvi_user_agent(APP_VERSION);
    // Assigning a new std::jthread requests a stop on the previous one and joins it; that worker
    // has already posted its result, since m_running only clears after the result arrives.
    m_worker = std::jthread([self, agent](std::stop_token stop) {
        std::optional<UpdateManifest> manifest;
        QString error;
        try {
            // The stop token is passed on so destruction can cut the transfer short.
            manifest = fetch_latest_version_info(agent, stop);
        } catch (const std::exception &e) {
            // A throw leaves manifest empty, which finish_update_check reports as an unreachable
            // server with this text as the detail.
            error = QString::fromUtf8(e.what());
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (stop.stop_requested() || !app) return;  // the owner is going away
        // Queued onto the application object so the outcome runs on its thread, not on the worker;
        // self is checked there in case the UpdateCheck was deleted meanwhile.
        QMetaObject::invokeMethod(
            app,
            [self, manifest, error] {
                if (self) run_guarded([&] { self->finish_update_check(manifest, error); });
            },
            Qt::QueuedConnection);
    });
}

void UpdateCheck::finish_update_check(const std::optional<UpdateManifest> &manifest, const QString &error) {
    m_running = false;
    show_button_state();
    // Over the About window while it is open, else over the main window.
    QWidget *parent = m_button && m_button->window()->isVisible() ? m_button->window() : m_ctx.window();
    Dialogs &boxes = m_ctx.dialogs();
    const QString installed = QString::fromLatin1(APP_BUILD_LABEL);
    if (!manifest) {
        boxes.error(parent, FAILED_TITLE,
                    "Could not reach the update server.\nCheck your internet connection, or open the download "
                    "page manually.\n\nDetail: " + error);
    } else if (manifest->version.empty()) {
        boxes.error(parent, FAILED_TITLE, "version.json has no version field.");
    } else {
        const QString link = safe_download_url(
            manifest->download_url.empty() ? download_package_url() : text_of(manifest->download_url));
        QString label = text_of(manifest->version);
        // A codename adds a suffix, e.g. version 2.1 with codename X shows as "2.1 (X)".
        if (!manifest->codename.empty()) label += " (" + text_of(manifest->codename) + ")";
        const auto ours = parse_version(APP_VERSION), theirs = parse_version(manifest->version);
        // Newer on the server offers the download, equal says up to date, older says the installed
        // build is ahead.
        if (theirs > ours) {
            QString text = "A newer version is available:\n\n" + label + "\nInstalled: " + installed;
            if (!manifest->notes.empty()) text += "\n\nWhat's new:\n" + text_of(manifest->notes);
            text += "\n\nOpen the official download link now?";
            if (boxes.ask_yes_no(parent, "Update available", text)) QDesktopServices::openUrl(QUrl(link));
        } else if (theirs == ours) {
            boxes.info(parent, "Up to date", "You already have the latest version.\n\n" + installed);
        } else {
            boxes.info(parent, "Up to date",
                       "Your app is newer than the server file.\n\nInstalled: " + installed + "\nServer: " + label);
        }
    }
    Q_EMIT finished();
}

}  // namespace korvi
