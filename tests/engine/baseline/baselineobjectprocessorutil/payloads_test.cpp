/*
 * Feeds XML descriptions to the payload, sub-version and file readers of the baseline utility and
 * checks the child records they put on a component. Most tests build a small tree in memory, call
 * one reader and look at the component directly; others read PackageDesc.xml from a folder. The
 * last test passes one tree through several readers, saves the component and loads it again, so
 * that the database mapping is checked as well. Much of the detail concerns management-processor
 * payloads, where a device row can bring a second, added row with another target.
 */
#include <gtest/gtest.h>

#include "engine/common/product/product.h"
#include "support/readerfixture.h"
#include "support/testutil.h"

namespace {

using fwrtest::ReaderTest;

// Both are computed during static initialization, before any fixture exists. Tests build their
// input and their expected values from them.
const QString kFirstTarget = CProduct::managementProcessorTargetGuid(0);
const QString kSecondTarget = CProduct::managementProcessorTargetGuid(1);

// The management-processor device class as the device-type table gives it.
QString managementProcessorClass()
{
    return CProduct().getDeviceGuid(CProduct::TypeFirmware, 4);
}

// The data file holds markers in place of the class and the first target, so its content follows
// the product table. Each test chooses the class, for example in lower case.
QString payloadXml(const QString &deviceClass)
{
    QString xml = QString::fromUtf8(fwrtest::readFile(
        QStringLiteral(FWR_TEST_DATA_DIR "/baselineobjectprocessorutil/component_payload.xml")));
    xml.replace("@DEVICE_CLASS@", deviceClass);
    xml.replace("@FIRST_TARGET@", kFirstTarget);
    return xml;
}

class Payloads : public ReaderTest
{
};

TEST_F(Payloads, PayloadDevicesAndImagesOfAManagementProcessorComponent)
{
    // Empty values would go into the XML and the expectations alike and let the comparisons pass
    // without meaning, so they are ruled out first.
    ASSERT_FALSE(kFirstTarget.isEmpty());
    ASSERT_FALSE(managementProcessorClass().isEmpty());
    // The lower-case form of the class is classified the same and kept as read.
    const QString deviceClass = managementProcessorClass().toLower();
    auto comp = component("fw-2.30.rpm");
    CBaseLineObjectProcessorUtil util(readerParams());
    util.populatePayloadInfo(comp.get(), CHIntent::fromXml(payloadXml(deviceClass)));

    EXPECT_TRUE(flag(*comp, "isMk10"));
    EXPECT_TRUE(flag(*comp, "isTypeC")); // fw.ZIP in the second device
    const HIntentList payloads = children(*comp, "payload");
    ASSERT_EQ(payloads.size(), 1);
    const HSharedPtr payload = payloads[0];
    bool ok = false;
    EXPECT_EQ(payload->getStringList("updatable_by", &ok), QStringList{"RuntimeAgent"});
    EXPECT_EQ(text(payload, "deviceclass"), deviceClass);
    EXPECT_EQ(text(payload, "payload_type"), "firmware");
    EXPECT_EQ(text(payload, "package_format"), "fwpkg-v2");
    EXPECT_EQ(text(payload, "minimum_active_version"), "1.10");

    const HIntentList devices = children(*payload, "device_list");
    // An added row comes directly after the device it was made from: index 0 is the original, 1
    // its added row, and 2 the other device. The order matters to the index-based checks that
    // follow.
    ASSERT_EQ(devices.size(), 3); // first device twice, "Vexa 5" in second place once
    EXPECT_EQ(text(devices[0], "target"), kFirstTarget);
    EXPECT_FALSE(flag(devices[0], "is_added_guid"));
    EXPECT_EQ(text(devices[1], "target"), kSecondTarget);
    EXPECT_TRUE(flag(devices[1], "is_added_guid"));
    EXPECT_EQ(text(devices[1], "device_name"), "vexa 5");
    // The added row carries its own image list, not just the target and the name.
    EXPECT_EQ(children(*devices[1], "firmware_images").size(), 1);
    EXPECT_FALSE(flag(devices[2], "is_added_guid"));
    EXPECT_EQ(text(devices[2], "version"), "1.0");

    const HIntentList images = children(*devices[0], "firmware_images");
    ASSERT_EQ(images.size(), 1);
    const HSharedPtr image = images[0];
    EXPECT_EQ(text(image, "file_name"), "vexa5_230.bin");
    EXPECT_EQ(number(image, "order"), 1);
    EXPECT_EQ(number(image, "delay_after_installsec"), 30);
    EXPECT_EQ(number(image, "install_duration_sec"), 120);
    EXPECT_EQ(text(image, "type"), "A");
    EXPECT_EQ(text(image, "current_version_restriction"), "2.0");
    // The message names the flag, since the loop would otherwise report the same source line for
    // all of them.
    for (const char *on : {"uefi_flashable", "directflash_ok", "reset_required", "pldm_image"})
        EXPECT_TRUE(flag(image, on)) << on;
    for (const char *off : {"sys_poweron", "sys_poweroff", "aux_powercycle_required"})
        EXPECT_FALSE(flag(image, off)) << off;

    // Missing numbers are 0, not the accessor's missing marker.
    const HIntentList second = children(*devices[2], "firmware_images");
    // The first image lacks the numbers and the next has order 2, so the zeros come from missing
    // values and not from a reader that ignores the field.
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(number(second[0], "order"), 0);
    EXPECT_EQ(number(second[0], "delay_after_installsec"), 0);
    EXPECT_EQ(number(second[0], "install_duration_sec"), 0);
    EXPECT_EQ(number(second[1], "order"), 2);
}

// Each case is one device in one payload. The table varies the name, the target and the class to
// show when a row is added and which target it gets.
TEST_F(Payloads, AddedManagementProcessorRowTakesTheOtherTarget)
{
    struct Case {
        QString name;
        QString target;
        QString deviceClass;
        int rows;
        QString addedTarget;
    };
    const QString mp = managementProcessorClass();
    // Names and targets match in any letter case. For the name Vexa 5, the first target leads to
    // the second, while the second target or the word any leads to the first. Another name still
    // gets an added row but keeps its target, as with Other and any. A different or empty device
    // class adds nothing, so rows is 1.
    const Case cases[] = {
        {"VEXA 5", kFirstTarget.toLower(), mp, 2, kSecondTarget},
        {"Vexa 5", kSecondTarget, mp, 2, kFirstTarget},
        {"Vexa 5", "any", mp, 2, kFirstTarget},
        {"Other", "any", mp, 2, "any"},
        {"Vexa 5", kFirstTarget, CProduct().getDeviceGuid(CProduct::TypeFirmware, 7), 1, ""},
        {"Vexa 5", kFirstTarget, "", 1, ""},
    };
    CBaseLineObjectProcessorUtil util(readerParams());
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.name + " " + c.target + " " + c.deviceClass));
        // A fresh component per case keeps payloads of earlier cases out of the count, although
        // the utility is shared.
        auto comp = component("fw.fwpkg");
        util.populatePayloadInfo(
            comp.get(),
            CHIntent::fromXml(
                QString("<p><payload><DeviceClass>%1</DeviceClass><Devices>"
                        "<Device><Target>%2</Target><DeviceName>%3</DeviceName></Device>"
                        "</Devices></payload></p>")
                    .arg(c.deviceClass, c.target, c.name)));
        const HIntentList payloads = children(*comp, "payload");
        ASSERT_EQ(payloads.size(), 1);
        const HIntentList devices = children(*payloads[0], "device_list");
        ASSERT_EQ(devices.size(), c.rows);
        // The original row keeps its target exactly as read, so the lower-case form of the first
        // case must come back in lower case.
        EXPECT_EQ(text(devices[0], "target"), c.target);
        if (c.rows == 2) {
            EXPECT_EQ(text(devices[1], "target"), c.addedTarget);
            EXPECT_TRUE(flag(devices[1], "is_added_guid"));
        }
        // These devices list no images, so nothing in them can set the flag.
        EXPECT_FALSE(flag(*comp, "isTypeC"));
    }
}

