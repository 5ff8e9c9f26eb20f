#pragma once
// The network tool's main dialog: the frameless window of the shell, built from the form
// tunedesk.ui, with the encoder page, the network page and the worker thread that applies
// settings to the connected encoder and discovers the encoders on the network.
//
// GUI thread only.

#include "localtool/window/tunedeskshell.h"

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
    void radioClick_HN();

private:
    void initForm();

    Ui::Tunedesk* ui;
    threadVek* worker = nullptr; // created and started by initForm
};
