#pragma once
// The lock window that stands before the main window while a PIN is set.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace korvi {

class PinLockWindow : public QDialog {
    Q_OBJECT
public:
    // `stored_hash`: the PIN's hash as on file.
    explicit PinLockWindow(QString stored_hash);

    // Shows, raises and focuses the window, modal for the whole program.
    void present();
    // Checks the entry's text as typed (not trimmed).
    void try_unlock();

Q_SIGNALS:
    // The right PIN: the window is closing and the main window may show.
    void unlocked();
    // Closed with the title-bar button while locked: the program ends.
    void closed_locked();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_stored_hash;
    QLineEdit *m_entry = nullptr;
    QLabel *m_error = nullptr;
    bool m_unlocked = false;
};

}  // namespace korvi
