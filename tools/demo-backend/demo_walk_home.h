#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace demowalk {

// After the sign-in: waits for the menu download, then walks the restaurant home the way a
// person would and saves a picture of each stop in `dir`. `done` gets 0 when every picture was
// saved.
void startHomeWalk(QWidget* home, const QString& dir, std::function<void(int)> done);

} // namespace demowalk
