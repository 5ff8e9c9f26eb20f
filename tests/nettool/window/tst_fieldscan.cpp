// The form fields' number scan: what sscanf reads for text within range, and a defined result
// where sscanf's would be undefined.

#include "nettool/window/fieldscan.h"

#include <QtTest>
#include <cstdio>

class TestFieldScan : public QObject
{
    Q_OBJECT
private slots:
    void readsAsSscanf_data();
    void readsAsSscanf();
    void macFields_data();
    void macFields();
    void outOfRangeSaturates();
};

void TestFieldScan::readsAsSscanf_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char* t : {"192.168.1.50:8000", "127.0.0.5:23456", " 10. 0.0.7:1", "1.2.3",
                          "1.2.3.4", "1.2.3.4:", "a.b.c.d:e", "", "-1.300.7.8:-5", "1..2.3:4",
                          "01.002.3.4:0080", "1.2.3.4:5:6", "+7.8.9.10:11"})
        QTest::newRow(t) << QByteArray(t);
}

void TestFieldScan::readsAsSscanf()
{
    QFETCH(QByteArray, text);
    // Fields that sscanf leaves unassigned keep -9, and got starts with the same value, so
    // scanFields must leave every field after the last one it read untouched.
    int expected[5] = {-9, -9, -9, -9, -9};
    const int n = std::sscanf(text.constData(), "%d.%d.%d.%d:%d", &expected[0], &expected[1],
                              &expected[2], &expected[3], &expected[4]);
    int got[5] = {-9, -9, -9, -9, -9};
    // sscanf returns EOF (negative) for the empty row, before any conversion, and scanFields must
    // return 0 there; the separators, base and width mirror the %d format above.
    QCOMPARE(scanFields(text.constData(), "...:", 10, 0, got, 5), n < 0 ? 0 : n);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(got[i], expected[i]);
}

void TestFieldScan::macFields_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char* t : {"00:11:22:33:44:55", "aa:BB:cc:0d:e:f", "001122334455", "00:11:zz:33",
                          " 1: 2: 3: 4: 5: 6", "123:45:67:89:ab:cd"})
        QTest::newRow(t) << QByteArray(t);
}

void TestFieldScan::macFields()
{
    QFETCH(QByteArray, text);
    unsigned expected[6] = {99, 99, 99, 99, 99, 99};
    const int n = std::sscanf(text.constData(), "%02x:%02x:%02x:%02x:%02x:%02x", &expected[0],
                              &expected[1], &expected[2], &expected[3], &expected[4], &expected[5]);
    int got[6] = {99, 99, 99, 99, 99, 99};
    // Width 2 mirrors %02x: for "123:45:67:89:ab:cd" sscanf reads "12" and then finds '3' where
    // ':' belongs, so both report 1 field.
    QCOMPARE(scanFields(text.constData(), ":::::", 16, 2, got, 6), n < 0 ? 0 : n);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(unsigned(got[i]), expected[i]);
}

void TestFieldScan::outOfRangeSaturates()
{
    int got[5] = {};
    // sscanf's result for these numbers would be undefined, so only scanFields is checked: each
    // field still counts, 5 in all.
    QCOMPARE(scanFields("99999999999999999999999.-99999999999.1.2:3", "...:", 10, 0, got, 5), 5);
    QCOMPARE(got[0], INT_MAX);
    // A negative number too large for int saturates to INT_MIN.
    QCOMPARE(got[1], INT_MIN);
    QCOMPARE(got[4], 3);
}

QTEST_GUILESS_MAIN(TestFieldScan)
#include "tst_fieldscan.moc"
