// Connection settings: the kind buttons, the hand-over to the library before
// a read, and saving the choice in the settings store.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>

#include "combo_selection.h"
#include "connection_kind.h"
#include "main_form.h"
#include "message_presenter.h"
#include "settings_store.h"
#include "ui_texts.h"

namespace {

// "COM12" gives "12", "USB3" gives "3": the number after the three letters.
QString PortNumber(const QString& name, qsizetype digits) { return name.mid(3, digits); }

QByteArray ParityLetter(const QComboBox* list) { return list->currentText().left(1).toLocal8Bit(); }

// Where nothing is stored, the lists show the line settings scales leave
// the factory with, so that a first Read has a rate, bits and a parity.
QString StoredOr(const QString& stored, const char* factorySetting) {
  return stored.isEmpty() ? QString::fromLatin1(factorySetting) : stored;
}
constexpr char kFactoryBaud[] = "9600";
constexpr char kFactoryBits[] = "8";
constexpr char kFactoryParity[] = "None";

void SetParameter(CZEFOScaleInterface* scale, const char* name, const QByteArray& value) {
  scale->SetParameter(name, value.constData());
}

}  // namespace

void TMainForm::FillLists() {
  parity->addItems({QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("None")});
  bits->addItems({QStringLiteral("7"), QStringLiteral("8")});
  for (int rate : {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200}) baudRate->addItem(QString::number(rate));
  for (QComboBox* list : {parity, bits, baudRate}) list->setCurrentIndex(-1);
}

std::string TMainForm::ScaleTextEncoding() {
  const std::string stored = SettingsStore().Read(QLatin1String(SettingName::kScaleTextEncoding)).toStdString();
  try {
    return ScaleTextDecoder(stored).Name();
  } catch (const UnknownEncoding&) {
    return std::string(ScaleTextDecoder::kAuto);
  }
}

QString TMainForm::FromScale(const char* text) {
  if (text == nullptr) return QString();
  return QString::fromStdString(ScaleTextDecoder(ScaleTextEncoding()).ToUtf8(text));
}

void TMainForm::ReadStoredSettings() {
  const SettingsStore store;
  if (!store.Exists()) return;
  const auto read = [&store](const char* name) { return store.Read(QLatin1String(name)); };
  ComPortName = QStringLiteral("COM") + read(SettingName::kComPort);
  ComBaud = read(SettingName::kComBaudrate);
  ComParity = read(SettingName::kComParity);
  ComBits = read(SettingName::kComBits);
  ip->setText(read(SettingName::kEthIp));
  port->setText(read(SettingName::kEthPort));
  UsbDeviceName = QStringLiteral("USB") + read(SettingName::kUsbDevice);
  UsbBaud = read(SettingName::kUsbBaud);
  UsbBits = read(SettingName::kUsbBits);
  UsbParity = read(SettingName::kUsbParity);
  cbKodowanie->setCurrentText(QString::fromStdString(ScaleTextEncoding()));
  const QString lastUsed = read(SettingName::kLastUsed);
  if (lastUsed == QLatin1String(SettingValue::kLastUsedCom)) {
    COM->setChecked(true);
  } else if (lastUsed == QLatin1String(SettingValue::kLastUsedUsb)) {
    USB->setChecked(true);
  } else if (lastUsed == QLatin1String(SettingValue::kLastUsedEthernet)) {
    Eth->setChecked(true);
  }
}

void TMainForm::COMClick() {
  COM_group->show();
  availUSB->hide();
  availCom->show();
  COM_group->setTitle(QStringLiteral("COM"));
  Ethernet_group->hide();
  ShowPortPath();
  SelectEntry(bits, StoredOr(ComBits, kFactoryBits));
  SelectEntry(parity, StoredOr(ComParity, kFactoryParity));
  SelectEntry(baudRate, StoredOr(ComBaud, kFactoryBaud));
}

