#include "db/Transaction.h"

#include "db/Connection.h"

namespace db {

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    if (!connection_.inTransaction()) {
        connection_.beginTrans();
        owns_ = true;
    }
}

Transaction::~Transaction()
{
    if (!owns_ || done_)
        return;
    try {
        connection_.rollbackTrans();
    } catch (...) {
        // The connection reports its own failure; a destructor must not throw.
    }
}

void Transaction::commit()
{
    if (!owns_ || done_)
        return;
    done_ = true;
    try {
        connection_.commitTrans();
    } catch (...) {
        try {
            connection_.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

ReadOnlySection::ReadOnlySection(Connection &connection) : connection_(connection)
{
    enforced_ = connection_.backend().setReadOnly(true);
    if (!enforced_ && !connection_.inTransaction()) {
        connection_.beginTrans();
        ownsTransaction_ = true;
    }
}

ReadOnlySection::~ReadOnlySection()
{
    try {
        if (enforced_)
            connection_.backend().setReadOnly(false);
        if (ownsTransaction_)
            connection_.rollbackTrans();
    } catch (...) {
        // The connection reports its own failure; a destructor must not throw.
    }
}

} // namespace db
