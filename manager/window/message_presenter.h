// Every message the manager shows goes through this interface, so that tests
// record messages instead of blocking on a modal box.
#ifndef ZEFO_MANAGER_MESSAGE_PRESENTER_H
#define ZEFO_MANAGER_MESSAGE_PRESENTER_H

#include <QString>

class QWidget;

// Caption of plain messages and of start-up errors.
inline constexpr char kApplicationTitle[] = "ZEFO Scale Manager";

class MessagePresenter {
 public:
  enum class Icon { None, Information, Warning, Error };

  virtual ~MessagePresenter() = default;
  virtual void Show(const QString& caption, const QString& text, Icon icon) = 0;

  // A plain message: the application title as caption, no icon.
  void ShowPlain(const QString& text);
  // An error: the application title as caption, the error icon.
  void ShowError(const QString& text);
};

// Modal message boxes for the program.
class MessageBoxPresenter final : public MessagePresenter {
 public:
  void Show(const QString& caption, const QString& text, Icon icon) override;
};

// One line per message on the standard error stream, for runs without a
// user at the window (rendering pictures), where a modal box would wait
// forever.
class ErrorStreamPresenter final : public MessagePresenter {
 public:
  void Show(const QString& caption, const QString& text, Icon icon) override;
};

#endif
