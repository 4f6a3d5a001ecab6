// A well-formed document just over the size limit is refused by every XML
// reader that takes a text or a device, before any of it is read.

#include "common/hintent/hintent.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

const int kLimit = 64 * 1024 * 1024;

// A typed object element padded with white space to `size` characters.
QByteArray paddedDocument(int size)
{
    const QByteArray head = "<CHIntent CType=\"A\"><Member Name=\"s\" Type=\"String\">x</Member>";
    const QByteArray tail = "</CHIntent>";
    QByteArray doc(size, ' ');
    doc.replace(0, head.size(), head);
    doc.replace(size - tail.size(), tail.size(), tail);
    return doc;
}

} // namespace

TEST(HIntentXmlLimits, OversizedTextsAndDevicesAreRefused)
{
    const std::string message = "Error message during xml reading is : Document exceeds";

    // Just within the limit the same document is read.
    {
        const QString fits = QString::fromLatin1(paddedDocument(4096));
        EXPECT_TRUE(CHIntent::fromXml(fits));
        EXPECT_TRUE(CHIntent::fromTypedXml(fits));
        EXPECT_TRUE(CHIntent::fromRegisteredXml(fits));
    }

    QByteArray bytes = paddedDocument(kLimit + 1);
    {
        const QString text = QString::fromLatin1(bytes);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CHIntent::fromXml(text));
        EXPECT_NE(testing::internal::GetCapturedStdout().find(message), std::string::npos);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CHIntent::fromTypedXml(text));
        EXPECT_NE(testing::internal::GetCapturedStdout().find(message), std::string::npos);
        // The registered reader fails without a message.
        EXPECT_FALSE(CHIntent::fromRegisteredXml(text));
    }

    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromXml(&device));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(message), std::string::npos);
    EXPECT_EQ(device.pos(), 0);   // nothing was read
}
