#pragma once

#include "data/QBoPrgParam.h"
#include "framework/QMailClient.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace pelorn::shell::test {

// The running instance's work folder for the length of a test: a parameters
// object over a fresh program folder, with its work folder created.
class TWorkFolder {
public:
    TWorkFolder();
    ~TWorkFolder();
    QString Path() const;

private:
    QTemporaryDir m_dir;
    QString m_previousProgramDir;
    data::TBoPrgParam* m_previousParam;
    data::TBoPrgParam m_param{nullptr, nullptr};
};

// Stands in for the desktop while it lives: records every program that
// would be started and every address that would be opened, and answers with
// Started and Opened. Nothing is ever started.
class TCapturedDesktop {
public:
    TCapturedDesktop(bool started, bool opened);
    ~TCapturedDesktop();

    struct TStart {
        QString Program;
        QStringList Arguments;
    };
    QList<TStart> Starts;
    QList<QUrl> Urls;
    bool Started;
    bool Opened;

private:
    TMailDesktop m_previous;
};

}  // namespace pelorn::shell::test
