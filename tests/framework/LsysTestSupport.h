#pragma once

#include "data/DataModLsys.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

namespace pelorn::shell::test {

// The accounting-system module over the four tables it opens: the messages
// and pivot definitions in a local file, the generators and memo texts in a
// shared one.
class TLsysData {
public:
    TLsysData();
    // Rows of the stored messages, straight from the file.
    int StoredMessages();

    QTemporaryDir dir;
    db::Database local{QStringLiteral("PelornLsysL")};
    db::Database shared{QStringLiteral("PelornLsysS")};
    data::TdmLsys lsys;
};

}  // namespace pelorn::shell::test
