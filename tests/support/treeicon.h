#pragma once
// Whether a tree item shows the icon of a resource path, compared as 25 x 25 images.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTreeWidgetItem>

inline bool showsIcon(const QTreeWidgetItem* item, const char* path)
{
    return item->icon(0).pixmap(25, 25).toImage() == QIcon(path).pixmap(25, 25).toImage();
}

inline constexpr char kOpenIconPath[] = ":/qss/psblack/ch.png";
inline constexpr char kClosedIconPath[] = ":/qss/psblack/chun.png";
