#pragma once
// "Today" and "now" for the whole program. Tests install a fixed clock.

#include <QDateTime>
#include <memory>
#include <string>

namespace korvi {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // local time
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

std::shared_ptr<const Clock> clock();
void set_clock(std::shared_ptr<Clock> c);  // nullptr restores the system clock

QDate today();
std::string today_iso();       // YYYY-MM-DD
std::string now_timestamp();   // YYYY-MM-DD HH:MM:SS

}  // namespace korvi
