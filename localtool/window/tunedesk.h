#pragma once
// The local tool's main dialog: the frameless window of the shell, built from the form
// tunedesk.ui, with the worker thread that applies settings to the open input.
//
// GUI thread only.

#include "localtool/window/tunedeskshell.h"

class QTimer;
class threadVek;

namespace Ui
{
class Tunedesk;
}

class Tunedesk : public TunedeskShell
{
    Q_OBJECT
public:
    explicit Tunedesk(QWidget* parent = nullptr);
    // Stops the worker (after the command in hand) before the form goes.
    ~Tunedesk() override;

private slots:
    void radioClick_C();

private:
    void initForm();

    Ui::Tunedesk* ui;
    threadVek* worker = nullptr;   // created and started by initForm
    QTimer* recordTimer = nullptr; // the one-second recording timer, a child of the dialog
};
