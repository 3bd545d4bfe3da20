// Port detection: the serial ports and USB converters the library finds.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <exception>

#include "combo_selection.h"
#include "connection_kind.h"
#include "main_form.h"
#include "message_presenter.h"
#include "scale_library.h"
#include "ui_texts.h"

namespace {

// The most FTDI devices one USB bus can carry; a larger count is not real
// and must not fill the list for ever.
constexpr int kMaxUsbDevices = 127;

// Lines ended by CR LF; a last part without CR LF is dropped.
QStringList CompleteLines(QString text) {
  QStringList lines;
  const QString end = QStringLiteral("\r\n");
  for (qsizetype at = text.indexOf(end); at >= 0; at = text.indexOf(end)) {
    lines << text.left(at);
    text.remove(0, at + end.size());
  }
  return lines;
}

// "COMn=/path" lines of the serial transport, as name to path.
QString PathOf(const QStringList& pathLines, const QString& name) {
  const QString prefix = name + QLatin1Char('=');
  for (const QString& line : pathLines) {
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  }
  return {};
}

}  // namespace

void TMainForm::btnRefreshClick() { RefreshPorts(); }

void TMainForm::RefreshPorts() { RefreshPortsSelecting(availCom->currentText(), availUSB->currentText()); }

void TMainForm::RefreshPortsSelecting(const QString& comToSelect, const QString& usbToSelect) {
  availUSB->clear();
  availCom->clear();
  // Each kind under its own guard: a driver that fails leaves the other
  // kind's list, and the window, working.
  const auto listGuarded = [this](void (TMainForm::*list)(), QComboBox* entries, QStringView failureKey) {
    try {
      (this->*list)();
    } catch (const std::exception& error) {
      entries->clear();
      messages_.Show(QString::fromLatin1(kApplicationTitle),
                     WindowText(failureKey) + u'\n' + QString::fromLocal8Bit(error.what()),
                     MessagePresenter::Icon::Warning);
    }
  };
  listGuarded(&TMainForm::ListUsbDevices, availUSB, u"usbDetectionFailed");
  listGuarded(&TMainForm::ListSerialPorts, availCom, u"serialDetectionFailed");
  SelectEntry(availCom, comToSelect);
  SelectEntry(availUSB, usbToSelect);
  ShowPortPath();
}

void TMainForm::ListUsbDevices() {
  Scale()->SetConnectionKind(kUsbKind);
  bool isNumber = false;
  const int count = FromLibrary(Scale()->GetParameter("count")).trimmed().toInt(&isNumber);
  for (int device = isNumber ? qMin(count, kMaxUsbDevices) : 0; device >= 1; --device) {
    availUSB->addItem(QStringLiteral("USB%1").arg(device));
  }
}

void TMainForm::ListSerialPorts() {
  Scale()->SetConnectionKind(kSerialKind);
  const QStringList names = CompleteLines(FromLibrary(Scale()->GetParameter("comports")));
  const QStringList pathLines = CompleteLines(FromLibrary(Scale()->GetParameter("comportpaths")));
  for (const QString& name : names) {
    availCom->addItem(name);
    const QString path = PathOf(pathLines, name);
    if (!path.isEmpty()) availCom->setItemData(availCom->count() - 1, path, Qt::ToolTipRole);
  }
}

void TMainForm::ShowPortPath() {
  const QString path = availCom->currentData(Qt::ToolTipRole).toString();
  lbPortPath->setText(path);
  lbPortPath->setVisible(availCom->isVisibleTo(COM_group) && !path.isEmpty());
  FitSettingsPanel();
}
