/*
 * Stores one key per window class beside two fixed keys in a single INI section, and reads them
 * back one at a time. The writer and the readers share the constants below, so a key changed there
 * changes for both.
 */
#include "shell/QMainStartUp.h"

#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"

namespace pelorn::shell {

namespace {

const QString kSection = QString::fromLatin1(kStartUpSection);
const QString kActive = QString::fromLatin1(kStartUpActive);
const QString kFirmaId = QString::fromLatin1(kStartUpFirmaId);

}  // namespace

void WriteStartUpSection(TExIniFile& ini, const QList<TStartUpForm>& forms, const QString& activeClass, int firmaId)
{
    // Without the erase, windows closed since the previous write would keep their keys, and
    // IsStartUpForm would still answer true for them.
    ini.EraseSection(kSection);
    bool activeRecorded = false;
    for (const TStartUpForm& form : forms) {
        if (form.ClassName.isEmpty() || (form.IsAbsForm && !form.RestoredAtStartUp))
            continue;
        ini.WriteInteger(kSection, form.ClassName, 1);
        // Never becomes true for an empty activeClass, because forms without a class name are
        // skipped above.
        activeRecorded = activeRecorded || form.ClassName == activeClass;
    }
    if (activeRecorded)
        ini.WriteString(kSection, kActive, activeClass);
    if (firmaId > 0)
        ini.WriteInteger(kSection, kFirmaId, firmaId);
    else
        ini.DeleteKey(kSection, kFirmaId);
}

int ReadStartUpFirmaId(const TExIniFile& ini) { return ini.ReadInteger(kSection, kFirmaId, -1); }

QString ReadStartUpActive(const TExIniFile& ini) { return ini.ReadString(kSection, kActive, QString()); }

bool IsStartUpForm(const TExIniFile& ini, const QString& className) { return ini.ReadBool(kSection, className, false); }

}  // namespace pelorn::shell
