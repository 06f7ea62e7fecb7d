/*
 * Answers the warehouse rules' requests for a choice with the shell's list windows, translating a
 * built statement with "?" marks into the named parameters those windows take.
 */
#include "invoicing/forms/QSkladPickers.h"

#include "platform/db/SqlBuilder.h"
#include "framework/QFMsgList.h"

namespace pelorn::invoicing {

using namespace Qt::Literals::StringLiterals;

shell::TRecordListQuery RecordListQuery(db::Database& database, const db::SqlBuilder& query)
{
    shell::TRecordListQuery out;
    out.Database = &database;
    const QString& sql = query.sql();
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        // A mark inside quotes is text and stays: "a = ? AND b = '?'" becomes "a = :p1 AND b =
        // '?'". A doubled quote closes and reopens the literal, so the state stays right.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out.SqlText += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out.SqlText += c;
        } else if (c == u'?') {
            ++n;
            out.SqlText += u":p"_s + QString::number(n);
        } else {
            out.SqlText += c;
        }
    }
    // Numbered from 1 like the marks, so values must match them in order and count.
    for (int i = 0; i < query.values().size(); ++i)
        out.Params.insert(u"p"_s + QString::number(i + 1), query.values().at(i));
    return out;
}

bool TSkladPickersQt::SelectFromRecordList(const QString& caption, db::Database& database, const db::SqlBuilder& query,
                                           QString& value)
{
    QVariantList values;
    if (!shell::SelectFromRecordList(caption, RecordListQuery(database, query), {}, false, values) || values.isEmpty())
        return false;
    value = values.first().toString();
    return true;
}

bool TSkladPickersQt::ShowMsgListOkCancel(const QString& caption, const QStringList& lines, int& index)
{
    index = 0;
    return shell::ShowMsgListOkCancel(caption, lines, index) == shell::TfmMsgList::kResultOk && index >= 0;
}

void InstallSkladPickers()
{
    // Static because the rules keep its address.
    static TSkladPickersQt pickers;
    warehouse::SetSkladPickers(&pickers);
}

}  // namespace pelorn::invoicing
