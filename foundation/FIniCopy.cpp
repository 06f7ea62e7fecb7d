/*
 * Copies text values from one settings object to another. The rule-driven copy and the whole-file
 * copy both break their work down to sections and keys and end in CopyIniValue, which does the
 * actual read and write. UpdateFile is called once on the target, after the last value, so an
 * exception on the way skips it.
 */
#include "foundation/FIniCopy.h"

#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"

namespace pelorn {

namespace {

// The key names of a section, without the lines that hold no key.
QStringList KeysOf(const TExIniFile& ini, const QString& section)
{
    QStringList keys;
    ini.ReadSection(section, keys);
    keys.removeAll(QString());
    return keys;
}

void CopySection(const TExIniFile& src, const QString& section, TExIniFile& dst, const QString& targetSection)
{
    // The key list is complete before the first write, so the loop does not depend on what the
    // writes do to a section, even with one object as source and target.
    for (const QString& key : KeysOf(src, section))
        CopyIniValue(src, section, key, dst, targetSection, key);
}

}  // namespace

void CopyIniValue(const TExIniFile& src, const QString& section, const QString& ident, TExIniFile& dst,
                  const QString& targetSection, const QString& targetIdent)
{
    // A key missing in the source leaves the target's value as it is; without this test the empty
    // default would overwrite it.
    if (!src.ValueExists(section, ident))
        return;
    dst.WriteString(targetSection, targetIdent, src.ReadString(section, ident, QString()));
}

void CopyIniByRules(const TExIniFile& src, TExIniFile& dst, const QStringList& rules)
{
    for (const QString& line : rules) {
        QString rest = line;
        QString fields[4];
        // Three separators are split off and the fourth field takes whatever is left, so
        // "A;x;B;y;z" gives the target key "y;z".
        for (int i = 0; i < 3; ++i) {
            const qsizetype sep = rest.indexOf(QLatin1Char(';'));
            if (sep < 0)
                throw EAssertionFailed(QStringLiteral("chybi oddelovac: ") + rest);
            fields[i] = rest.left(sep);
            rest = rest.mid(sep + 1);
        }
        fields[3] = rest;
        const QString& section = fields[0];
        const QString& ident = fields[1];
        const QString targetSection = fields[2].isEmpty() ? section : fields[2];
        const QString targetIdent = fields[3].isEmpty() ? ident : fields[3];
        if (!section.isEmpty() && !ident.isEmpty()) {
            CopyIniValue(src, section, ident, dst, targetSection, targetIdent);
        } else if (!section.isEmpty()) {
            // A target key given in such a rule has no effect.
            CopySection(src, section, dst, targetSection);
        } else if (!ident.isEmpty()) {
            QStringList sections;
            src.ReadSections(sections);
            for (const QString& s : sections)
                CopyIniValue(src, s, ident, dst, s, ident);
        } else {
            throw EAssertionFailed(QStringLiteral("musi byt zadana sekce nebo klic"));
        }
    }
    dst.UpdateFile();
}

void CopyIniFile(const TExIniFile& src, TExIniFile& dst)
{
    QStringList sections;
    src.ReadSections(sections);
    for (const QString& section : sections)
        CopySection(src, section, dst, section);
    dst.UpdateFile();
}

void CopyIniFileFrom(const QString& fileName, TExIniFile& dst)
{
    const TExIniFile src(fileName);
    CopyIniFile(src, dst);
}

}  // namespace pelorn
