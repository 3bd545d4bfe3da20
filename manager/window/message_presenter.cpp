#include "message_presenter.h"

#include <QMessageBox>
#include <cstdio>

void MessagePresenter::ShowPlain(const QString& text) {
  Show(QString::fromLatin1(kApplicationTitle), text, Icon::None);
}

void MessagePresenter::ShowError(const QString& text) {
  Show(QString::fromLatin1(kApplicationTitle), text, Icon::Error);
}

namespace {

QMessageBox::Icon BoxIcon(MessagePresenter::Icon icon) {
  switch (icon) {
    case MessagePresenter::Icon::Information:
      return QMessageBox::Information;
    case MessagePresenter::Icon::Warning:
      return QMessageBox::Warning;
    case MessagePresenter::Icon::Error:
      return QMessageBox::Critical;
    case MessagePresenter::Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void MessageBoxPresenter::Show(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok);
  // Messages quote what scales, transports and files said: never rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void ErrorStreamPresenter::Show(const QString& caption, const QString& text, Icon) {
  QString line = caption + QStringLiteral(": ") + text;
  line.replace(u'\n', u' ');
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
