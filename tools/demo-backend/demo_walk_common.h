#pragma once

#include <QString>

#include <QCoroTask>

class QWidget;

namespace demobackend {

// Waits on the event loop, as a person between two taps.
QCoro::Task<void> walkPause(int ms);

// Saves the window's picture under the folder and says where; false when it could not be saved.
bool savePicture(QWidget* window, const QString& folder, const QString& name);

} // namespace demobackend