void TMainForm::USBClick() {
  COM_group->show();
  availUSB->show();
  availCom->hide();
  COM_group->setTitle(QStringLiteral("USB"));
  Ethernet_group->hide();
  ShowPortPath();
  SelectEntry(baudRate, StoredOr(UsbBaud, kFactoryBaud));
  SelectEntry(bits, StoredOr(UsbBits, kFactoryBits));
  SelectEntry(parity, StoredOr(UsbParity, kFactoryParity));
}

void TMainForm::EthClick() {
  COM_group->hide();
  Ethernet_group->show();
  FitSettingsPanel();
}

void TMainForm::ApplyDeviceSettings() {
  CZEFOScaleInterface* scale = Scale();
  try {
    if (COM->isChecked()) {
      scale->SetConnectionKind(kSerialKind);
      SetParameter(scale, "COM", PortNumber(availCom->currentText(), 7).toLocal8Bit());
      SetParameter(scale, "parity", ParityLetter(parity));
      SetParameter(scale, "bits", bits->currentText().toLocal8Bit());
      SetParameter(scale, "baud", baudRate->currentText().toLocal8Bit());
    } else if (USB->isChecked()) {
      scale->SetConnectionKind(kUsbKind);
      SetParameter(scale, "device", PortNumber(availUSB->currentText(), 7).toLocal8Bit());
      SetParameter(scale, "baud", baudRate->currentText().toLocal8Bit());
      SetParameter(scale, "bits", bits->currentText().toLocal8Bit());
      SetParameter(scale, "parity", ParityLetter(parity));
    } else if (Eth->isChecked()) {
      scale->SetConnectionKind(kEthernetKind);
      SetParameter(scale, "ip", ip->text().toLocal8Bit());
      SetParameter(scale, "port", port->text().toLocal8Bit());
    }
  } catch (const std::exception&) {
    messages_.ShowPlain(UiText(u"failDevSet"));
  }
}

void TMainForm::ZastosujClick() {
  SettingsStore store;
  if (!store.Writable()) {
    StatusMessage->clear();
    messages_.ShowPlain(UiText(u"failRegSave"));
    return;
  }
  const auto write = [&store](const char* name, const QString& value) { store.Write(QLatin1String(name), value); };
  // Written only when the user changed it, so that the connection's values
  // stay the only ones saved otherwise; one this system cannot convert is
  // not kept.
  try {
    const std::string chosen = ScaleTextDecoder(cbKodowanie->currentText().toStdString()).Name();
    if (chosen != ScaleTextEncoding()) write(SettingName::kScaleTextEncoding, QString::fromStdString(chosen));
  } catch (const UnknownEncoding& error) {
    messages_.ShowPlain(QString::fromStdString(error.what()));
    cbKodowanie->setCurrentText(QString::fromStdString(ScaleTextEncoding()));
  }
  QString saved;  // the kind whose settings were written
  if (COM->isChecked()) {
    saved = COM->text();
    write(SettingName::kLastUsed, QString::fromLatin1(SettingValue::kLastUsedCom));
    write(SettingName::kComPort, PortNumber(availCom->currentText(), 3));
    write(SettingName::kComBaudrate, baudRate->currentText());
    write(SettingName::kComParity, parity->currentText());
    write(SettingName::kComBits, bits->currentText());
  } else if (USB->isChecked()) {
    saved = USB->text();
    write(SettingName::kLastUsed, QString::fromLatin1(SettingValue::kLastUsedUsb));
    write(SettingName::kUsbDevice, PortNumber(availUSB->currentText(), 3));
    write(SettingName::kUsbBaud, baudRate->currentText());
    write(SettingName::kUsbParity, parity->currentText());
    write(SettingName::kUsbBits, bits->currentText());
  } else if (Eth->isChecked()) {
    saved = Eth->text();
    write(SettingName::kLastUsed, QString::fromLatin1(SettingValue::kLastUsedEthernet));
    write(SettingName::kEthIp, ip->text());
    write(SettingName::kEthPort, port->text());
  }
  // A store that cannot be written must not pass for saved.
  if (!store.Flush()) {
    StatusMessage->clear();
    messages_.ShowPlain(UiText(u"failRegSave"));
    return;
  }
  if (!saved.isEmpty()) StatusMessage->setText(WindowText(u"settingsSaved").arg(saved));
}
