#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace demowalk {

// After the home walk: a fast order from a product tile's button, at desktop width (1280x800)
// and at phone width (400x800), with a picture of each ("fast-order-desktop.png",
// "fast-order-phone.png") in `dir`. `done` gets 0 when both pictures were saved.
void startOrdersWalk(QWidget* home, const QString& dir, std::function<void(int)> done);

} // namespace demowalk
