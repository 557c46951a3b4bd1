#pragma once

class QWidget;

namespace talven::toolkit {

// Keeps a widget that stays shown for its access key (a shortcut button placed where it is not
// seen) out of what screen readers present: its accessible state says invisible and
// off-screen. Must be called before anything asks for the widget's accessible interface.
void hideFromAssistiveTechnology(QWidget* widget);

} // namespace talven::toolkit
