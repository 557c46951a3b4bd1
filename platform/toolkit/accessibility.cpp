/*
 * Marks widgets with a property and installs an accessibility factory that gives the marked ones
 * an interface reporting them as invisible, off-screen and not focusable.
 */
#include "platform/toolkit/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace talven::toolkit {

namespace {

constexpr char HiddenProperty[] = "talvenHiddenFromAssistiveTechnology";

class HiddenWidget : public QAccessibleWidget {
public:
    explicit HiddenWidget(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QAccessible::State state() const override {
        // The other state flags stay as the widget reports them.
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.offscreen = true;
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface* hiddenWidgetFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(HiddenProperty).toBool()) {
        return new HiddenWidget(static_cast<QWidget*>(object));
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void hideFromAssistiveTechnology(QWidget* widget) {
    // The static initializer installs the factory once, however many widgets are hidden.
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenWidgetFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(HiddenProperty, true);
}

} // namespace talven::toolkit
