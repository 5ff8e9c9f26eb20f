#pragma once
// Application-wide event filter that lets the user drag a frameless window with the left
// mouse button from any part of it that does not take the click itself. A window takes part
// while its dynamic property "canMove" is true.
//
// GUI thread only. One instance per process, created on first use and never deleted.

#include <QObject>

class AppInit : public QObject
{
    Q_OBJECT
public:
    static AppInit* Instance();
    // Installs the instance as event filter on the application object.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppInit() = default;
};
