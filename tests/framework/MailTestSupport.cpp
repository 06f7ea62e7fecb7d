/*
 * Replaces process-wide settings for the length of a test and puts them back in the destructors.
 * Each object keeps the value it found, so objects of the same type must go in the reverse order
 * of their creation.
 */
#include "MailTestSupport.h"

#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"

#include <QDir>

namespace pelorn::shell::test {

TWorkFolder::TWorkFolder() : m_previousProgramDir(data::ProgramDir()), m_previousParam(data::PrgParam)
{
    data::SetProgramDir(m_dir.path());
    m_param.SetTickAtConnect(4242);
    QDir().mkpath(m_param.WorkDir());
    data::PrgParam = &m_param;
}

TWorkFolder::~TWorkFolder()
{
    // The global pointer is put back before m_param, which it points to, is destroyed.
    data::PrgParam = m_previousParam;
    data::SetProgramDir(m_previousProgramDir);
}

QString TWorkFolder::Path() const { return m_param.WorkDir(); }

TCapturedDesktop::TCapturedDesktop(bool started, bool opened) : Started(started), Opened(opened)
{
    TMailDesktop desktop;
    // Both functions capture this, so the object must stay where it was built until its destructor
    // has taken them out again.
    desktop.StartDetached = [this](const QString& program, const QStringList& arguments) {
        Starts.append({program, arguments});
        return Started;
    };
    desktop.OpenUrl = [this](const QUrl& url) {
        Urls.append(url);
        return Opened;
    };
    m_previous = SetMailDesktop(std::move(desktop));
}

TCapturedDesktop::~TCapturedDesktop() { SetMailDesktop(std::move(m_previous)); }

}  // namespace pelorn::shell::test
