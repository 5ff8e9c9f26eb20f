// The stream-target file ".vek" in a temporary working directory: records read and refused,
// the defaults, the written record byte by byte, and the local dialog showing the file's
// target when it starts.

#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/streamtargetfile.h"
#include "localtool/window/tunedesk.h"
#include "tests/support/logcapture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{
QByteArray padded(const QByteArray& text, int size = StreamTargetFile::kRecordSize)
{
    QByteArray record = text;
    record.append(QByteArray(size - text.size(), '\0'));
    return record;
}

// Writes bytes as the whole record file in the current directory, replacing any old content.
void writeFile(const QByteArray& bytes)
{
    QFile file(StreamTargetFile::kFileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike.
QByteArray readFile()
{
    QFile file(StreamTargetFile::kFileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
} // namespace

class TestStreamTarget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loads_data();
    void loads();
    void missingFileGivesDefaults();
    void save_data();
    void save();
    void longAddressKeepsRecordSize();
    void unwritableFileLeavesOldOne();
    void notARegularFile_data();
    void notARegularFile();
    void roundTrip();
    void dialogShowsStoredTarget();
    void dialogShowsDefaultsWithoutFile();
    void dialogStartsBesideAFifo();

private:
    // A fresh temporary directory for each test, made the working directory in init, so each test
    // starts without a .vek file; reset in cleanup removes it.
    std::unique_ptr<QTemporaryDir> dir;
    // The working directory before any test, restored in cleanup before the temporary directory is
    // removed.
    QString previousDir;
};

void TestStreamTarget::initTestCase()
{
    initShellResources();
    // The dialog tests need the application skin, which is set up once for all slots.
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
    previousDir = QDir::currentPath();
}

void TestStreamTarget::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // kFileName is a relative name, so every read and write in the test goes into this directory.
    QVERIFY(QDir::setCurrent(dir->path()));
}

void TestStreamTarget::cleanup()
{
    // Leaves the temporary directory before it is deleted.
    QDir::setCurrent(previousDir);
    dir.reset();
}

void TestStreamTarget::loads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("protocol");
    QTest::newRow("UDP record") << padded("192.168.1.188:5442:0") << 0 << "192.168.1.188" << 5442
                                << 0;
    QTest::newRow("RTP record") << padded("10.0.0.1:1234:1") << 0 << "10.0.0.1" << 1234 << 1;
    QTest::newRow("blanks around parts")
        << padded("  10.0.0.2 : 1234 :\t1 ") << 0 << "10.0.0.2" << 1234 << 1;
    // Without colons the whole text becomes the address, and port and protocol are 0.
    QTest::newRow("no colons") << padded("192.168.1.100") << 0 << "192.168.1.100" << 0 << 0;
    // A 14-byte file is refused while a 15-byte file is read, whatever text it holds.
    QTest::newRow("14 bytes refused")
        << QByteArray("1.2.3.4:5:0\0\0\0", 14) << -1 << "192.168.1.188" << 5442 << 0;
    QTest::newRow("11 characters refused")
        << QByteArray("1.2.3.4:5:0") << -1 << "192.168.1.188" << 5442 << 0;
    QTest::newRow("15 bytes read") << padded("1.2.3.4:5:0", 15) << 0 << "1.2.3.4" << 5 << 0;
    // A port that is not a number reads as 0, and the other parts are kept. An unknown protocol
    // number reads as 0, which is UDP.
    QTest::newRow("port not a number") << padded("1.2.3.4:x:1") << 0 << "1.2.3.4" << 0 << 1;
    QTest::newRow("unknown protocol is UDP") << padded("1.2.3.4:9:7") << 0 << "1.2.3.4" << 9 << 0;
    QTest::newRow("empty record") << padded(":0:0") << 0 << "" << 0 << 0;
    // 70 bytes with no zero byte among them: only the first 64 characters become the address, and
    // port and protocol are 0.
    QTest::newRow("no zero byte") << QByteArray(70, '7') << 0 << QString(64, '7') << 0 << 0;
}

