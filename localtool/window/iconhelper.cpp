/*
 * IconHelper is a single object, built on first use, that loads the icon font once and puts it,
 * with a glyph, on buttons and labels. Instance() builds it with double-checked locking on an
 * atomic pointer, and the destructor clears that pointer.
 */
#include "localtool/window/iconhelper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QLabel>
#include <QMutex>

#include <atomic>

namespace
{
std::atomic<IconHelper*> instance{nullptr};
QMutex instanceMutex;
} // namespace

IconHelper* IconHelper::Instance()
{
    // This acquire load pairs with the release store, so a caller that sees the pointer sees a
    // fully built object.
    IconHelper* self = instance.load(std::memory_order_acquire);
    if (!self) {
        QMutexLocker lock(&instanceMutex);
        // A second check under the mutex makes two first callers build only one instance.
        self = instance.load(std::memory_order_relaxed);
        if (!self) {
            self = new IconHelper(QCoreApplication::instance());
            instance.store(self, std::memory_order_release);
        }
    }
    return self;
}

IconHelper::IconHelper(QObject* parent) : QObject(parent)
{
    const int fontId = QFontDatabase::addApplicationFont(":/image/fontawesome-webfont.ttf");
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    // If the font failed to load, iconFont stays a default font and setIcon still sets the glyph.
    if (!families.isEmpty())
        iconFont = QFont(families.at(0));
    else
        qDebug() << "load fontawesome-webfont.ttf error";
}

// Destroyed with the application object; a later Instance() builds a new one.
IconHelper::~IconHelper()
{
    instance.store(nullptr, std::memory_order_release);
}

void IconHelper::setIcon(QAbstractButton* button, QChar glyph, int size)
{
    // The shared font is resized in place, so it keeps this size until the next call.
    iconFont.setPointSize(size);
    button->setFont(iconFont);
    button->setText(glyph);
}

void IconHelper::setIcon(QLabel* label, QChar glyph, int size)
{
    iconFont.setPointSize(size);
    label->setFont(iconFont);
    label->setText(glyph);
}
