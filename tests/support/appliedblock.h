#pragma once
// The encoder block that an Apply writes, as lines that a test compares: read off the form that
// the Apply takes it from (blockShown), and off the simulated encoder that it reached
// (blockWritten). The Advanced values count only in Advanced mode, the audio block only on the
// models that have it.

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/window/encoderpage.h"
#include "localtool/window/resolutionpresets.h"
#include "sim/encodermemorymap.h"
#include "sim/simencoder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

inline QString advancedLine(int profile, int level, int width, int height, int bitRate, int fps)
{
    return QString("advanced profile %1 level %2 size %3*%4 %5 kbit/s %6 fps")
        .arg(profile)
        .arg(level)
        .arg(width)
        .arg(height)
        .arg(bitRate)
        .arg(fps);
}

// Makes the block of `input` of `e` hold `mode` (EncoderMode): Auto, preset 6, or Advanced
// with Main Profile, level 4, 1920*1080, 8000 kbit/s and 50 frames per second; and no program
// name.
inline void storeMode(SimEncoder& e, int input, int mode)
{
    namespace mm = memory_map;
    const int base = mm::blockBase(input);
    e.setMemory(base + mm::ProgramNameMarker, {0});
    e.setMemory(base + mm::AutoFlag,
                {uint8_t(mode == ModeAuto), uint8_t(mode == ModePreset ? 6 : 0)});
    e.setMemory(base + mm::AdvancedMarker,
                {0, uint8_t(mode == ModeAdvanced ? mm::AdvancedMarkerByte : 0)});
    if (mode != ModeAdvanced)
        return;
    AdvancedSettings a;
    a.profileIndex = ProfileMain;
    a.levelCode = 40;
    a.width = 1920;
    a.height = 1080;
    a.bitrateKbps = 8000;
    a.frameRate = 50;
    const auto values = advancedRegisterValues(a);
    for (int i = 0; i < kAdvancedRegisterCount; ++i)
        e.setMemory(base + mm::RegisterTable + 4 * i + 2,
                    {uint8_t(values[size_t(i)] >> 8), uint8_t(values[size_t(i)])});
}

// From `form`. `heldRate` is the rate that goes back when the rate list shows no item.
inline QStringList blockShown(QWidget* form, bool audio, int heldRate = 0)
{
    const auto edit = [form](const char* name) {
        return form->findChild<QLineEdit*>(name)->text();
    };
    const auto number = [&](const char* name) { return edit(name).toInt(nullptr, 10); };
    const auto index = [form](const char* name) {
        return form->findChild<QComboBox*>(name)->currentIndex();
    };
    const auto checked = [form](const char* name) {
        return form->findChild<QAbstractButton*>(name)->isChecked();
    };
    QString mode = "none";
    if (checked("rad_Aut")) {
        mode = "auto";
    } else if (checked("rad_Adv")) {
        const int level = index("com_Hlevel");
        mode = advancedLine(
            index("com_Hprofile"),
            level >= 0 && level < int(kLevelCodes.size()) ? kLevelCodes[size_t(level)] : 0,
            number("lin_Wid"), number("lin_Hig"), number("lin_AvBitRte"), number("lin_Enco"));
    } else if (checked("rad_Man")) {
        int preset = 0;
        for (QRadioButton* r : form->findChild<QWidget*>("pag_Man")->findChildren<QRadioButton*>())
            for (const ResolutionPreset& p : kResolutionPresets)
                if (r->isChecked() && r->text() == p.caption)
                    preset = p.number;
        mode = QString("preset %1").arg(preset);
    }
    QStringList lines = {"mode " + mode, "name " + edit("lin_PgmNa"),
                         QString("number %1").arg(number("lin_PgmNo")),
                         QString("pids %1 %2 %3 %4")
                             .arg(number("lin_Pmt"))
                             .arg(number("lin_Pcr"))
                             .arg(number("lin_Vpid"))
                             .arg(number("lin_Apid")),
                         QString("mute %1").arg(checked("che_Mute") ? 1 : 0)};
    if (audio) {
        const int rate = index("com_AFre");
        lines << QString("audio %1 rate %2").arg(index("com_Aout")).arg(rate < 0 ? heldRate : rate);
    }
    return lines;
}

// From the block of `input` of `e`.
inline QStringList blockWritten(const SimEncoder& e, int input, bool audio)
{
    namespace mm = memory_map;
    const int base = mm::blockBase(input);
    QString mode = "none";
    if (e.memoryByte(base + mm::AutoFlag) == 1) {
        mode = "auto";
    } else if (e.memoryByte(base + mm::Preset) != 0) {
        mode = QString("preset %1").arg(e.memoryByte(base + mm::Preset));
    } else if (e.memoryByte(base + mm::AdvancedMarker + 1) == mm::AdvancedMarkerByte) {
        std::array<int, kAdvancedRegisterCount> values{};
        for (int i = 0; i < kAdvancedRegisterCount; ++i) {
            const std::vector<uint8_t> v = e.memory(base + mm::RegisterTable + 4 * i + 2, 2);
            values[size_t(i)] = v[0] * 256 + v[1];
        }
        const AdvancedSettings a = decodeAdvancedRegisters(values);
        mode = advancedLine(a.profileIndex, a.levelCode, a.width, a.height, a.bitrateKbps,
                            a.frameRate);
    }
    const std::vector<uint8_t> name =
        e.memory(base + mm::ProgramName, e.memoryByte(base + mm::ProgramNameLength));
    const std::vector<uint8_t> p = e.memory(base + mm::Pids, 8);
    QStringList lines = {
        "mode " + mode,
        "name " + QString::fromLatin1(reinterpret_cast<const char*>(name.data()), int(name.size())),
        QString("number %1").arg(e.memoryByte(base + mm::ProgramNumber)),
        QString("pids %1 %2 %3 %4")
            .arg(p[0] * 256 + p[1])
            .arg(p[2] * 256 + p[3])
            .arg(p[4] * 256 + p[5])
            .arg(p[6] * 256 + p[7]),
        QString("mute %1").arg(e.memoryByte(base + mm::Mute))};
    if (audio) {
        const std::vector<uint8_t> a = e.memory(mm::AudioParameter, 2);
        lines << QString("audio %1 rate %2").arg(a[0]).arg(a[1]);
    }
    return lines;
}

// The fields that an Apply takes from `form` and that show nothing: none where the form shows
// what a device holds or what a fresh dialog shows. The name may be empty; the Advanced fields
// count in Advanced mode, the audio lists with `audio`.
inline QStringList emptyAppliedFields(QWidget* form, bool audio)
{
    QStringList empty;
    QStringList edits = {"lin_PgmNo", "lin_Pmt", "lin_Pcr", "lin_Vpid", "lin_Apid"};
    QStringList combos;
    if (form->findChild<QAbstractButton*>("rad_Adv")->isChecked()) {
        edits << "lin_Wid"
              << "lin_Hig"
              << "lin_AvBitRte"
              << "lin_Enco";
        combos << "com_Hprofile"
               << "com_Hlevel";
    }
    if (audio)
        combos << "com_Aout";
    for (const QString& name : edits)
        if (form->findChild<QLineEdit*>(name)->text().isEmpty())
            empty << name;
    for (const QString& name : combos)
        if (form->findChild<QComboBox*>(name)->currentIndex() < 0)
            empty << name;
    return empty;
}
