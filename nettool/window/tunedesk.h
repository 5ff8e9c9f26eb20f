#pragma once
// The network tool's main dialog: the frameless window of the shell, built from the form
// tunedesk.ui, with the list of the encoders that discovery finds, the connection to one of
// them, the encoder page, the network page and the worker thread that applies settings to the
// connected encoder and scans the network.
//
// GUI thread only. The worker's results arrive as queued signals; the device table and the
// tree are touched by the GUI thread alone.

#include "localtool/window/tunedeskshell.h"
#include "nettool/link/externalmemory.h"
#include "nettool/window/netdevice.h"
#include "nettool/window/netdialogstate.h"
#include "nettool/window/netfields.h"

#include <array>

class QTreeWidgetItem;
struct Msg;
class threadVek;

namespace Ui
{
class Tunedesk;
}

class Tunedesk : public TunedeskShell
{
    Q_OBJECT
public:
    // Builds the form and the shell, starts the worker and stores CmdScan for it.
    explicit Tunedesk(QWidget* parent = nullptr);
    // Waits for the worker to leave its loop (a running discovery ends 2 s after its last
    // reply), then releases the connected encoder unless an IP change was just completed,
    // and frees the device entries with their tree items.
    ~Tunedesk() override;

private slots:
    void radioClick_HN();
    // A click on an encoder item: releases the encoder connected so far, connects the clicked
    // one (access handshake, host control 1) and reads its settings. An encoder that could not
    // be claimed or read stays selected but unread: Apply refuses it until a read succeeds.
    // After a release that failed the user is told, and the encoder clicked again gets nothing
    // more; another encoder is connected. The model item does nothing. `column` is not used.
    void showSelectedImage(QTreeWidgetItem* item, int column);
    // One encoder that discovery reported, `num` its number in the scan; a number that is not
    // the next free slot of the table is ignored.
    void showNetTuners(QString qs, int num);
    // After Yes: releases the connected encoder, empties the list and stores CmdScan.
    void on_btn_Refresh_clicked();
    // The worker's status (queued from the worker). After an acknowledged "Success": the
    // read-back, and when new IP settings were posted, the encoder's network-module reset and
    // the link aimed at the address and port that were applied. After a failure nothing more
    // is sent.
    void show_status(Msg* g);
    // "Apply" of the network page: the tab last reported by tabNetwork's signal decides
    // between the streaming output and the IP setting.
    void on_btn_Set_clicked();
    void on_tabNetwork_currentChanged(int idx);
    // The encoder page's "Apply" and "Load Defaults" for the connected encoder, audio always;
    // Load Defaults also turns the streaming output off (rtp_program byte 0).
    void on_btn_Run_clicked();
    void on_btn_Res_clicked();

private:
    void initForm();

    // Host control (address 0, one byte) through the dialog's transport.
    void writeHostControl(uint8_t value);
    // Ends the connection with the connected encoder: host control 0, then the release. The
    // host-control write is skipped while no link is open (it would only time out); the
    // release packet is skipped when the encoder did not answer the host control. False when
    // the host control failed (its failure mark stays for the caller to tell).
    bool releaseEncoder();
    // For Refresh Devices and the close: releaseEncoder, except that after a completed IP
    // change nothing is sent and the socket is only closed.
    void giveUpEncoder();
    // Deletes every entry's encoder item, then every model item with its entry.
    void deleteDevices();

    // The applies of the network page: fill the tool's blocks from the form, then post after
    // Yes. The blocks keep the new values when the answer is No.
    void applyStreamSettings();
    void applyIpSettings();
    // The encoder has stored new IP settings: reset its network module through the old
    // address, take the address and port that were applied into the connected entry, its item
    // and the IP field, and aim the link there, socket kept. When a reply of the pulse was
    // lost, the link is closed without a packet and the user is warned.
    void completeIpChange();

    // Reads every setting of the connected encoder into `reading` and `fields`: 0, or -1
    // (nothing read) when its I2C bus is busy, it did not answer the bus check or no encoder of
    // model 2870 is connected. Runs inside encoderPage's readDevice: reads after a failed one
    // send nothing.
    int readDeviceSettings(PageReading& reading, NetFields& fields);
    // Local_parameter: MAC, address and control port.
    int readIpSettings(NetFields& fields);
    // Protocol select and rtp_program: stream protocol, gate, target port and address.
    int readStreamSettings(NetFields& fields);
    // Reads the connected encoder (an opening claims it first) and shows what was read, the
    // network page and the encoder's item included, when everything was read; a failed opening
    // leaves both pages empty, a failed read-back changes nothing. True when read.
    bool readEncoder(ReadPurpose purpose);
    // The selected encoder is not read: both pages are emptied.
    void leaveUnread();
    // The selected encoder's item shows the connected icon while its link is open and it was
    // read, the closed one otherwise.
    void showEncoderIcon();
    // The link is open to an encoder of model 2870, the only one that the page's work reaches.
    bool encoderOpen() const;
    // The entry of the encoder last clicked, none when selectedIndex is outside the table.
    NetDevice* selectedDevice() const;
    NetFields shownNetFields() const;
    void showNetFields(const NetFields& fields);

    Ui::Tunedesk* ui;
    ExternalMemory externalMemory; // every read and host-control write the dialog makes
    threadVek* worker = nullptr;   // created and started by initForm
    // The discovered encoders in discovery order; entries 0 to deviceCount - 1 exist.
    std::array<NetDevice*, kMaxNetDevices> deviceTable{};
    int32_t deviceCount = 0;
    // ipChangeState before new IP settings were posted; it returns there when their apply
    // fails.
    uint8_t ipChangeStateBeforePost = 0;
    // The network page shows what the connected encoder holds: it was read with the encoder
    // page. Load Defaults makes an unread encoder read without reading its network identity,
    // which an IP apply would then overwrite with whatever the page shows.
    bool networkFieldsRead = false;
    // Address and port bytes of the IP settings last posted, as Local_parameter held them.
    std::array<uint8_t, 6> appliedAddress{};
};
