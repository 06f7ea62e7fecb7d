#pragma once

#include <QString>

// Facts about the operating system and the computer for the support report
// and the station sessions. Each is the Linux fact serving the purpose the
// program has always had for it.

namespace pelorn {

// "Linux <kernel version> <distribution name>", trimmed.
QString GetWindowsVersionText();
// The full name of the logged-on user from the user database (the first
// field of its comment), empty when not recorded.
QString GetRegisteredOwner();
// The computer's host name, empty on failure.
QString GetComputerNameStr();
// The logged-on user's login name, empty on failure.
QString GetWindowsUserName();
// The first address (dotted IPv4 preferred) the host name resolves to; empty
// on any failure.
QString GetLocalIPAddress();

}  // namespace pelorn
