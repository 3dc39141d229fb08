// Calls from the core into the host: the device identifier, the application version,
// vibration, the mail composer and the connectivity query. Free functions without state that
// forward to the installed HostServices; with no host installed each gives the default of a
// host that lacks the method. Main thread only.
#pragma once

#include <string>

namespace nativecall {

// The device identifier, the account of a device login; "" without a host.
std::string getUniqueId();
// The application version; "" without a host.
std::string getVersion();
void vibrate(int milliseconds);
// Opens the host's mail composer with the subject and the recipient; false when there is none.
bool mail(const char* subject, const char* to);
// Opens an address in the host's browser; false when there is none (and without a host).
bool openUrl(const std::string& url);
// Whether the device has a network connection; true without a host.
bool isConnected();
// The device description of the login request (a constant; the host is not asked).
std::string getMobileInfo();

}  // namespace nativecall
