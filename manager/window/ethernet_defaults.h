// What the Ethernet fields show until settings are stored: the scale
// module's address and port as it is delivered.
#ifndef ZEFO_MANAGER_ETHERNET_DEFAULTS_H
#define ZEFO_MANAGER_ETHERNET_DEFAULTS_H

inline constexpr char kFactoryEthernetAddress[] = "192.168.1.75";
inline constexpr char kFactoryEthernetPort[] = "1001";

#endif
