#pragma once

#include "model/json_read.h"

#include <QString>

// The record tables write JSON with single quotes so that they stay readable without raw strings
// (which moc misreads); parse() and dumped() translate at the edge.
namespace {

[[maybe_unused]] model::Json parse(const QString& text) {
    return model::Json::parse(
        QString(text).replace(QLatin1Char('\''), QLatin1Char('"')).toStdString());
}

[[maybe_unused]] QString dumped(const model::Json& value) {
    return QString::fromStdString(value.dump()).replace(QLatin1Char('"'), QLatin1Char('\''));
}

} // namespace
