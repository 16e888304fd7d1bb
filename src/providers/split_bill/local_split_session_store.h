/*
 * Keeps a split's shares, item assignments, people count and card notes in the local database
 * under the cart's key, behind the interface through which the split engine saves.
 */
#pragma once

#include "providers/split_bill/split_bill_engine.h"

namespace split {

// The split session kept in the cart header of this device's database.
class LocalSplitSessionStore : public SplitSessionStore {
public:
    // False means the database returned no value; its exceptions pass to the caller.
    bool saveShare(const Share& share) override;
    void saveItemAssignments(const QString& cartKey, const model::Json& assignments,
                             const QString& fingerprint) override;
    void updatePeopleCount(const QString& cartKey, int count) override;
    void savePendingCard(const ShareAsk& ask) override;
    void clearPendingCard(const QString& cartKey) override;
    void recordCardPaidAtOnce(const ShareAsk& ask, const model::Json& share) override;
    void dropCardNote(const QString& cartKey, const QString& personName) override;
};

} // namespace split
