/*
 * Checks how software keys get onto a component and what follows from them. Keys come either from
 * sw_keys XML through populateSwKeys or from a package file name through populateRpmSwKey and
 * populateDebSwKey, and both routes leave component_sw_key entries that the helpers flatten into
 * strings. The KeyProperties tests start from such entries, so keys must be on the record before
 * the rule lookup and the operating-system decision run. Tables that check messages case by case
 * look only at the log text added since the case began.
 */
#include "readers_testenv.h"

#include <QRegularExpression>

#include "engine/baseline/masterdependencies/masterdependencies.h"

// Software keys from component XML and from package file names, the
// supported ROM families, and what the keys decide: master-dependency
// properties and enforce_supported_os.

namespace {

using readertest::ReaderTest;

// Turns key and device rows into lists of strings, so that a single comparison covers their
// number, order and content. KeyProperties derives from it to use the same helpers.
class SwKeys : public ReaderTest
{
protected:
    // "name|path|guid" of each key of the component.
    static QStringList keys(const CHIntent &record)
    {
        QStringList result;
        // All three parts are joined even when empty, so a key without a guid ends in a bar, as in
        // "tool|software:rpm|".
        for (const HSharedPtr &key : children(record, "component_sw_key"))
            result << QStringList{text(key, "sw_key_name"), text(key, "sw_key_expected_path"),
                                  text(key, "sw_key_guid")}
                          .join(QLatin1Char('|'));
        return result;
    }
    // "vendor|device_type" of each supported device.
    static QStringList devices(const CHIntent &record)
    {
        QStringList result;
        for (const HSharedPtr &device : children(record, "supported_devices"))
            result << text(device, "vendor") + QLatin1Char('|') + text(device, "device_type");
        return result;
    }
    // The attributes go in as raw XML text; an empty string gives a key with no name and no guid.
    static QString keyXml(const QString &attributes, const QString &path)
    {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the attributes
        // would not be replaced by the path.
        return QStringLiteral("<sw_key %1><sw_key_expectedpath>%2</sw_key_expectedpath></sw_key>")
            .arg(attributes, path);
    }
    static QString document(const QString &groups)
    {
        return QStringLiteral("<pkg><sw_keys>%1</sw_keys></pkg>").arg(groups);
    }
    // Needs the component_product_info record to be in place, so it must run before a test removes
    // that member.
    static void setRomList(CHIntent &record, const QStringList &roms)
    {
        bool ok = false;
        record.getHSharedPtr(QStringLiteral("component_product_info"), &ok)
            ->setStringList(QStringLiteral("romlist"), roms);
    }
    static bool isMk10(const CHIntent &record)
    {
        bool ok = false;
        return record.getBool(QStringLiteral("isMk10"), &ok);
    }
};

TEST_F(SwKeys, GroupsAndKeysInDocumentOrderWithADeviceForEveryFirmwareKey)
{
    auto record = component(QStringLiteral("cp20.exe"));
    m_util->populateSwKeys(
        record.get(),
        tree(document(QStringLiteral("<sw_keys_and>%1%2</sw_keys_and><sw_keys_and>%3</sw_keys_and>")
                          .arg(keyXml(QStringLiteral("name=\"system\""), QStringLiteral("firmware:system")),
                               keyXml(QStringLiteral("name=\"tool\""), QStringLiteral("software:rpm")),
                               keyXml(QString(), QStringLiteral("Firmware:nic"))))));
    // The two groups end up in one flat list with no trace of the grouping. The third key has no
    // name attribute and is still kept, with an empty name.
    EXPECT_EQ(keys(*record), QStringList({"system|firmware:system|", "tool|software:rpm|",
                                          "|Firmware:nic|"}));
    // A device takes the key's name as vendor and its path as device_type. The software key gives
    // none, while "Firmware:nic" does, so the prefix counts in either case and an empty name is no
    // obstacle.
    EXPECT_EQ(devices(*record), QStringList({"system|firmware:system", "|Firmware:nic"}));
    for (const HSharedPtr &key : children(*record, "component_sw_key"))
        EXPECT_EQ(key->className(), QStringLiteral("CSWKey"));

    // A single group with a single key reads the same way.
    auto single = component(QStringLiteral("cp21.exe"));
    m_util->populateSwKeys(single.get(),
                           tree(document(QStringLiteral("<sw_keys_and>%1</sw_keys_and>")
                                             .arg(keyXml(QStringLiteral("name=\"a\""),
                                                         QStringLiteral("software:deb"))))));
    EXPECT_EQ(keys(*single), QStringList({"a|software:deb|"}));
    EXPECT_TRUE(devices(*single).isEmpty());
}

TEST_F(SwKeys, TwoSwKeysElementsGiveNoKeyAndAWarning)
{
    auto record = component(QStringLiteral("cp22.exe"));
    const QString group = QStringLiteral("<sw_keys><sw_keys_and>%1</sw_keys_and></sw_keys>")
                              .arg(keyXml(QStringLiteral("name=\"a\""), QStringLiteral("firmware:a")));
    // "%1%1" puts the same sw_keys element in twice. Either one alone would have given a key and,
    // with its firmware path, a device.
    m_util->populateSwKeys(record.get(), tree(QStringLiteral("<pkg>%1%1</pkg>").arg(group)));
    // A null tree and a tree without sw_keys must both be accepted and leave the record as it was.
    m_util->populateSwKeys(record.get(), HSharedPtr());
    m_util->populateSwKeys(record.get(), tree(QStringLiteral("<pkg><x a=\"1\"/></pkg>")));
    EXPECT_TRUE(keys(*record).isEmpty());
    EXPECT_TRUE(devices(*record).isEmpty());
    EXPECT_TRUE(hasEntry(baselineLog(), "WARN",
                         QStringLiteral("cp22.exe has more than one sw_keys element")))
        << baselineLog().toStdString();
}

TEST_F(SwKeys, ExpectedPathCleanUpAndFirmwarePackageRewriting)
{
    struct Case {
        const char *fileName;
        const char *path;   // as written in the XML
        const char *stored;
        bool rewritten;
        bool warned;
    };
    // In a package ending in .fwpkg, in either case, the listed nvdimm, iexyz and sps paths get
    // "sd" as their second part. "firmware:nvdimm:third" becomes "firmware:sd:nvdimm", so the part
    // after nvdimm is lost, while the capitals of "FIRMWARE:NVDIMM" stay. "firmware:system" and
    // the .rpm case are left alone. The first row wraps the text in a second pair of tags inside
    // CDATA, which must be stripped. A bare "firmware" is still stored but warned about, in lower
    // case only.
    const Case cases[] = {
        {"c.exe",
         "<![CDATA[<sw_key_expectedpath>firmware:system</sw_key_expectedpath>]]>",
         "firmware:system", false, false},
        {"c.fwpkg", "FIRMWARE:NVDIMM", "FIRMWARE:sd:NVDIMM", true, false},
        {"c.FWPKG", "firmware:nvdimm:third", "firmware:sd:nvdimm", true, false},
        {"c.fwpkg", "firmware:iexyz", "firmware:sd:iexyz", true, false},
        {"c.fwpkg", "firmware:sps", "firmware:sd:sps", true, false},
        {"c.fwpkg", "firmware:system", "firmware:system", false, false},
        {"c.rpm", "firmware:nvdimm", "firmware:nvdimm", false, false},
        {"c.exe", "firmware", "firmware", false, true},
        {"c.exe", "Firmware", "Firmware", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " " + c.path);
        // Remembers how much log there was, so that messages from earlier cases cannot satisfy or
        // spoil the checks of this one.
        const QString before = baselineLog();
        auto record = component(QLatin1String(c.fileName));
        m_util->populateSwKeys(record.get(),
                               tree(document(QStringLiteral("<sw_keys_and>%1</sw_keys_and>")
                                                 .arg(keyXml(QStringLiteral("name=\"k\""),
                                                             QLatin1String(c.path))))));
        EXPECT_EQ(keys(*record), QStringList(QStringLiteral("k|%1|").arg(QLatin1String(c.stored))));
        // The device must carry the path as rewritten, not as read from the XML, so the clean-up
        // has to come before the device is made.
        EXPECT_EQ(devices(*record), QStringList(QStringLiteral("k|%1").arg(QLatin1String(c.stored))));
        const QString added = baselineLog().mid(before.size());
        EXPECT_EQ(hasEntry(added, "INFO",
                           QStringLiteral("Expected path for component [%1] changed to [%2]")
                               .arg(QLatin1String(c.fileName), QLatin1String(c.stored))),
                  c.rewritten);
        EXPECT_EQ(hasEntry(added, "WARN",
                           QStringLiteral("Component expected path <firmware> isn't valid for %1")
                               .arg(QLatin1String(c.fileName))),
                  c.warned);
        // The message names the file without its extension, so every case here logs plain "c".
        EXPECT_TRUE(hasEntry(added, "DEBUG",
                             QStringLiteral("SW_key is updated for c. addModifyMember return "
                                            "status is 1")));
    }
}

TEST_F(SwKeys, GuidAndTheRomFamilyCheck)
{
    struct Case {
        const char *what;
        const char *guid;   // null: no attribute
        QStringList roms;
        bool noRomRecord;
        bool mk10;
        const char *storedGuid;
    };
    // The ROM check matters only with a guid that is not empty: "zzz" leaves isMk10 false in the
    // first and last rows. With a guid, one unsupported code is enough, as {"a01", "zzz"} shows,
    // and codes are compared with case, so "A01" counts as unsupported. An empty list or a missing
    // product record leaves the flag false.
    const Case cases[] = {
        {"empty guid", "", {"zzz"}, false, false, ""},
        {"guid, empty ROM list", "G-1", {}, false, false, "G-1"},
        {"guid, no product record", "G-1", {}, true, false, "G-1"},
        {"guid, supported ROMs", "G-1", {"a01", "u24", "100", "xab"}, false, false, "G-1"},
        {"guid, one unsupported ROM", "G-1", {"a01", "zzz"}, false, true, "G-1"},
        {"guid, supported code in capitals", "G-1", {"A01"}, false, true, "G-1"},
        {"no guid attribute, unsupported ROM", nullptr, {"zzz"}, false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = baselineLog();
        auto record = component(QStringLiteral("cp23.exe"));
        // The list is set first even for the case without a product record, because setRomList
        // writes into the very record that is removed next.
        setRomList(*record, c.roms);
        if (c.noRomRecord)
            record->removeMember(QStringLiteral("component_product_info"));
        // A null guid leaves the attribute out altogether, which is a different input from guid=""
        // although both end up stored as an empty text.
        const QString attributes =
            c.guid ? QStringLiteral("name=\"k\" guid=\"%1\"").arg(QLatin1String(c.guid))
                   : QStringLiteral("name=\"k\"");
        m_util->populateSwKeys(record.get(),
                               tree(document(QStringLiteral("<sw_keys_and>%1</sw_keys_and>")
                                                 .arg(keyXml(attributes, QStringLiteral("firmware:x"))))));
        EXPECT_EQ(isMk10(*record), c.mk10);
        EXPECT_EQ(keys(*record), QStringList(QStringLiteral("k|firmware:x|%1").arg(QLatin1String(c.storedGuid))));
        const bool emptyGuidLogged = hasEntry(baselineLog().mid(before.size()), "INFO",
                                              QStringLiteral("GUID Attribute of cp23 is empty."));
        // True only for an attribute that is present but empty. A missing attribute must not log
        // the message, and that is the one visible difference between the two.
        EXPECT_EQ(emptyGuidLogged, c.guid && !*c.guid);
    }
}

TEST_F(SwKeys, SupportedRomFamiliesHaveTheirFixedForm)
{
    const QSet<QString> families = CGlobal::getSupportedRomFamilies();
    EXPECT_EQ(families.size(), 127);
    int letterDigits = 0, digits = 0, letters = 0;
    for (const QString &code : families) {
        ASSERT_EQ(code.size(), 3) << code.toStdString();
        // Lower case matters because the ROM check compares with case: the table above accepts
        // "a01" but not "A01".
        EXPECT_EQ(code, code.toLower());
        // hasMatch() adds 0 or 1, so each counter ends as the number of codes of that shape.
        letterDigits += QRegularExpression(QStringLiteral("^[a-z][0-9]{2}$")).match(code).hasMatch();
        digits += QRegularExpression(QStringLiteral("^[0-9]{3}$")).match(code).hasMatch();
        letters += QRegularExpression(QStringLiteral("^[a-z]{3}$")).match(code).hasMatch();
    }
    // No code can fit two of the shapes, and 124 + 1 + 2 = 127, so together the counts leave no
    // code of another form. Adding a family means changing the total and one of these.
    EXPECT_EQ(letterDigits, 124);
    EXPECT_EQ(digits, 1);
    EXPECT_EQ(letters, 2);
}

// ---- keys of packages without metadata ------------------------------------

TEST_F(SwKeys, PackageKeysFromFileNames)
{
    struct Case {
        bool deb;
        const char *fileName;
        const char *key;   // "name|path|"
    };
    // The version is cut from the RPM names: "tool-2.1.0-3.el8.x86_64.rpm" gives "tool", but a dot
    // in the name cuts too, so "my.pkg-1.0-1" gives "my". The endings x86_64, noarch and i686 add
    // nothing, while aarch64, ppc64le and even "X86_64" in capitals are appended after an
    // underscore. "firmware" in the file name, in either case, selects the firmware path. For
    // Debian names the amd64 packages end in "_deb" and the i386 one does not. An empty file name
    // still gives a key, named "_".
    const Case cases[] = {
        {false, "tool-2.1.0-3.el8.x86_64.rpm", "tool|software:rpm|"},
        {false, "tool-firmware-1.0-1.noarch.rpm", "tool-firmware|firmware:rpm|"},
        {false, "lib-1.0-1.el8.aarch64.rpm", "lib_aarch64|software:rpm|"},
        {false, "lib-1.0-1.ppc64le.rpm", "lib_ppc64le|software:rpm|"},
        {false, "my.pkg-1.0-1.x86_64.rpm", "my|software:rpm|"},
        {false, "single.x86_64.rpm", "single|software:rpm|"},
        {false, "FILE.RPM", "FILE_RPM|software:rpm|"},
        {false, "tool-1.0-1.X86_64.rpm", "tool_X86_64|software:rpm|"},
        {false, "nic-FIRMWARE-1.0-1.i686.rpm", "nic-FIRMWARE|firmware:rpm|"},
        {false, "", "_|software:rpm|"},
        {true, "pkg_1.0-1_amd64.deb", "pkg_1_deb|software:deb|"},
        {true, "pkg_1.0-1_i386.deb", "pkg_1|software:deb|"},
        {true, "fw-firmware_2.0_amd64.deb", "fw_deb|firmware:deb|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        auto record = component(QLatin1String(c.fileName));
        if (c.deb)
            m_util->populateDebSwKey(record.get(), QLatin1String(c.fileName));
        else
            m_util->populateRpmSwKey(record.get(), QLatin1String(c.fileName));
        EXPECT_EQ(keys(*record), QStringList(QLatin1String(c.key)));
        // Unlike populateSwKeys, these two calls add no device, not even for a "firmware:rpm" or
        // "firmware:deb" key.
        EXPECT_TRUE(devices(*record).isEmpty());
    }
    // Only the last extension is dropped in the message: the dot inside "1.0-1" stays, although
    // the key name itself was cut there.
    EXPECT_TRUE(hasEntry(baselineLog(), "DEBUG",
                         QStringLiteral("SW_key is updated for pkg_1.0-1_amd64. addModifyMember "
                                        "return status is 1")));
}

// ---- master-dependency properties and enforce_supported_os ------------------

class KeyProperties : public SwKeys
{
protected:
    void SetUp() override
    {
        SwKeys::SetUp();
        // The rules sit in one shared instance. Deleting it first drops whatever was parsed
        // before, and the next getInstance() call starts afresh with the test's own rule file.
        delete CMasterDependencies::getInstance();
        CMasterDependencies::getInstance()->parseFile(
            QStringLiteral(FWR_TEST_DATA_DIR "/baselineobjectprocessorutil/masterdependency.xml"));
    }
    void TearDown() override
    {
        // Removes the test rules again, so that later tests in the same process do not look them
        // up.
        delete CMasterDependencies::getInstance();
        SwKeys::TearDown();
    }

    // Puts a key on the record directly, without populateSwKeys. No path is rewritten, no device
    // is added and no guid is set, so a test sees only the effect of the name and path it gives.
    static void addKey(CHIntent &record, const char *name, const char *path)
    {
        HSharedPtr key(CHIntent::createObject(QStringLiteral("CSWKey"), false));
        key->setString(QStringLiteral("sw_key_name"), name);
        key->setString(QStringLiteral("sw_key_expected_path"), path);
        record.appendToHIntentList(QStringLiteral("component_sw_key"), key, true);
    }
    // The eight rule members of a component, joined by "|".
    static QString properties(const CHIntent &record)
    {
        QStringList values;
        // The order here fixes how the expected strings are read. An empty member leaves two bars
        // side by side: "||yes|yes||||" has only allow_downgrade and allow_rewrite set.
        for (const char *member : {"required_blade_class", "is_stated_update", "allow_downgrade",
                                   "allow_rewrite", "allow_override_of_bad_health",
                                   "power_cycle_required", "minimum_time", "mode"})
            values << text(record, member);
        return values.join(QLatin1Char('|'));
    }
};

TEST_F(KeyProperties, FirstRuleFoundByFileThenKeyNameThenWildcardPerKey)
{
    struct Case {
        const char *what;
        const char *fileName;
        std::vector<std::pair<const char *, const char *>> keys;
        const char *properties;
    };
    // For each key in turn the file rule is tried, then the key name, then the wildcard, and the
    // first hit ends the search. That is why key A's wildcard wins for "c2.exe" before key B's
    // file rule is reached. A rule that is found replaces all the members, so its empty texts
    // clear the two "yes" defaults, as in "M_Tier||||||0|ONLINE". A negative minimum_time such as
    // -5 is copied unchanged.
    const Case cases[] = {
        {"file rule beats the wildcard", "c1.fwpkg", {{"system", "firmware:system"}},
         "R_Tier|yes|no|no|yes|yes|30|BOTH"},
        {"wildcard rule", "other.fwpkg", {{"system", "firmware:system"}},
         "M_Tier||||||0|ONLINE"},
        {"key-name rule, empty texts copied", "x.exe", {{"keyb", "firmware:nic"}},
         "NotApplicable|||||no|-5|BOTH"},
        {"an earlier key's wildcard beats a later key's file rule", "c2.exe",
         {{"A", "firmware:a"}, {"B", "firmware:b"}}, "AnyBlade||||||0|BOTH"},
        {"no rule: defaults stay", "x.exe", {{"k", "software:none"}}, "||yes|yes||||"},
        {"no keys: defaults stay", "c1.fwpkg", {}, "||yes|yes||||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto record = component(QLatin1String(c.fileName));
        for (const auto &key : c.keys)
            addKey(*record, key.first, key.second);
        m_util->populateSwKeyProperties(record.get());
        EXPECT_EQ(properties(*record), QLatin1String(c.properties));
    }
}

TEST_F(KeyProperties, BladeClassTexts)
{
    // Codes 0 to 3 have a text, the same ones that open the property strings above. A code outside
    // that range, on either side, gives an empty text.
    const std::pair<int, const char *> cases[] = {
        {0, "NotApplicable"}, {1, "M_Tier"}, {2, "R_Tier"}, {3, "AnyBlade"}, {7, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CBaseLineObjectProcessorUtil::getBladeClassString(c.first),
                  QLatin1String(c.second))
            << c.first;
}

TEST_F(KeyProperties, EnforceSupportedOsByFirmwareKeys)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> keys;
        const char *value;
    };
    // One firmware key that is not the vendor's own is enough for "No", even after a key that is.
    // To count as the vendor's own, name and path must agree: "QLogic" with "Firmware:QLOGIC:hba"
    // passes despite the capitals and the extra part, but "qlogic" with "firmware:emulex" does
    // not. Software keys do not matter, and a component without keys gets "Yes".
    const Case cases[] = {
        {"no keys", {}, "Yes"},
        {"vendor's own firmware key only", {{"emulex", "firmware:emulex"}}, "Yes"},
        {"vendor key in other capitals", {{"QLogic", "Firmware:QLOGIC:hba"}}, "Yes"},
        {"software key", {{"tool", "software:rpm"}}, "Yes"},
        {"vendor key and a system firmware key",
         {{"emulex", "firmware:emulex"}, {"system", "firmware:system"}}, "No"},
        {"vendor name with another vendor's path", {{"qlogic", "firmware:emulex"}}, "No"},
        {"firmware key", {{"brocade-tool", "firmware:brocade"}}, "No"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = baselineLog();
        auto record = component(QStringLiteral("cp30.exe"));
        for (const auto &key : c.keys)
            addKey(*record, key.first, key.second);
        m_util->setEnforceSupportedOs(record.get());
        EXPECT_EQ(text(*record, "enforce_supported_os"), QLatin1String(c.value));
        // The message is tied to the result: it must appear for each "No" and stay away for each
        // "Yes", so a component exempted by its vendor key is not logged as firmware.
        EXPECT_EQ(hasEntry(baselineLog().mid(before.size()), "INFO",
                           QStringLiteral("Component cp30.exe is a firmware component.")),
                  QLatin1String(c.value) == QLatin1String("No"));
    }
}

TEST_F(KeyProperties, KeysDevicesAndPropertiesSurviveASaveAndLoad)
{
    auto record = component(QStringLiteral("c1.fwpkg"));
    // Comes first because the two calls after it work from the keys it puts on the record. Here
    // the keys come from XML rather than addKey, so the devices and the path rewriting take part
    // as well.
    m_util->populateSwKeys(
        record.get(),
        tree(document(QStringLiteral("<sw_keys_and>%1%2</sw_keys_and>")
                          .arg(keyXml(QStringLiteral("name=\"system\" guid=\"G-9\""),
                                      QStringLiteral("firmware:system")),
                               keyXml(QStringLiteral("name=\"nv\""), QStringLiteral("firmware:nvdimm"))))));
    m_util->setEnforceSupportedOs(record.get());
    m_util->populateSwKeyProperties(record.get());
    // Without a stored row there is nothing to load, so a failed save ends the test here.
    ASSERT_GT(m_util->savetodb(record.get()), 0);

    const HSharedPtr row = stored(QStringLiteral("c1.fwpkg"));
    ASSERT_TRUE(row);
    // The "system" key comes first and hits the file rule for c1.fwpkg, which gives the same
    // string as the first row of the rule table.
    EXPECT_EQ(properties(*row), QStringLiteral("R_Tier|yes|no|no|yes|yes|30|BOTH"));
    EXPECT_EQ(text(row, "enforce_supported_os"), QStringLiteral("No"));
    QStringList storedKeys = keys(*row);
    QStringList storedDevices = devices(*row);
    // Stored rows come back in no set order, so both lists are sorted before they are compared;
    // "nv" then comes before "system" although it was added second.
    storedKeys.sort();
    storedDevices.sort();
    // The path reads "firmware:sd:nvdimm" because the file is a .fwpkg: the rewritten form is what
    // gets saved. Only the first key had a guid, and it must come back on that key alone.
    EXPECT_EQ(storedKeys, QStringList({"nv|firmware:sd:nvdimm|", "system|firmware:system|G-9"}));
    EXPECT_EQ(storedDevices, QStringList({"nv|firmware:sd:nvdimm", "system|firmware:system"}));
}

} // namespace
