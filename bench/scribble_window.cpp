// The minimal scribble widget as a window of its own, titled "Scribble", for measuring pointer
// latency beside the editor.
#include "support/scribble_widget.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::ScribbleWidget scribble;
    scribble.setWindowTitle(QStringLiteral("Scribble"));
    scribble.show();
    return QApplication::exec();
}