TEST_F(Payloads, UpdateAgentsOfRpmPackages)
{
    struct Case {
        const char *file;
        QStringList agents;
        QStringList expected;
    };
    // For a package ending in .rpm in any letter case, every entry spelled exactly Uefi is dropped
    // if another agent remains: Uefi, RuntimeAgent, Uefi becomes RuntimeAgent. UEFI in capitals
    // stays, a lone Uefi stays, and a .fwpkg package keeps its list unchanged.
    const Case cases[] = {
        {"Tool.RPM", {"Uefi", "RuntimeAgent", "Uefi"}, {"RuntimeAgent"}},
        {"tool.rpm", {"UEFI", "RuntimeAgent"}, {"UEFI", "RuntimeAgent"}},
        {"tool.fwpkg", {"Uefi", "RuntimeAgent"}, {"Uefi", "RuntimeAgent"}},
        {"tool.rpm", {"Uefi"}, {"Uefi"}},
    };
    CBaseLineObjectProcessorUtil util(readerParams());
    for (const Case &c : cases) {
        QString xml = "<p><payload>";
        for (const QString &a : c.agents)
            xml += QString("<UpdatableBy>%1</UpdatableBy>").arg(a);
        // The agents are repeated elements of one payload and are read in document order, which
        // the list comparison also checks.
        xml += "</payload></p>";
        auto comp = component(c.file);
        util.populatePayloadInfo(comp.get(), CHIntent::fromXml(xml));
        bool ok = false;
        const HIntentList payloads = children(*comp, "payload");
        ASSERT_EQ(payloads.size(), 1) << c.file;
        EXPECT_EQ(payloads[0]->getStringList("updatable_by", &ok), c.expected) << c.file;
    }
}

