/*
 * Holds the index of the selected tab; an update stores and logs it before emitting changed(), so
 * listeners already read the new value.
 */
#include "providers/bottom_bar/bottom_bar_provider.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcBottomBar, "pos.bottombar")
}

BottomBarProvider::BottomBarProvider(int currentIndex, QObject* parent)
    : QObject(parent)
    , m_currentIndex(currentIndex) {}

void BottomBarProvider::updateCurrentIndex(int index) {
    m_currentIndex = index;
    qCInfo(lcBottomBar).noquote() << "currentIndex" << index;
    emit changed();
}

#include "moc_bottom_bar_provider.cpp"
