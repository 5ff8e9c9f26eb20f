#pragma once
// The local tool's main dialog: the frameless window of the shell, built from the form
// tunedesk.ui, with the tree of the computer's capture inputs, the encoder page of the open
// input and the worker thread that applies settings to it. Opening an input builds the capture
// graph around it and takes its property set; the dialog owns the graph.
//
// GUI thread only.

#include "localtool/engine/cbdagraph.h"
#include "localtool/engine/externalmemory.h"
#include "localtool/window/capturedevice.h"
#include "localtool/window/tunedeskshell.h"

#include <memory>

class QTimer;
class QTreeWidgetItem;
class threadVek;
struct Msg;

namespace Ui
{
class Tunedesk;
}

class Tunedesk : public TunedeskShell
{
    Q_OBJECT
public:
    explicit Tunedesk(QWidget* parent = nullptr);
    // Stops the worker (after the command in hand), releases the open input and tears the
    // capture graph down before the form goes.
    ~Tunedesk() override;

private slots:
    void radioClick_C();
    // Opens the clicked input (a model item does nothing): releases the input open so far,
    // claims and reads the clicked one. An input that could not be claimed or read stays
    // selected but unread: Apply refuses it until a read succeeds. After a release that failed
    // the user is told, and another input of the same encoder gets nothing more; an input of
    // another encoder is opened.
    void showSelectedImage(QTreeWidgetItem* item, int column);
    void show_status(Msg* g);
    void on_btn_Run_clicked();
    void on_btn_Res_clicked();
    // The recording and streaming page.
    void timeServiceFunc(); // each second of a recording without limit or with a time limit
    // Recording progress: the display of the amount and time, and the bar of a limited
    // recording, which a value at the maximum stops.
    void progressBarShow(int begin, int end, int progress);
    void on_btn_Start_clicked();
    void on_btn_Cancel_clicked();
    void on_btn_Browse_clicked();
    void on_tabWidget_currentChanged(int idx);

private:
    void initForm();
    // Fills deviceTable and tree_Dev from the system's capture devices; once, at construction.
    void searchDevices();
    // One model item with a child per text; the children stand for the entries from `first`.
    void buildDeviceTree(const char* model, const QStringList& children, int first);
    // The input format, the MAC and every encoder setting of the open input into `reading`;
    // gives the MAC line of lin_Sn. Runs inside encoderPage's readDevice: reads after a failed
    // one send nothing.
    QString readDeviceSettings(PageReading& reading);
    // Reads the open input (an opening claims it first) and shows what was read, lin_Sn
    // included, when everything was read; a failed opening leaves the page and lin_Sn empty, a
    // failed read-back changes nothing. True when read.
    bool readInput(ReadPurpose purpose);
    // The selected input is not read: the page and lin_Sn are emptied.
    void leaveUnread();
    // The open input's item shows the open icon once the input was read, the closed one
    // otherwise.
    void showInputIcon();
    // The audio fields are enabled for the model that has them (the USB box).
    void showAudioFields();
    // The stream target of ".vek" into lin_TarIp, lin_TarPort and com_Net (the defaults when it
    // cannot be read): 0, or -1 for the defaults.
    int loadStreamTarget();
    // The stream target of the page into ".vek": 0, or -1 on failure.
    int saveStreamTarget();
    // Host control 0 to the open input when its claim may have reached it, the stop of a
    // running capture and the teardown of the graph. False when the release failed: the input
    // may still be claimed.
    bool closeInput();
    // True when the entries `a` and `b` of deviceTable are inputs of one encoder: one input of
    // the USB box, or inputs of one card.
    bool oneEncoder(int a, int b) const;
    enum PropertySetResult { PropertySetTaken, PropertySetNoPin, PropertySetRefused };
    // Builds the capture graph for `entry` and takes its tuner filter, the pin "Input0" and
    // that pin's property set as ksPropertySet (under ksPropertyLock).
    PropertySetResult buildGraphFor(const CaptureDevice& entry);
    // The UDP or RTP sender of a stream, bound to the first local address and aimed at the
    // page's target; none when the computer has no IPv4 address.
    void createSender();
    void deleteSender();
    // Enables the sink pin and runs the graph for a stream, or opens the record file first.
    void startCapture();
    // Stops the graph, closes the record file and rebuilds the graph for the open input.
    void stopCapture();
    // The Start and Stop refusals shared by both: no source, no input, busy worker.
    bool refusesCapture();
    void showCapturePage(bool running);
    bool takesAudio() const;

    Ui::Tunedesk* ui;
    ExternalMemory externalMemory;
    threadVek* worker = nullptr;        // created and started by initForm
    QTimer* recordTimer = nullptr;      // the one-second recording timer, a child of the dialog
    CBDAGraph graph;                    // the capture graph of the open input
    CComPtr<IBaseFilter> captureFilter; // the open input's tuner filter
    CComPtr<IPin> tunerPin;             // its pin "Input0", whose property set is ksPropertySet
    std::unique_ptr<DeviceTable> deviceTable;
    int32_t deviceOpen = 0;      // 1 while an input is open (read or not)
    bool inputClaimed = false;   // its claim may have reached it (the command was triggered),
                                 // or its release failed
    int32_t selectedIndex = 0;   // the open input's entry in deviceTable
    bool comInitialized = false; // the constructor's CoInitializeEx succeeded
};
