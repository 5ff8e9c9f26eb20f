// Buffer: the assembly area of the RTP sender.

#include "localtool/engine/buffer.h"

#include <QtTest>

class TestBuffer : public QObject
{
    Q_OBJECT

private:
    // Reads from cursor rather than data, for length bytes: what the buffer holds from its cursor
    // on.
    static QByteArray content(const Buffer& b)
    {
        return QByteArray(reinterpret_cast<const char*>(b.cursor), static_cast<int>(b.length));
    }

private slots:
    void startsEmptyAndReleasesToEmpty()
    {
        Buffer b;
        QVERIFY(!b.data && !b.cursor);
        QCOMPARE(b.capacity, 0u);
        QCOMPARE(b.length, 0u);
        // Releasing a buffer that never allocated still reports success.
        QCOMPARE(b.release(), 1); // nothing to free

        QCOMPARE(b.set("abc", 3), 1);
        QCOMPARE(b.release(), 1);
        QVERIFY(!b.data && !b.cursor);
        QCOMPARE(b.capacity, 0u);
        QCOMPARE(b.length, 0u);
    }

    void allocateAndEnsure()
    {
        Buffer b;
        // A zero-size allocation fails and leaves the buffer without storage.
        QCOMPARE(b.allocate(0), 0);
        QVERIFY(!b.data);

        QCOMPARE(b.allocate(16), 1);
        QVERIFY(b.data);
        QCOMPARE(b.cursor, b.data);
        QCOMPARE(b.capacity, 16u);
        uint8_t* const first = b.data;

        QCOMPARE(b.allocate(0), 0); // changes nothing
        QCOMPARE(b.data, first);
        QCOMPARE(b.capacity, 16u);

        QCOMPARE(b.ensure(16), 1); // big enough: kept
        QCOMPARE(b.ensure(4), 1);
        QCOMPARE(b.data, first);
        QCOMPARE(b.capacity, 16u);

        // No rounding up or doubling: 17 asked, 17 given, and the cursor is put back at the start
        // of the new block.
        QCOMPARE(b.ensure(17), 1); // replaced by exactly the size asked for
        QCOMPARE(b.capacity, 17u);
        QCOMPARE(b.cursor, b.data);
    }

    void setCopiesAndGrows()
    {
        Buffer b;
        // A null source or zero length is refused before anything is allocated.
        QCOMPARE(b.set(nullptr, 4), 0);
        QCOMPARE(b.set("abcd", 0), 0);
        QVERIFY(!b.data);

        QCOMPARE(b.set("abcd", 4), 1);
        QCOMPARE(b.capacity, 4u);
        QCOMPARE(content(b), QByteArray("abcd"));

        QCOMPARE(b.set("xy", 2), 1); // fits: the allocation stays
        QCOMPARE(b.capacity, 4u);
        QCOMPARE(content(b), QByteArray("xy"));

        // Ten bytes exceed the capacity of 4, so the block is replaced by one of exactly 10.
        QCOMPARE(b.set("0123456789", 10), 1);
        QCOMPARE(b.capacity, 10u);
        QCOMPARE(content(b), QByteArray("0123456789"));
    }

    void appendInPlaceThenGrowsKeepingContent()
    {
        Buffer b;
        QCOMPARE(b.append(nullptr, 3), 0);
        QCOMPARE(b.append("abc", 0), 0);
        QVERIFY(!b.data);

        QCOMPARE(b.append("abc", 3), 1); // empty buffer: grows to exactly 3
        QCOMPARE(b.capacity, 3u);
        QCOMPARE(content(b), QByteArray("abc"));

        QCOMPARE(b.ensure(3), 1);
        // The final content "abcdefghij" shows that allocate also drops the earlier "abc": length
        // starts from zero in the new block of 8.
        QCOMPARE(b.allocate(8), 1);
        QCOMPARE(b.append("abc", 3), 1);
        uint8_t* const block = b.data;
        QCOMPARE(b.append("defgh", 5), 1); // exactly fills the room
        QCOMPARE(b.data, block);
        QCOMPARE(b.capacity, 8u);

        // 8 bytes held plus 2 appended gives the new capacity of 10.
        QCOMPARE(b.append("ij", 2), 1); // no room: grows to length + len
        QCOMPARE(b.capacity, 10u);
        QCOMPARE(b.cursor, b.data);
        QCOMPARE(content(b), QByteArray("abcdefghij"));
    }

    void appendFromInsideItself()
    {
        // The source lies in the allocation that the growth replaces.
        Buffer b;
        QCOMPARE(b.set("abcd", 4), 1);
        // Passes only if the four source bytes, which lie in the old block of 4, are copied before
        // the growth to 8 frees that block.
        QCOMPARE(b.append(b.data, 4), 1);
        QCOMPARE(content(b), QByteArray("abcdabcd"));
    }

    void resetKeepsAllocation()
    {
        Buffer b;
        QCOMPARE(b.set("abcdef", 6), 1);
        uint8_t* const block = b.data;
        // Empties the content but keeps block and capacity, with the cursor back at data.
        QCOMPARE(b.reset(), 1);
        QCOMPARE(b.length, 0u);
        QCOMPARE(b.data, block);
        QCOMPARE(b.cursor, block);
        QCOMPARE(b.capacity, 6u);
        QCOMPARE(b.append("xyz", 3), 1);
        QCOMPARE(b.data, block);
        QCOMPARE(content(b), QByteArray("xyz"));
    }
};

QTEST_APPLESS_MAIN(TestBuffer)
#include "tst_buffer.moc"
