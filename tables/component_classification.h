#ifndef FWR_TABLES_COMPONENT_CLASSIFICATION_H
#define FWR_TABLES_COMPONENT_CLASSIFICATION_H

#include <QString>

// Tests on one software-key text, beside the classification tests of
// CComponent (tables/component.h).

// The key ends with ":vmware:zip" (case-sensitive).
bool isVmwareZipKey(const QString &key);
// The key passes the device-firmware rule with its short list of texts.
bool isDeviceFirmwareKey(const QString &key);

#endif
