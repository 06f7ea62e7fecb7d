/*
 * Compares the user, host, kernel and address queries with what passwd and Qt report for the same
 * process.
 */
#include "foundation/FSysInfo.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace pelorn {
namespace {

TEST(SysInfo, UserComputerAndSystem)
{
    const struct passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(entry->pw_name));
    EXPECT_FALSE(GetRegisteredOwner().contains(QLatin1Char(',')));
    EXPECT_EQ(GetComputerNameStr(), QSysInfo::machineHostName());
    EXPECT_TRUE(GetWindowsVersionText().startsWith(QStringLiteral("Linux ")));
    EXPECT_TRUE(GetWindowsVersionText().contains(QSysInfo::kernelVersion()));
    // An empty address is accepted, so the test passes on a machine without a network; anything
    // else must parse as an IP address.
    const QString ip = GetLocalIPAddress();
    EXPECT_TRUE(ip.isEmpty() || !QHostAddress(ip).isNull()) << ip.toStdString();
}

}  // namespace
}  // namespace pelorn
