#pragma once

#include <QList>
#include <QString>

namespace pelorn {
class TExIniFile;
}

namespace pelorn::shell {

// Section "StartUp" of the user INI: the record of the windows open at the
// last exit, the window that was active and the company that was open. The
// main window rewrites it on every exit; the start-up reads it to reopen the
// company and recreate the windows.
// (The section's name, kStartUpSection, comes with the window services.)
inline constexpr const char* kStartUpActive = "Active";
inline constexpr const char* kStartUpFirmaId = "FirmaId";

// One window on screen at the exit.
struct TStartUpForm {
    QString ClassName;              // "TfmCPokladna"
    bool IsAbsForm = false;         // derived from the root window class
    bool RestoredAtStartUp = true;  // its IsRestoredAtStartUp (root windows only)
};

// Rewrites the section: erased first, then every window's class with value 1
// (a root window only when it answers IsRestoredAtStartUp, any other window
// always), "Active" with the class of the active MDI window when it is one
// of the windows recorded (a window no longer open is never named), and
// "FirmaId" with the open company's ID; without a company (FirmaId <= 0)
// the key is deleted.
void WriteStartUpSection(TExIniFile& ini, const QList<TStartUpForm>& forms, const QString& activeClass, int firmaId);

// The company to reopen: "FirmaId", -1 when missing.
int ReadStartUpFirmaId(const TExIniFile& ini);
// The class of the window to activate; empty when none was recorded.
QString ReadStartUpActive(const TExIniFile& ini);
// True when the class was recorded as open at the last exit.
bool IsStartUpForm(const TExIniFile& ini, const QString& className);

}  // namespace pelorn::shell
