#include "platform/toolkit/timer.h"

namespace talven::toolkit {

TimerControl::TimerControl(QObject* owner) : QObject(owner) {
    connect(&timer_, &QTimer::timeout, this, &TimerControl::Timer);
}

void TimerControl::setInterval(int milliseconds) {
    interval_ = milliseconds;
    restart();
}

void TimerControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

// An interval of 0 stops the timer, as does disabling it.
void TimerControl::restart() {
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

} // namespace talven::toolkit
