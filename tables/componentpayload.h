#ifndef FWR_TABLES_COMPONENTPAYLOAD_H
#define FWR_TABLES_COMPONENTPAYLOAD_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The payload description of one firmware component (child of
// CComponent.payload), with one CPayloadDevice per target device.
class CComponentPayload : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentPayload)
};

// One target device of a payload (child of CComponentPayload.device_list),
// with one CFirmwareImages per image to flash.
class CPayloadDevice : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CPayloadDevice)
};

// One firmware image of a payload device and the conditions of flashing it
// (child of CPayloadDevice.firmware_images).
class CFirmwareImages : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CFirmwareImages)
};

#endif
