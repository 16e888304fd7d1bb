/*
 * Builds fake back-end replies for table lists: one function makes a table's JSON object, the
 * other wraps a list of such objects under "tables" in a reply envelope.
 */
#pragma once

// The table lists the table tests answer with.

#include "fake_backend.h"

#include <string>
#include <utility>

namespace tabletest {

using testsupport::FakeJson;
using testsupport::FakeReply;

inline FakeJson tableJson(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"m_id", "9"},
            {"m_user_id", "3"},
            {"name", name},
            {"date_created", "2026-01-01"}};
}

inline FakeReply tablesReply(FakeJson tables) {
    return FakeReply::envelope(1, "", FakeJson{{"tables", std::move(tables)}});
}

} // namespace tabletest
