/*
 * Gives tests two views of a transport stream: probeTransportStream runs ffprobe to its end and
 * keeps the first program it reports, and checkTransportPackets walks the raw bytes counting sync,
 * continuity and table CRC errors.
 */
#include "tests/support/tsprobe.h"

#include "tests/support/childprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>

#include <array>

QJsonObject TsProbe::stream(int pid) const
{
    for (const QJsonValue& s : program.value("streams").toArray()) {
        bool ok = false;
        // A failed parse returns 0, so ok is checked to keep an unreadable id from matching PID 0.
        if (s.toObject().value("id").toString().toInt(&ok, 16) == pid && ok)
            return s.toObject();
    }
    return {};
}

TsProbe probeTransportStream(const QString& path)
{
    TsProbe probe;
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-show_programs", "-show_streams", "-of", "json", path});
    if (!ffprobe.waitForStarted(-1)) {
        probe.error = "ffprobe could not be started: " + ffprobe.errorString();
        return probe;
    }
    // What ffprobe prints is read only once it has ended: a cut output would read as a file
    // without programs.
    probe.error = finishChild(ffprobe, "ffprobe");
    if (!probe.error.isEmpty())
        return probe;
    QJsonParseError parse;
    const QJsonObject doc =
        QJsonDocument::fromJson(ffprobe.readAllStandardOutput(), &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        probe.error = "ffprobe's output is no JSON: " + parse.errorString();
        return probe;
    }
    const QJsonArray programs = doc.value("programs").toArray();
    // Counts every stream in the file, whether or not the first program lists it.
    probe.streamCount = doc.value("streams").toArray().size();
    if (programs.isEmpty()) {
        probe.error = "no program found";
        return probe;
    }
    probe.program = programs.first().toObject();
    probe.ok = true;
    return probe;
}

namespace
{

uint32_t crc32(const uint8_t* data, int length)
{
    // MSB-first CRC with the MPEG-2 polynomial, starting from all ones and not inverted at the
    // end; run over a section that includes its stored CRC, it yields 0 when the section is
    // intact.
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    }
    return crc;
}

} // namespace

TsCheck checkTransportPackets(const QByteArray& data)
{
    TsCheck check;
    std::array<int, 0x2000> last;
    last.fill(-1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // Bytes past the last whole packet are ignored: 400 bytes give two packets.
    for (int pos = 0; pos + 188 <= data.size(); pos += 188) {
        const uint8_t* p = bytes + pos;
        ++check.packets;
        if (p[0] != 0x47) {
            ++check.syncErrors;
            continue;
        }
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const int afc = (p[3] >> 4) & 3;
        const int cc = p[3] & 0x0F;
        // The null PID and packets without payload are skipped, since their counter does not
        // advance.
        if (pid == 0x1FFF || !(afc & 1))
            continue;
        // After a counter of 15 the next one must be 0.
        if (last[pid] >= 0 && cc != ((last[pid] + 1) & 0x0F))
            ++check.continuityErrors;
        last[pid] = cc;
        int offset = 4 + ((afc & 2) ? 1 + p[4] : 0);
        const bool start = p[1] & 0x40;
        if (!start || offset + 3 > 188)
            continue;
        if (p[offset] == 0 && p[offset + 1] == 0 && p[offset + 2] == 1)
            continue; // a PES packet
        // The pointer field at offset gives how many bytes precede the start of the section.
        const uint8_t* section = p + offset + 1 + p[offset];
        const uint8_t table = section[0];
        if (section - p + 3 > 188 || (table != 0x00 && table != 0x02 && table != 0x42))
            continue;
        const int length = ((section[1] & 0x0F) << 8) | section[2];
        // Sections that run past this packet are neither counted nor checked.
        if (section - p + 3 + length > 188)
            continue;
        ++check.sections;
        if (crc32(section, 3 + length) != 0)
            ++check.crcErrors;
    }
    return check;
}
