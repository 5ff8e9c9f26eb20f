#pragma once
// The network tool's main dialog: the frameless window of the shell, built from the form
// tunedesk.ui, with the encoder page and the network page.
//
// GUI thread only.

#include "localtool/window/tunedeskshell.h"

namespace Ui
{
class Tunedesk;
}

class Tunedesk : public TunedeskShell
{
    Q_OBJECT
public:
    explicit Tunedesk(QWidget* parent = nullptr);
    ~Tunedesk() override;

private slots:
    void radioClick_HN();

private:
    void initForm();

    Ui::Tunedesk* ui;
};
