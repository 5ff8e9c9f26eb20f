/*
 * Lets the user drag any widget whose "canMove" property is true. One lazily created AppInit
 * filters every event of the application. A left press records the cursor's offset from the
 * window, and each move while a button is held places the window at the cursor minus that offset.
 * A release ends the drag. The drag state lives at file scope, so one drag is tracked at a time.
 */
#include "localtool/window/appinit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace
{
std::atomic<AppInit*> instance{nullptr};
QMutex instanceMutex;

// The drag in progress, shared by every draggable window of the process.
bool mousePressed = false;
QPoint grabOffset; // press position on the screen minus the window's position

// Screen position in whole pixels, halves rounded away from zero.
QPoint roundedScreenPos(const QMouseEvent* event)
{
    const QPointF p = event->screenPos();
    return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
}
} // namespace

AppInit* AppInit::Instance()
{
    // Double-checked creation: the acquire load skips the lock once the instance exists. The
    // second load under the mutex stops two threads from both creating one.
    AppInit* self = instance.load(std::memory_order_acquire);
    if (!self) {
        QMutexLocker lock(&instanceMutex);
        self = instance.load(std::memory_order_relaxed);
        if (!self) {
            self = new AppInit;
            instance.store(self, std::memory_order_release);
        }
    }
    return self;
}

void AppInit::start()
{
    qApp->installEventFilter(this);
}

bool AppInit::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->property("canMove").toBool())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        mousePressed = true;
        grabOffset = roundedScreenPos(mouse) - widget->pos();
        return true;
    }
    case QEvent::MouseButtonRelease:
        mousePressed = false;
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Checking buttons() too keeps a move with no button held from dragging when mousePressed
        // stayed set.
        if (mousePressed && mouse->buttons() != Qt::NoButton) {
            widget->move(roundedScreenPos(mouse) - grabOffset);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
