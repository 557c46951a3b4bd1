#include <QtTest>
#include "platform/toolkit/picture_files.h"
#include "platform/toolkit/toolkit_error.h"
using namespace talven::toolkit;
class TstToolkit : public QObject { Q_OBJECT
private slots:
  void load() { for (auto n : {"Image1.jpg","Image2.jpg","Image3.cur","btnEraser1.bmp"}) { try { auto p = LoadPicture(QString(":/assets/")+n); qDebug() << n << p.image().size(); } catch (const ToolkitError& e) { qDebug() << n << e.Description(); } } }
};
QTEST_MAIN(TstToolkit)
#include "tst_toolkit.moc"
