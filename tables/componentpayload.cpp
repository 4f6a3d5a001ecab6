/*
 * Declares the three record types that form a tree under a component: a payload lists devices in
 * device_list, and a device lists images in firmware_images. Each level starts with empty lists
 * and is indexed by attachable_id, so children can be looked up from their parent.
 * CComponent::isDirectFlashCapable() walks this tree from the payload down to one image.
 */
#include "tables/componentpayload.h"

CComponentPayload::CComponentPayload() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentPayload"));
    setString(QStringLiteral("deviceclass"), "");
    setStringList(QStringLiteral("updatable_by"), QStringList());
    setString(QStringLiteral("payload_type"), "");
    // isDirectFlashCapable() uses the first entry here that is not null.
    setHIntentList(QStringLiteral("device_list"), HIntentList(), true);
    setString(QStringLiteral("package_format"), "");
    setString(QStringLiteral("minimum_active_version"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

CPayloadDevice::CPayloadDevice() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CPayloadDevice"));
    setString(QStringLiteral("device_name"), "");
    setString(QStringLiteral("version"), "");
    setString(QStringLiteral("target"), "");
    setHIntentList(QStringLiteral("firmware_images"), HIntentList(), true);
    // Starts false, so a new device counts as having no added GUID until this is set.
    setBool(QStringLiteral("is_added_guid"), false);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

CFirmwareImages::CFirmwareImages() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CFirmwareImages"));
    setString(QStringLiteral("file_name"), "");
    setInt(QStringLiteral("order"), 0);
    setBool(QStringLiteral("uefi_flashable"), false);
    // The flag that isDirectFlashCapable() returns. As it starts false, an image that does not
    // state it makes the component not capable.
    setBool(QStringLiteral("directflash_ok"), false);
    setString(QStringLiteral("type"), "");
    setBool(QStringLiteral("reset_required"), false);
    setInt(QStringLiteral("delay_after_installsec"), 0);
    setInt(QStringLiteral("install_duration_sec"), 0);
    setString(QStringLiteral("current_version_restriction"), "");
    setBool(QStringLiteral("pldm_image"), false);
    setBool(QStringLiteral("sys_poweron"), false);
    setBool(QStringLiteral("sys_poweroff"), false);
    setBool(QStringLiteral("aux_powercycle_required"), false);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentPayload> s_registerCComponentPayload(
    QStringLiteral("CComponentPayload"));
static CRegisterHelper<CPayloadDevice> s_registerCPayloadDevice(QStringLiteral("CPayloadDevice"));
static CRegisterHelper<CFirmwareImages> s_registerCFirmwareImages(
    QStringLiteral("CFirmwareImages"));
