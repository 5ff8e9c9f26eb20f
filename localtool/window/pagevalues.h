#pragma once
// What the encoder page shows, as a value: PageValues holds one member per field of the page,
// PageReading what a read of the device found, with the parts that a device may not hold
// marked as held or not. A reading becomes what the page shows by complete(), over a base that
// gives every part the device does not hold: the form's defaults for a device just opened, what
// the page shows for a read-back.

#include <QString>

#include <array>
#include <optional>

// Every field of the page. A default-constructed value is the empty page: texts cleared, no
// radio checked, no combo item current.
struct PageValues {
    QString inputFormat; // lin_InFmt
    int mode = 0;        // the checked mode radio (EncoderMode), 0 for none
    // The checked preset radio's number or, with none checked, a number that no radio stands
    // for (a stored 9, say), 0 for none at all.
    int preset = 0;
    int profile = -1;  // com_Hprofile's index
    int level = -1;    // com_Hlevel's index
    QString width;     // lin_Wid
    QString height;    // lin_Hig
    QString bitRate;   // lin_AvBitRte, kbit/s
    QString frameRate; // lin_Enco
    bool mute = false;
    QString programName;
    QString programNumber;
    QString pmtPid;
    QString pcrPid;
    QString videoPid;
    QString audioPid;
    int audioInput = -1; // com_Aout's index
    // com_AFre's index or, where the list has no item for the rate shown, that rate's index.
    int audioRate = -1;
};

// What the readers found. What every successful read fills is plain; the rest is held only
// where the device holds it.
struct PageReading {
    QString inputFormat;
    bool noInputSource = false;
    // Auto, a preset or Advanced; a stored mode that is none of them holds none.
    std::optional<int> mode;
    std::optional<int> preset; // in preset mode only
    struct Advanced {
        int profile = 0;
        std::optional<int> level; // a level code outside the list holds none
        int width = 0;
        int height = 0;
        int bitRate = 0;
        int frameRate = 0;
    };
    std::optional<Advanced> advanced; // in Advanced mode only
    bool mute = false;
    std::optional<QString> programName; // only behind the name marker
    int programNumber = 0;
    std::array<int, 4> pids{}; // PMT, PCR, video, audio
    struct Audio {
        int input = 0;
        int rate = 0;
    };
    std::optional<Audio> audio; // only on the models that have the audio block
};

// `reading` shown over `base`: the parts that the reading does not hold are the base's.
PageValues complete(const PageReading& reading, const PageValues& base);
