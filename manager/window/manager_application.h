// The application object: an error that an event handler leaves unhandled
// is shown in the error message box, and the program goes on.
#ifndef ZEFO_MANAGER_MANAGER_APPLICATION_H
#define ZEFO_MANAGER_MANAGER_APPLICATION_H

#include <QApplication>

class MessagePresenter;

class ManagerApplication : public QApplication {
  Q_OBJECT

 public:
  ManagerApplication(int& argc, char** argv);

  // Where unhandled errors are shown; none: they end the program.
  void SetErrorPresenter(MessagePresenter* messages) { messages_ = messages; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  MessagePresenter* messages_ = nullptr;
};

#endif
