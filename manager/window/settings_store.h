// The manager's stored settings: text values under "ZEFO/ScaleManager".
// Value names match without regard to case, so a value written as
// "USB_bits" is the same value as one read as "USB_Bits".
#ifndef ZEFO_MANAGER_SETTINGS_STORE_H
#define ZEFO_MANAGER_SETTINGS_STORE_H

#include <QSettings>
#include <QString>

namespace SettingName {
inline constexpr char kLastUsed[] = "Last Used";
inline constexpr char kComPort[] = "COM_port";
inline constexpr char kComBaudrate[] = "COM_baudrate";
inline constexpr char kComParity[] = "COM_parity";
inline constexpr char kComBits[] = "COM_bits";
inline constexpr char kUsbDevice[] = "USB_device";
inline constexpr char kUsbBaud[] = "USB_baud";
inline constexpr char kUsbBits[] = "USB_bits";
inline constexpr char kUsbParity[] = "USB_parity";
inline constexpr char kEthIp[] = "Eth_ip";
inline constexpr char kEthPort[] = "Eth_port";
inline constexpr char kLanguage[] = "Language";
// What the scale's texts read as: "auto" (the default), "windows-1250",
// "utf-8" or another encoding Qt's converter knows (ScaleTextDecoder).
inline constexpr char kScaleTextEncoding[] = "Scale text encoding";
// The window as the user left it.
inline constexpr char kWindowGeometry[] = "Window_geometry";
inline constexpr char kColumnWidths[] = "Column_widths";
inline constexpr char kFilterDateFrom[] = "Filter_date_from";
inline constexpr char kFilterDateTo[] = "Filter_date_to";
inline constexpr char kFilterProduct[] = "Filter_product";
inline constexpr char kFilterUser[] = "Filter_user";
inline constexpr char kFilterMass[] = "Filter_mass";
inline constexpr char kFilterMassFrom[] = "Filter_mass_from";
inline constexpr char kFilterMassTo[] = "Filter_mass_to";
inline constexpr char kFilterRecordFrom[] = "Filter_record_from";
inline constexpr char kFilterRecordTo[] = "Filter_record_to";
inline constexpr char kFilterUnit[] = "Filter_unit";
}  // namespace SettingName

namespace SettingValue {
inline constexpr char kLastUsedCom[] = "COM";
inline constexpr char kLastUsedUsb[] = "USB";
inline constexpr char kLastUsedEthernet[] = "Ethernet";
inline constexpr char kLanguagePolish[] = "PL";
inline constexpr char kLanguageEnglish[] = "ENG";
}  // namespace SettingValue

// The window's own memory (size, columns, filter) lives in this group, apart
// from the connection settings: a store that holds only the window's values
// has no connection settings to read.
inline constexpr char kWindowGroup[] = "Window";

class SettingsStore {
 public:
  // The connection settings and the language; with a group, that group's
  // values instead.
  explicit SettingsStore(const QString& group = QString());

  // The store holds at least one value (of the group; not counting others).
  bool Exists() const;
  // A missing value, or one that is not text, reads as empty text.
  QString Read(const QString& name) const;
  bool Writable() const;
  // Writes under the spelling already stored, if any, so that names that
  // differ only in case never become two values.
  void Write(const QString& name, const QString& value);
  // Flushes to disk; false when the store could not be written.
  bool Flush();

 private:
  QString StoredName(const QString& name) const;

  QSettings settings_;
};

#endif
