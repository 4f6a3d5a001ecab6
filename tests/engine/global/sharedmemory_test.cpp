/*
 * Checks the bytes that CGlobal::writeLaunchStatus puts into a shared memory segment, and what
 * becomes of the message when there is no segment. The fixture's m_engine creates the segment,
 * CGlobal attaches its own handle to it, and what CGlobal writes is read back through m_engine. A
 * test that expects a successful write must therefore create the segment first and attach second.
 */
#include <gtest/gtest.h>

#include "engine/global/global.h"

#include <QSharedMemory>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Has to equal the key CGlobal sets on g_sharedMemory, or attaching would not find the segment
// created here.
const char *const kKey = "fwr_share_mem_binary_and_engine";

// The segment's native identifier derives from a file in the temp path; a
// private temp path keeps these tests away from a real engine's segment.
class SharedMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }
    void TearDown() override
    {
        // g_sharedMemory outlives the fixture, so an attachment left open would carry over into
        // the next test.
        CGlobal::detachSharedMemory();
        m_engine.detach();
        // A null array means the variable was unset, which differs from set but empty.
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }

    // Creates the segment as the engine does, filled with 0xAB.
    void createSegment(int size)
    {
        m_engine.setKey(kKey);
        ASSERT_TRUE(m_engine.create(size)) << m_engine.errorString().toStdString();
        std::memset(m_engine.data(), 0xAB, static_cast<size_t>(m_engine.size()));
    }

    QByteArray segment() const
    {
        return QByteArray(static_cast<const char *>(m_engine.constData()), m_engine.size());
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    QSharedMemory m_engine;
};

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    // Most significant byte first: be32(7) gives 00 00 00 07.
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

} // namespace

TEST_F(SharedMemoryTest, AttachFailsWithoutASegment)
{
    EXPECT_FALSE(CGlobal::attachSharedMemory());
    EXPECT_FALSE(CGlobal::g_sharedMemory.isAttached());
    EXPECT_EQ(CGlobal::g_sharedMemory.key(), kKey);
}

TEST_F(SharedMemoryTest, LaunchStatusRecordIsWrittenAtTheStart)
{
    createSegment(64);
    ASSERT_TRUE(CGlobal::attachSharedMemory());

    struct Case {
        QString message;
        QByteArray lengthAndText;
    };
    // The length counts UTF-16 bytes, so "Hi" gives 4; a null string is marked by 0xFFFFFFFF
    // instead of 0.
    const QList<Case> cases = {
        {"Hi", be32(4) + QByteArray("\0H\0i", 4)},
        {QString(""), be32(0)},
        {QString(), be32(0xFFFFFFFFu)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.isNull() ? "null" : k.message.toStdString());
        // Refilled per case, as the 16-byte "Hi" record would otherwise show behind the 12-byte
        // ones.
        std::memset(m_engine.data(), 0xAB, 64);
        QString message = k.message;
        EXPECT_TRUE(CGlobal::writeLaunchStatus(7, message));
        EXPECT_EQ(message, k.message);
        // QString's == treats null and empty as equal, so nullness needs its own check.
        EXPECT_EQ(message.isNull(), k.message.isNull());
        const QByteArray record = be32(1) + be32(7) + k.lengthAndText;
        const QByteArray seg = segment();
        EXPECT_EQ(seg.left(record.size()), record);
        // Bytes behind the record are left as they were.
        EXPECT_EQ(seg.mid(record.size()), QByteArray(64 - record.size(), char(0xAB)));
    }
}

TEST_F(SharedMemoryTest, SmallSegmentGetsTheFirstBytesOnly)
{
    createSegment(10);
    ASSERT_TRUE(CGlobal::attachSharedMemory());
    QString message = "Hello";
    EXPECT_TRUE(CGlobal::writeLaunchStatus(-2, message));
    // The full record takes 22 bytes; the 10 that fit end halfway through the length field, and
    // the write still returns true.
    const QByteArray record = be32(1) + be32(quint32(-2)) + be32(10) + QByteArray("\0H\0e\0l\0l\0o", 10);
    EXPECT_EQ(segment(), record.left(10));
}

TEST_F(SharedMemoryTest, WriteWithoutSegmentReplacesTheMessage)
{
    QString message = "started";
    EXPECT_FALSE(CGlobal::writeLaunchStatus(0, message));
    EXPECT_EQ(message, "Warning: Not able to write the launch status to the shared memory.");
}