TEST_F(Payloads, NoPayloadWritesNothing)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    auto comp = component("fw.rpm");
    // A null tree is valid input and must not stop the reader.
    util.populatePayloadInfo(comp.get(), HSharedPtr());
    util.populatePayloadInfo(comp.get(), CHIntent::fromXml("<p><x a='1'/></p>"));
    // An empty payload element is a text, not a record.
    util.populatePayloadInfo(comp.get(), CHIntent::fromXml("<p><payload/><x a='1'/></p>"));
    EXPECT_FALSE(flag(*comp, "isMk10"));
    EXPECT_TRUE(children(*comp, "payload").isEmpty());
    // Three calls but two messages: one of the inputs is passed over without this line, and none
    // of them creates a payload.
    EXPECT_EQ(utilLog().count("Payload not found for component fw.rpm."), 2);
}

TEST_F(Payloads, MetadataFileIsFoundByItsBaseName)
{
    // The base name must begin with metadata in lower case: x.metadata.zip has it in the wrong
    // place and Metadata.zip has a capital, so the third entry is taken. The paths are only names
    // here; no such files are created.
    bool found = true;
    const QFileInfo hit = CBaseLineObjectProcessorUtil::findMetadataFileInfo(
        {QFileInfo("/d/x.metadata.zip"), QFileInfo("/d/Metadata.zip"),
         QFileInfo("/d/metadata-1.2.zip")},
        found);
    EXPECT_TRUE(found);
    EXPECT_EQ(hit.fileName(), "metadata-1.2.zip");
    // The flag enters this call as true and must be set to false, so the function has to write it
    // on a miss as well.
    CBaseLineObjectProcessorUtil::findMetadataFileInfo({QFileInfo("/d/Metadata.zip")}, found);
    EXPECT_FALSE(found);
}

class SubVersions : public ReaderTest
{
protected:
    static HSharedPtr packageDesc(const QString &images)
    {
        return CHIntent::fromXml("<PackageDesc><Images>" + images + "</Images></PackageDesc>");
    }
    // Turns child records into comparable texts, one per row with the cells joined by a bar. The
    // rows are not sorted, so the expected lists also fix the order in which the reader adds them.
    static QStringList rowTexts(const CHIntent &comp, const QString &member,
                                const QStringList &columns)
    {
        QStringList out;
        for (const HSharedPtr &row : children(comp, member)) {
            QStringList cells;
            for (const QString &c : columns)
                cells << text(row, c);
            out << cells.join('|');
        }
        return out;
    }
};

