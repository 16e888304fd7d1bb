#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace demobackend {

// One walk of the headless demo: what it shows, how long it may take on a loaded machine, and
// the walks that must have run before it.
struct WalkInfo {
    QString name;
    int budgetSeconds = 0;
    QString what;
    QStringList needs;
};

// Every walk in the order they run; "sign-in" comes first and always runs.
const QList<WalkInfo>& allWalks();

// The walks a comma-separated list of names asks for, with the ones they need, in the order they
// run; an empty list asks for all of them. On an unknown name, nullopt and a message naming it.
std::optional<QList<WalkInfo>> chosenWalks(const QString& names, QString* error);

// What `--list-walks` prints: a line per walk, "name<TAB>seconds<TAB>what".
QString walkListing(const QList<WalkInfo>& walks);

// The seconds the chosen walks may take together.
int budgetOf(const QList<WalkInfo>& walks);

} // namespace demobackend
