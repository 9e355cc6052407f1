/*
 * Runs one server transaction at a time for a Database, and can be started again after each end.
 * The handle alone tells whether it is active. Open cursors of the bound queries are closed before
 * every commit or rollback.
 */
#include "dest/transaction.h"

#include <algorithm>

#include "dest/database.h"
#include "dest/fb_client.h"
#include "dest/param_block.h"
#include "dest/query.h"

namespace dorvask::dest {

Transaction::Transaction(Database& database) : database_(&database) {
    database.transactions_.push_back(this);
}

Transaction::~Transaction() {
    Abandon();
    // Queries may outlive the transaction, so their pointers back to it are cleared.
    for (Query* q : queries_)
        q->transaction_ = nullptr;
    if (database_ != nullptr) std::erase(database_->transactions_, this);
}

void Transaction::Start() {
    if (Active()) return;
    if (database_ == nullptr || !database_->Connected()) {
        throw DatabaseError("Cannot start the transaction: the database is not connected");
    }
    // Params is read here, so a change made while the transaction is active counts only from the
    // next start.
    std::vector<unsigned char> tpb = TransactionParameterBlock(Params);
    handle_ = fb::Call([&](Firebird::ThrowStatusWrapper* status) {
        return database_->Attachment()->startTransaction(status, static_cast<unsigned>(tpb.size()),
                                                         tpb.data());
    });
}

void Transaction::Commit() {
    if (!Active()) throw DatabaseError("Cannot commit: the transaction is not active");
    CloseCursors();
    fb::Call([&](Firebird::ThrowStatusWrapper* status) { handle_->commit(status); });
    // Reached only when the commit succeeded, which also released the interface. After a failed
    // one the handle stays, and the transaction can still be rolled back.
    handle_ = nullptr;
}

void Transaction::Rollback() {
    if (!Active()) throw DatabaseError("Cannot roll back: the transaction is not active");
    CloseCursors();
    fb::Call([&](Firebird::ThrowStatusWrapper* status) { handle_->rollback(status); });
    handle_ = nullptr;
}

void Transaction::CloseCursors() {
    for (Query* q : queries_)
        q->Close();
}

void Transaction::Abandon() {
    if (!Active()) return;
    CloseCursors();
    try {
        fb::Call([&](Firebird::ThrowStatusWrapper* status) { handle_->rollback(status); });
    } catch (const DatabaseError&) {
        // A failed rollback leaves the interface unreleased, so the reference is dropped here.
        handle_->release();
    }
    handle_ = nullptr;
}

}  // namespace dorvask::dest
