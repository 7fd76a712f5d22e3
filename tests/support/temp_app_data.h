#pragma once
// A fresh application-data folder for one test, removed afterwards.

#include <QString>
#include <QTemporaryDir>

namespace korvi::testing {

class TempAppData {
public:
    TempAppData();   // points APPDATA at a new folder and re-reads the paths
    ~TempAppData();  // restores the previous APPDATA and the system clock
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_appdata_;
    bool had_appdata_ = false;
};

}  // namespace korvi::testing
