#include <QObject>
#include "startup_test_support.h"
class T : public QObject { Q_OBJECT };
STARTUP_TEST_MAIN(T)
#include "startup_library_test.moc"
