#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECT_BASELINEPARAMS_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECT_BASELINEPARAMS_H

#include <QMetaType>
#include <QString>
#include <QStringList>

// The parameters of one baseline at one location. The baseline object fills
// them once from the command-line identifiers and the baseline's and the
// location's rows; every part of the pipeline gets a copy of its own, and no
// copy is ever written back.
struct SBaseLineParams
{
    QString baselineId;             // the baseline (bundle) id
    QString bundleLocation;         // folder of the baseline's component files
    QString locationId;             // the baseline location's id
    QString baselineName;           // display name of the baseline
    QString locationType;           // "remote_only", "HTTP", ...
    QStringList componentList;      // component file names, after the OS filter
    QString workingLocation;        // extraction, dump and output files
    QStringList associatedFiles;    // further files of the baseline
    QString importConfigLocation;   // where component configurations are imported from
    QStringList filterOs;           // "windows", "quenix", "linux", "VMware"
    bool updateBundleFile = false;  // store the list and rewrite the bundle file
    bool signatureCheckFlag = false;
};

// A command for the baseline object's command slot: a code and a text.
struct Command
{
    int code = 0;
    QString text;
};

Q_DECLARE_METATYPE(SBaseLineParams)
Q_DECLARE_METATYPE(Command)

#endif
