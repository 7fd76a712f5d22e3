#pragma once
// The foot of the main column: the website link, the build label and the name.

#include <QWidget>

namespace korvi {

class Footer : public QWidget {
public:
    explicit Footer(QWidget *parent = nullptr);
};

}  // namespace korvi
