/*
 * Feeds one fuzz input to the payroll code list readers as a text file: first as a plain list
 * walked field by field, then as the kept codes, copied row by row into a second table and saved
 * as CSV. Each pass has its own try block, so a refusal in the first still lets the second run.
 */
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "payroll/data/QMIspv.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelorn::fuzz {

using namespace Qt::Literals::StringLiterals;

int FuzzSurveyCodeLists(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    static QTemporaryDir dir;
    const QString file = dir.filePath(u"vstup.txt"_s);
    {
        // The inner block closes the stream, and so flushes it, before the loaders open the same
        // path.
        QFile out(file);
        // The folder outlives the call, so Truncate keeps a shorter input from ending in the
        // previous one's bytes.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // A refusal of the reader (its own exception) is an answer.
    try {
        dataset::TMemTable list;
        payroll::LoadIspvCodeList(list, file);
        for (list.First(); !list.Eof(); list.Next())
            for (int i = 0; i < list.FieldCount(); ++i)
                (void)list.Fields(i)->AsString();
    } catch (const std::exception&) {
    }
    try {
        // The kept codes: read into their columns and written back.
        dataset::TMemTable ext, prac;
        payroll::DefineIspvPracExtTable(ext);
        payroll::DefineIspvPracTable(prac);
        payroll::LoadIspvPracExt(ext, file);
        for (ext.First(); !ext.Eof(); ext.Next()) {
            prac.Append();
            for (int i = 0; i < ext.FieldCount(); ++i)
                prac.FieldByName(ext.Fields(i)->FieldName())->SetValue(ext.Fields(i)->Value());
            prac.Post();
        }
        payroll::SaveIspvPracExt(prac, ext, dir.filePath(u"mtPracExt.csv"_s));
    } catch (const std::exception&) {
    }
    return 0;
}

}  // namespace pelorn::fuzz
