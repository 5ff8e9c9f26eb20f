#include "localtool/window/applicationsetup.h"

#include "localtool/window/appinit.h"
#include "localtool/window/windowfont.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>
#include <QTextCodec>

namespace
{
// The style sheet's first line is "QPalette{background:#444444;}...": the panel colour stands
// at this position, a hash sign and six hexadecimal digits.
constexpr int kPaletteColourPosition = 20;
constexpr int kPaletteColourLength = 7;
} // namespace

void prepareApplication(QApplication& app, const QString& themeIconName, int fontPointSize)
{
    QApplication::setStyle(QStyleFactory::create("windows"));
    QApplication::setWindowIcon(QIcon::fromTheme(themeIconName, QIcon(":/image/vek.ico")));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));

    // Without the sheet the program goes on with Qt's palette and no style sheet.
    QFile file(":/qss/psblack.css");
    if (file.open(QFile::ReadOnly)) {
        const QByteArray data = file.readAll();
        const QString qss = QString::fromLatin1(data.constData()); // up to the first zero
        const QString paletteColour = qss.mid(kPaletteColourPosition, kPaletteColourLength);
        QApplication::setPalette(QPalette(QColor(paletteColour)));
        app.setStyleSheet(qss);
        file.close();
    }

    QApplication::setFont(QFont(kWindowFontFamily, fontPointSize, QFont::Normal, false));
    AppInit::Instance()->start();
}

void hideAtOnce(QWidget& window)
{
    window.hide();
    // The hide is a request to the window system: without this it may wait in the request
    // queue while the caller blocks, the window frozen on the screen.
    QGuiApplication::sync();
}
