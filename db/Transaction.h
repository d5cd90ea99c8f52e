#pragma once

namespace db {

class Connection;

// A save's transaction: begun on construction, committed by commit(), rolled back by the
// destructor when not committed (an exception, an early return). Inside a transaction the caller
// already opened it joins that one: it neither commits nor rolls back, the owner does.
// The destructor never throws.
//
//     db::Transaction transaction(connection);
//     ... writes ...
//     transaction.commit();
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits when this guard began the transaction. Throws db::DbError when the commit fails
    // (the transaction is then rolled back).
    void commit();
    bool owns() const { return owns_; }

private:
    Connection &connection_;
    bool owns_ = false;
    bool done_ = false;
};

} // namespace db