void TestStreamTarget::loads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(int, protocol);
    writeFile(bytes);
    StreamTarget target;
    // Set to a non-default value, so the rows show that load overwrites the address, with the
    // default on refusal.
    target.address = "changed";
    LogCapture capture;
    QCOMPARE(StreamTargetFile::load(target), result);
    QCOMPARE(target.address, address);
    QCOMPARE(target.port, port);
    QCOMPARE(target.protocol, protocol);
    // A refused read logs exactly one line starting "fail to fread:"; a successful one logs
    // nothing.
    if (result != 0) {
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY(capture.lines().first().startsWith("fail to fread:"));
    } else {
        QCOMPARE(capture.lines(), QStringList());
    }
    // Reading never changes the file.
    QCOMPARE(readFile(), bytes);
}

// A missing file gives -1, the defaults, an fopen message carrying the system's error text, and no
// file is created.
void TestStreamTarget::missingFileGivesDefaults()
{
    StreamTarget target;
    target.port = 1;
    LogCapture capture;
    QCOMPARE(StreamTargetFile::load(target), -1);
    QCOMPARE(target.address, QString("192.168.1.188"));
    QCOMPARE(target.port, 5442);
    QCOMPARE(target.protocol, 0);
    QCOMPARE(capture.lines(), QStringList{"fail to fopen:No such file or directory"});
    QVERIFY(!QFile::exists(StreamTargetFile::kFileName));
}

// The port is given as text. The expected record shows how save treats it: empty becomes 0 and
// leading zeros are dropped. A character outside Latin-1 in the address is written as '?'.
void TestStreamTarget::save_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("UDP") << "192.168.1.188"
                         << "5442" << 0 << QByteArray("192.168.1.188:5442:0");
    QTest::newRow("RTP") << "127.0.0.1"
                         << "1234" << 1 << QByteArray("127.0.0.1:1234:1");
    QTest::newRow("empty fields") << ""
                                  << "" << 0 << QByteArray(":0:0");
    QTest::newRow("leading zero") << "10.0.0.1"
                                  << "05442" << 0 << QByteArray("10.0.0.1:5442:0");
    QTest::newRow("not Latin-1") << QString("h\u20acst") << "1" << 0 << QByteArray("h?st:1:0");
}

void TestStreamTarget::save()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(int, protocol);
    QFETCH(QByteArray, text);
    // Fills the file with 100 'x' bytes first, so the check below shows that save truncates the
    // file to exactly one record.
    writeFile(QByteArray(100, 'x'));
    LogCapture capture;
    QCOMPARE(StreamTargetFile::save(address, port, protocol), 0);
    // save logs the record text as a single line.
    QCOMPARE(capture.lines(), QStringList{QString::fromLatin1(text)});
    QCOMPARE(readFile(), padded(text));
}

// A 100-character address is cut to 63 characters followed by a zero byte, and the file stays
// exactly kRecordSize bytes long.
void TestStreamTarget::longAddressKeepsRecordSize()
{
    QCOMPARE(StreamTargetFile::save(QString(100, 'a'), "5442", 1), 0);
    const QByteArray bytes = readFile();
    QCOMPARE(bytes.size(), StreamTargetFile::kRecordSize);
    QCOMPARE(bytes.left(63), QByteArray(63, 'a'));
    QCOMPARE(bytes.at(63), '\0');
}

void TestStreamTarget::unwritableFileLeavesOldOne()
{
    // A directory of that name cannot be opened for writing.
    QVERIFY(QDir().mkdir(StreamTargetFile::kFileName));
    LogCapture capture;
    QCOMPARE(StreamTargetFile::save("127.0.0.1", "1", 0), -1);
    QCOMPARE(capture.lines(), QStringList{"fail to fopen:Is a directory"});
    // The directory is still in place after the failed save.
    QVERIFY(QFileInfo(StreamTargetFile::kFileName).isDir());
}

