#pragma once

#include "data/DataTestSupport.h"
#include "data/QBoLogon.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace pelorn::company::test {

// Records every message box and answers from a script (then the default
// button).
class TScriptedBoxes : public TMsgBoxHandler {
public:
    TScriptedBoxes();
    ~TScriptedBoxes() override;
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    QStringList Texts;
    QList<int> Answers;

private:
    TMsgBoxHandler* m_previous;
};

// Answers the logon with one name and password.
class TOnePrompt : public data::TLogonPrompt {
public:
    TOnePrompt(QString name, QString password) : m_name(std::move(name)), m_password(std::move(password)) {}
    bool Ask(const QString&, int, QString& userName, QString& password) override;
    int Asked = 0;

private:
    QString m_name;
    QString m_password;
};

// Program data on an engine with the administrator (ID 1) and "Jana" (the
// default rights of a new user), both without a password (a password hash
// takes its time), and the application for the windows.
class UsersTest : public data::test::ProgramDataTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Stores a user with the default rights of a new user; the rights are
    // changed by Adjust before the store. Returns the ID.
    int AddUser(const QString& name, const QString& password, const std::function<void(data::TBoUser&)>& adjust = {});
    // Logs the user on as the current user (with a station session).
    void LogOn(int id);
    std::unique_ptr<data::TBoUser> Load(int id);

    int m_jana = 0;
};

// Runs Act on the first modal dialog of type T as soon as it is shown.
template <typename T>
void WhenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

}  // namespace pelorn::company::test
