#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <functional>

class QImage;
class QLineEdit;
class QObject;
class QWidget;

namespace demobackend {

// Types the text into the field key by key, as a person does.
void walkTypeInto(QLineEdit* field, const QString& text);

// Waits on the event loop, as a person between two taps.
QCoro::Task<void> walkPause(int ms);

// Waits until `ready` holds, looking every few milliseconds; false when it still does not after
// `limitMs`. The walk goes on as soon as the screen shows what it waits for, however busy the
// machine is.
QCoro::Task<bool> walkUntil(std::function<bool()> ready, int limitMs = 10000);
// The same, saying on the error output what it gave up waiting for.
QCoro::Task<bool> walkWaitFor(std::function<bool()> ready, int limitMs, const char* what);

// Waits until the screen is what a person would picture: the window has the size asked for (an
// empty size: any), no picture on screen is still on its way over the network, and the events
// that follow a change (layouts, deferred calls) have been handled. False when it does not settle
// within `limitMs`.
QCoro::Task<bool> walkSettled(QWidget* window, QSize size = QSize(), int limitMs = 10000);

// True when no picture on screen, in any window, is still on its way over the network.
bool walkPicturesArrived();

// Resizes the window to the size the walk asks for and remembers it: the picture of a window
// that kept another size is a layout that does not narrow (or widen) as asked.
void walkAskSize(QWidget* window, QSize size);

// Saves the window's picture under the folder and says where; false when it could not be saved.
// A dialog that is a window of its own is drawn over it where a person would see it.
bool savePicture(QWidget* window, const QString& folder, const QString& name,
                 QWidget* dialog = nullptr);
// The same for a picture already made of the window, with the windows in `over` (dialogs,
// menus) drawn over it.
bool saveImage(const QImage& image, const QString& folder, const QString& name, QWidget* window,
               const QList<QWidget*>& over = {});

// Every picture saved is checked as it is saved (demolayout::layoutBreaks): what breaks is added
// to layout-report.txt in its folder, one line each, named by picture; layout-checked.txt lists
// each picture checked with its window's size. This starts both empty.
void startLayoutReport(const QString& folder);

// Waits for the window to settle (walkSettled), then saves its picture.
QCoro::Task<bool> saveSettledPicture(QWidget* window, QString folder, QString name);

// "phone" for a window narrower than a tablet, else "desktop": the pictures' name endings.
QString walkWidthSuffix(int width);

// Runs a walk to its end and hands `done` whether it worked; an exception fails it, named.
void runGuardedWalk(QCoro::Task<bool> walk, QObject* context, const char* name,
                    std::function<void(bool)> done);

} // namespace demobackend
