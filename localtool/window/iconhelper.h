#pragma once
// Puts glyphs of the icon font (Font Awesome 4.7.0, compiled in as
// ":/image/fontawesome-webfont.ttf") on buttons and labels.
//
// GUI thread only. One instance per process, created on first use as a child of the
// application object.

#include <QFont>
#include <QObject>

class QAbstractButton;
class QLabel;

class IconHelper : public QObject
{
    Q_OBJECT
public:
    static IconHelper* Instance();

    // Sets the icon font at `size` points on the widget and the glyph as its only text.
    void setIcon(QAbstractButton* button, QChar glyph, int size);
    void setIcon(QLabel* label, QChar glyph, int size);

private:
    explicit IconHelper(QObject* parent);
    ~IconHelper() override;

    QFont iconFont; // keeps the size of the last setIcon
};
