/*
 * Maps a date to a layout code by comparing it with fixed boundary dates, and derives the model
 * name and the definition id from that code alone. The boundaries are tested in ascending order,
 * each relying on the earlier returns.
 */
#include "forms-official/data/QDphVersion.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

QString GetFormVersion(const QDate& from)
{
    if (!from.isValid() || from.year() <= 2000)
        return u"10"_s;
    if (from < QDate(2004, 5, 1))
        return u"11"_s;
    if (from.year() < 2008)
        return u"13"_s;
    return u"14"_s;
}

bool IsEVersion(const QString& version) { return version == u"13"_s || version == u"14"_s; }

QString ReturnModelName(const QString& version)
{
    if (!IsEVersion(version))
        return {};
    return u"Přiznání k DPH vz. "_s + version;
}

QString ReturnDefinitionId(const QString& version)
{
    return version == u"14"_s ? u"dz_07DPH5401_14"_s : u"dz_05DPH5401_13"_s;
}

}  // namespace pelorn::forms_official
