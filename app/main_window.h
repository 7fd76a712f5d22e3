#pragma once
// KorviWallet: the program's one top-level window.

#include <QMainWindow>

namespace korvi {

class KorviWallet : public QMainWindow {
    Q_OBJECT
public:
    explicit KorviWallet(QWidget *parent = nullptr);
};

QString main_window_title();  // "Korvi Wallet  v6.0.6 · Pelorin"

}  // namespace korvi
