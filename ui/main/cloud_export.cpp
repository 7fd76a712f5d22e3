/*
 * Saves the sync document of the local ledger as indented JSON at a path the user picks, then
 * toasts how many wallets, categories, transactions and debts it holds. Building the document,
 * opening the file, writing it and committing it all sit in one try. Any failure therefore becomes
 * a single error box, and no toast is shown.
 */
#include "ui/main/cloud_export.h"

#include <QSaveFile>

#include <exception>
#include <stdexcept>

#include "app/dialogs.h"
#include "app/strings.h"
#include "app/window_context.h"
#include "store/clock.h"
#include "store/sync_export.h"

namespace korvi {

void export_cloud_sync(const WindowContext &ctx) {
    // The date part of the name uses the pattern yyyyMMdd.
    const QString proposed =
        QStringLiteral("korviwallet_export_%1.json").arg(ctx.clock()->now().date().toString(QStringLiteral("yyyyMMdd")));
    const QString path =
        ctx.dialogs().save_file(ctx.window(), "Export for Cloud Sync", proposed, "JSON files (*.json)", "json");
    if (path.isEmpty()) return;
    nlohmann::ordered_json doc;
    try {
        doc = build_cloud_sync_export();
        // Two-space indent, non-ASCII written as itself.
        const std::string text = doc.dump(2, ' ', false);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any existing file at the path as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        file.write(text.data(), static_cast<qint64>(text.size()));
        if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception &e) {
        ctx.dialogs().error(ctx.window(), "Export failed", korvi::tr("err_cloud_export", {{"err", QString::fromUtf8(e.what())}}));
        return;
    }
    // This runs only after a successful commit. A member that is missing from doc is inserted as
    // null by operator[], and a null value counts as 0.
    const auto count = [&](const char *member) { return static_cast<qint64>(doc[member].size()); };
    ctx.show_toast(korvi::tr("toast_cloud_export", {{"wallets", count("wallets")},
                                                    {"categories", count("categories")},
                                                    {"transactions", count("transactions")},
                                                    {"debts", count("debts")}}));
}

}  // namespace korvi
