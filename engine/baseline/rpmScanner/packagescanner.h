#ifndef FWR_ENGINE_BASELINE_RPMSCANNER_PACKAGESCANNER_H
#define FWR_ENGINE_BASELINE_RPMSCANNER_PACKAGESCANNER_H

#include <QString>
#include <QStringList>

// Header values of one package, as the header query of a scanner gives them.
struct SRpmPackageInfo {
    QString name;
    QString sourceRpm;
    QString fullName;   // name-version-arch, when all three are known
    QString summary;
    QString description;
    QString version;
    QString license;
    QString arch;
    QString os;
    QStringList files;
    QString size;       // "<bytes> bytes"
    QString buildTime;  // in the tool's date form
    QString vendor;
    QString release;
};

// The queries shared by CRpmScanner and CDebScanner: one package, either a
// package file or an installed package (queried by name), asked through a
// fresh tool runner per query. A package file reaches the tool on standard
// input ("-"), so that no character of its name is ever read as an option,
// a glob or shell syntax; an installed package's name follows "--".
class CPackageScanner
{
public:
    enum eTool { eRpmTool, eDebTool };

    CPackageScanner(eTool tool, bool isPackageFile, const QString &package);

    bool getIsPackageFile() const { return isPackageFile; }
    QString getPackage() const { return package; }
    QStringList getTagList() const { return tagList; }

    // An empty list changes nothing.
    void setTagList(const QStringList &tags);
    // Replaces the package and asks the tool for the tags it knows, which
    // become the tag list. An empty package empties both and runs nothing.
    // Throws RException.
    QStringList queryTags(const QString &package);
    // Throw RException (a missing tool); empty for an empty package.
    QStringList getScripts();
    QStringList getRequires();
    QStringList getFileList();
    // First line of the change log; empty on any failure.
    QString getChangeLog();
    // Header values for the tags of the tag list; an empty record on any
    // failure or without tags.
    SRpmPackageInfo getPackageInfo();

    // The query format of the header query for a tag list (tags compared
    // without regard to case; tags not in the list are left out).
    static QString headerQueryFormat(const QStringList &tags);
    // Reads the header query's output lines into a record.
    static SRpmPackageInfo parsePackageInfo(const QStringList &lines);

private:
    // Runs the tool with the options followed by the subject.
    QStringList run(const QStringList &options) const;

    eTool tool;
    bool isPackageFile;
    QString package;
    QStringList tagList;
};

// Compares two version texts segment by segment (runs of digits compared as
// numbers, runs of letters byte by byte, anything else a separator): -1, 0
// or 1. An empty text compares equal to anything.
int compareVersionStrings(const QString &a, const QString &b);

#endif
