#include "manager_application.h"

#include <exception>

#include "message_presenter.h"

ManagerApplication::ManagerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ManagerApplication::notify(QObject* receiver, QEvent* event) {
  if (messages_ == nullptr) return QApplication::notify(receiver, event);
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    messages_->ShowError(QString::fromLocal8Bit(error.what()));
  }
  return false;
}
