/*
 * Wraps a QTimer whose interval and enabled state can be set in either order, since each setter
 * restarts it from both.
 */
#pragma once

#include <QObject>
#include <QTimer>

namespace talven::toolkit {

// Timer: raises Timer every Interval milliseconds while enabled.
class TimerControl : public QObject {
    Q_OBJECT
public:
    explicit TimerControl(QObject* owner);

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    void Timer();

private:
    void restart();

    QTimer timer_;
    // A new timer is enabled but stays still until it gets an interval above 0.
    int interval_ = 0;
    bool enabled_ = true;
};

} // namespace talven::toolkit
