#include "platform/toolkit/native_window_watch.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstdint>

namespace talven::toolkit {

namespace {

// The DestroyNotify event as the X protocol lays it out on the wire (32 bytes), as the xcb
// platform hands it over; only its code and the window are read. Declared here so that the
// library needs no X headers to build.
struct XDestroyNotifyEvent {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};
constexpr std::uint8_t XDestroyNotify = 17;
constexpr std::uint8_t XSentEventBit = 0x80;

class NativeDestructionFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const XDestroyNotifyEvent*>(message);
        if ((event->responseType & ~XSentEventBit) != XDestroyNotify) {
            return false;
        }
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // handle() first: winId() would make a native window for one that has none.
            if (window->handle() && window->winId() == WId(event->window)) {
                // Not inside the event handling of the platform itself.
                QMetaObject::invokeMethod(
                    window,
                    [gone = QPointer<QWindow>(window), id = window->winId()] {
                        if (gone && gone->handle() && gone->winId() == id) {
                            gone->destroy();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

void watchNativeWindowDestruction() {
    static NativeDestructionFilter filter;
    static QPointer<QCoreApplication> watching;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && watching != application) {
        application->installNativeEventFilter(&filter);
        watching = application;
    }
}

} // namespace talven::toolkit