TEST_F(SubVersions, ImagesGiveSubVersionsAndTheirHardwareDevices)
{
    struct Case {
        const char *what;
        QString images;
        QStringList subversions; // type|subversion
        QStringList devices;     // component_file_name|device|device_type
    };
    // Each image with a version record gives one sub-version, and each of its Hardware entries
    // gives one device typed by the image. In the last case the plain text 4.1 is no record, so
    // Main and its hardware X are both left out, while the version with just an attribute gives
    // Boot with an empty number and keeps device Y.
    const Case cases[] = {
        {"a single image gives its rows",
         "<Image><ImageType>Main</ImageType><Version><VersionID>4.1</VersionID></Version>"
         "<Hardware>HW-A</Hardware></Image>",
         {"Main|4.1"},
         {"lkv.bin|HW-A|Main"}},
        {"no hardware",
         "<Image><ImageType>Main</ImageType><Version><VersionID>4.1</VersionID></Version></Image>"
         "<Image><ImageType>Boot</ImageType><Version><VersionID>1</VersionID></Version></Image>",
         {"Main|4.1", "Boot|1"},
         {}},
        {"a bare version text gives no rows; a version without id an empty one",
         "<Image><ImageType>Main</ImageType><Version>4.1</Version><Hardware>X</Hardware></Image>"
         "<Image><ImageType>Boot</ImageType><Version a='1'/><Hardware>Y</Hardware></Image>",
         {"Boot|"},
         {"lkv.bin|Y|Boot"}},
    };
    CBaseLineObjectProcessorUtil util(readerParams());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto comp = component("lkv.bin");
        util.populateSubVersions(comp.get(), packageDesc(c.images));
        EXPECT_EQ(rowTexts(*comp, "component_subversion", {"type", "subversion"}), c.subversions);
        EXPECT_EQ(
            rowTexts(*comp, "supported_devices", {"component_file_name", "device", "device_type"}),
            c.devices);
    }
    // Incomplete images count as normal input and leave no error in the log.
    EXPECT_FALSE(utilLog().contains("[ERROR]"));
}

TEST_F(SubVersions, PackageDescriptionFileInAnUnpackedFolder)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    ASSERT_TRUE(fwrtest::writeFile(
        tmpPath("unpacked/PackageDesc.xml"),
        "<?xml version='1.0'?><PackageDesc><Images>"
        "<Image><ImageType>Main</ImageType><Version><VersionID>4.1</VersionID></Version>"
        "<Hardware>HW-A</Hardware><Hardware>HW-B</Hardware></Image>"
        "<Image><ImageType>Boot</ImageType><Version><VersionID>1.2</VersionID></Version>"
        "<Hardware>HW-C</Hardware><Hardware>HW-D</Hardware></Image>"
        "</Images></PackageDesc>"));
    auto comp = component("lkv.bin");
    // Its caller passes a folder ending in "/".
    util.populateSubVersionsFromPackageDesc(comp.get(), tmpPath("unpacked/"));
    EXPECT_EQ(rowTexts(*comp, "component_subversion", {"type", "subversion"}),
              QStringList({"Main|4.1", "Boot|1.2"}));
    // Two images with two Hardware entries each give four devices, and every device keeps the type
    // of the image it stood in.
    EXPECT_EQ(rowTexts(*comp, "supported_devices", {"device", "device_type"}),
              QStringList({"HW-A|Main", "HW-B|Main", "HW-C|Boot", "HW-D|Boot"}));

    // One component goes through three failing inputs in turn: a missing folder, a file cut off in
    // the middle, and a valid file whose Images element lies one level too deep. None may leave a
    // row, and each has its own message.
    auto other = component("lkv.bin");
    util.populateSubVersionsFromPackageDesc(other.get(), tmpPath("none"));
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("bad/PackageDesc.xml"), "<PackageDesc><Images>"));
    util.populateSubVersionsFromPackageDesc(other.get(), tmpPath("bad"));
    ASSERT_TRUE(
        fwrtest::writeFile(tmpPath("wrapped/PackageDesc.xml"),
                           "<Package><Desc><Images><Image a='1'/></Images></Desc></Package>"));
    util.populateSubVersionsFromPackageDesc(other.get(), tmpPath("wrapped"));
    EXPECT_TRUE(children(*other, "component_subversion").isEmpty());
    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QString("PackageDesc.xml not found in %1 dir.").arg(tmpPath("none"))));
    EXPECT_TRUE(log.contains(
        QString("Could not read PackageDesc.xml in HIntent for %1").arg(tmpPath("bad"))));
    EXPECT_TRUE(log.contains("Could not read Images tag in HIntent for lkv.bin"));
}

