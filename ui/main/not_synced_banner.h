#pragma once
// The not-synced banner: shown below the promotional banner while the user
// is signed in but the program still works on local data, until dismissed.
// The dismissed mark lives in memory only, so every build starts without it.

#include <QWidget>

namespace korvi {

class NotSyncedBanner : public QWidget {
    Q_OBJECT
public:
    explicit NotSyncedBanner(QWidget *parent = nullptr);  // built hidden, not dismissed

    // Shown when `signed_in_local` and not dismissed; hidden otherwise.
    void follow(bool signed_in_local);
    void dismiss();  // hides it and marks it dismissed
    void reset_dismissed() { m_dismissed = false; }
    bool dismissed() const { return m_dismissed; }

Q_SIGNALS:
    void sync_requested();

private:
    bool m_dismissed = false;
};

}  // namespace korvi
