#pragma once

#include "framework/QFRecordList.h"
#include "warehouse/data/DataModSSklad.h"

namespace pelorn::invoicing {

// The pickers of the warehouse rules in the program's windows: the rows of
// a statement in the record-list window (its first column is the value
// chosen) and lines in the message list with "&OK" and "&Storno".
class TSkladPickersQt : public warehouse::TSkladPickers {
public:
    bool SelectFromRecordList(const QString& caption, db::Database& database, const db::SqlBuilder& query,
                              QString& value) override;
    bool ShowMsgListOkCancel(const QString& caption, const QStringList& lines, int& index) override;
};

// The statement for the record-list window: each bound value becomes the
// parameter :p1, :p2 ... in its order; the values stay bound, never pasted.
shell::TRecordListQuery RecordListQuery(db::Database& database, const db::SqlBuilder& query);

// Makes the pickers above those of the warehouse rules; called once at start-up.
void InstallSkladPickers();

}  // namespace pelorn::invoicing