// Every reader on one component, saved and loaded back.
TEST_F(Payloads, RowsOfEveryReaderSurviveSaving)
{
    const QString fileName = "fw-2.30.rpm";
    // The package has to exist in the bundle folder, because its checksum is computed from the
    // file content.
    ASSERT_TRUE(fwrtest::writeFile(readerParams().bundleLocation + "/" + fileName, "body"));
    QString xml = payloadXml(managementProcessorClass());
    // Puts a file description in front of the payload. The size of 6442450944 bytes equals 6144
    // times 1024 times 1024 and does not fit into 32 bits, so a narrower type anywhere on the way
    // to the database and back would show.
    xml.replace("<payload>",
                "<files><file bytes='6442450944' size='6144.00'><name>fw-2.30.rpm</name>"
                "<file_list><file>/opt/zeph-firmware/fw/vexa5_230.bin</file></file_list>"
                "<url id='web'>http://d.example/fw.rpm</url></file></files><payload>");
    const HSharedPtr tree = CHIntent::fromXml(xml);
    ASSERT_TRUE(tree);
    auto comp = component(fileName);
    CBaseLineObjectProcessorUtil util(readerParams());
    // The readers all add to the same unsaved component; the one save afterwards has to store it
    // with its children and grandchildren.
    ASSERT_TRUE(util.populateComponentFiles(comp.get(), tree));
    util.populateFileInfo(comp.get(), tree);
    util.populatePayloadInfo(comp.get(), tree);
    bool ok = false;
    util.populateSubVersions(comp.get(), tree->childByPath({"file_details", "PackageDesc"}));
    ASSERT_GT(util.savetodb(comp.get()), 0);

    const HSharedPtr stored = CHIntent::findOne("CComponent", &ok, "component_file_name", fileName);
    ASSERT_TRUE(stored);
    // Taken from the path in the file list, without the leading slash and the file name.
    EXPECT_EQ(text(stored, "package_location"), "opt/zeph-firmware/fw");
    EXPECT_EQ(text(stored, "md5_cksum"), "841a2d689ad86bd1611447453c22c6fc"); // md5 of "body"
    EXPECT_TRUE(flag(stored, "isMk10"));
    EXPECT_TRUE(flag(stored, "isTypeC"));
    const HIntentList files = children(*stored, "compInfo");
    ASSERT_EQ(files.size(), 1);
    // The stored path joins the working folder, the package name without .rpm and the path inside
    // the package, so it points to where the unpacked file would be.
    EXPECT_EQ(text(files[0], "filepath"),
              readerParams().workingLocation + "/fw-2.30/opt/zeph-firmware/fw/vexa5_230.bin");
    const HIntentList infos = children(*stored, "comp_fileInfo");
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(number(infos[0], "file_size"), 6442450944LL);
    EXPECT_EQ(infos[0]->getStringList("url_list", &ok), QStringList{"http://d.example/fw.rpm"});
    const HIntentList payloads = children(*stored, "payload");
    ASSERT_EQ(payloads.size(), 1);
    // Loaded children come in no particular order: look rows up by content.
    QStringList deviceRows;
    // Each row becomes target, added flag as 0 or 1, and number of images, and both lists are
    // sorted before they are compared.
    for (const HSharedPtr &d : children(*payloads[0], "device_list"))
        deviceRows << QString("%1|%2|%3")
                          .arg(text(d, "target"))
                          .arg(flag(d, "is_added_guid"))
                          .arg(children(*d, "firmware_images").size());
    deviceRows.sort();
    QStringList expected{kFirstTarget + "|0|1", kSecondTarget + "|1|1",
                         "0000AAAA-0000-0000-0000-000000000002|0|2"};
    expected.sort();
    EXPECT_EQ(deviceRows, expected);
    EXPECT_EQ(children(*stored, "component_subversion").size(), 2);
    EXPECT_EQ(children(*stored, "supported_devices").size(), 4);
    // One image on the original device, one on its added row and two on the other device make four
    // stored rows. The added row therefore has an image row of its own and does not share one.
    EXPECT_EQ(rowCount("CFirmwareImages"), 4);
    EXPECT_EQ(rowCount("CPayloadDevice"), 3);
}

} // namespace
