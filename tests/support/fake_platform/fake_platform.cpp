// A platform plugin found under the keys "wayland" and "talven-fake" that ends the process if
// the toolkit ever creates it: a test's proof that a platform that cannot start was refused
// before the toolkit tried it.
#include <QObject>
#include <QtPlugin>

#include <cstdlib>

class FakePlatformPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "fake_platform.json")
public:
    FakePlatformPlugin() { std::abort(); }
};

#include "fake_platform.moc"