// Makes ".vek" a FIFO, a directory or a device; false when the kind cannot be made here.
bool makeSpecialFile(const QString& kind)
{
    if (kind == "FIFO")
        return ::mkfifo(StreamTargetFile::kFileName, 0600) == 0;
    if (kind == "directory")
        return QDir().mkdir(StreamTargetFile::kFileName);
    // Any other kind makes a symbolic link to /dev/zero rather than a device node.
    return QFile::link("/dev/zero", StreamTargetFile::kFileName);
}

void TestStreamTarget::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    // A FIFO without a writer would block a plain open for reading for ever, and one without a
    // reader a plain open for writing; a device would be read as a record of zeros.
    QTest::newRow("FIFO") << "FIFO";
    QTest::newRow("directory") << "directory";
    QTest::newRow("device") << "device";
}

// For each kind, load refuses and fills in the defaults, and save returns -1. The test has to
// return without blocking on the FIFO.
void TestStreamTarget::notARegularFile()
{
    QFETCH(QString, kind);
    QVERIFY(makeSpecialFile(kind));
    StreamTarget target;
    target.port = 1;
    QCOMPARE(StreamTargetFile::load(target), -1);
    QCOMPARE(target.address, QString("192.168.1.188"));
    QCOMPARE(target.port, 5442);
    QCOMPARE(StreamTargetFile::save("127.0.0.1", "1", 0), -1);
    // Still the same kind of file: nothing replaced or truncated it.
    const QFileInfo info(StreamTargetFile::kFileName);
    // Passes unless a plain regular file now stands under that name.
    QVERIFY(!info.isFile() || info.isSymLink());
}

// The dialog still opens with the default address beside a FIFO, and the log names the file as not
// regular.
void TestStreamTarget::dialogStartsBesideAFifo()
{
    QVERIFY(makeSpecialFile("FIFO"));
    LogCapture capture;
    Tunedesk dialog;
    QCOMPARE(dialog.findChild<QLineEdit*>("lin_TarIp")->text(), QString("192.168.1.188"));
    QVERIFY(capture.lines().contains("fail to fopen:.vek is not a regular file"));
}

// A saved record loads back as the same three values.
void TestStreamTarget::roundTrip()
{
    QCOMPARE(StreamTargetFile::save("127.0.0.5", "6000", 1), 0);
    StreamTarget target;
    QCOMPARE(StreamTargetFile::load(target), 0);
    QCOMPARE(target.address, QString("127.0.0.5"));
    QCOMPARE(target.port, 6000);
    QCOMPARE(target.protocol, 1);
}

// The dialog fills its fields from the file when it is built. A port stored as 05000 shows as
// 5000, and protocol 1 selects index 1 of com_Net.
void TestStreamTarget::dialogShowsStoredTarget()
{
    writeFile(padded("127.0.0.9:05000:1"));
    Tunedesk dialog;
    QCOMPARE(dialog.findChild<QLineEdit*>("lin_TarIp")->text(), QString("127.0.0.9"));
    QCOMPARE(dialog.findChild<QLineEdit*>("lin_TarPort")->text(), QString("5000"));
    QCOMPARE(dialog.findChild<QComboBox*>("com_Net")->currentIndex(), 1);
}

// Without a file the dialog shows the defaults, with UDP as the combo text, and building the
// dialog creates no file.
void TestStreamTarget::dialogShowsDefaultsWithoutFile()
{
    Tunedesk dialog;
    QCOMPARE(dialog.findChild<QLineEdit*>("lin_TarIp")->text(), QString("192.168.1.188"));
    QCOMPARE(dialog.findChild<QLineEdit*>("lin_TarPort")->text(), QString("5442"));
    QCOMPARE(dialog.findChild<QComboBox*>("com_Net")->currentText(), QString("UDP"));
    QVERIFY(!QFile::exists(StreamTargetFile::kFileName));
}

// init and cleanup run around each slot, giving each one its own empty working directory.
QTEST_MAIN(TestStreamTarget)
#include "tst_streamtarget.moc"
