/*
 * Answers questions about the system and its user from QSysInfo, the user database and host name
 * resolution, returning an empty string when a lookup finds nothing instead of reporting an error.
 */
#include "foundation/FSysInfo.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace pelorn {

namespace {

// The user database entry of the effective user; false when none.
bool OwnPasswdEntry(QString& name, QString& gecos)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no fixed limit, so a buffer of 16384 bytes stands in.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A missing entry is no error for getpwuid_r: it returns 0 and leaves found null, hence both
    // tests.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    // The entry's texts lie inside buffer, so they are copied into QStrings before it goes away.
    name = QString::fromLocal8Bit(found->pw_name);
    gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "");
    return true;
}

}  // namespace

QString GetWindowsVersionText()
{
    return QStringLiteral("%1 %2 %3")
        .arg(QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux") : QSysInfo::kernelType(),
             QSysInfo::kernelVersion(), QSysInfo::prettyProductName())
        .trimmed();
}

QString GetRegisteredOwner()
{
    QString name;
    QString gecos;
    if (!OwnPasswdEntry(name, gecos))
        return QString();
    return gecos.section(QLatin1Char(','), 0, 0).trimmed();
}

QString GetComputerNameStr() { return QSysInfo::machineHostName(); }

QString GetWindowsUserName()
{
    QString name;
    QString gecos;
    return OwnPasswdEntry(name, gecos) ? name : QString();
}

QString GetLocalIPAddress()
{
    const QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        return QString();
    // The lookup blocks the calling thread until the resolver answers or gives up.
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return QString();
    for (const QHostAddress& address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return info.addresses().front().toString();
}

}  // namespace pelorn
