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

// A section that only reads (a report's fill). The embedded server refuses every write in it;
// on another server, when no transaction is open, it runs in one that is rolled back at its end,
// so that nothing written in it stays. The destructor never throws.
class ReadOnlySection {
public:
    explicit ReadOnlySection(Connection &connection);
    ~ReadOnlySection();
    ReadOnlySection(const ReadOnlySection &) = delete;
    ReadOnlySection &operator=(const ReadOnlySection &) = delete;
    bool enforced() const { return enforced_; }

private:
    Connection &connection_;
    bool enforced_ = false;
    bool ownsTransaction_ = false;
};

} // namespace db
