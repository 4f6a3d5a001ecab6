#ifndef FWR_ENGINE_COMMON_WGET_WGET_H
#define FWR_ENGINE_COMMON_WGET_WGET_H

#include <QString>
#include <QStringList>

// Downloads through the external wget program, run by the shell command
// runner. Only http, https and ftp URLs are fetched, and only the file the
// URL names: it is written as <directory>/<last section of the URL path>.
// User and password in a URL never reach a command line: they go to wget
// through a startup file of mode 0600 in a fresh private folder, which is
// removed afterwards. Entries go to the main log; commands are logged
// masked.

// One download. The accept pattern (wget's -A form: comma-separated suffixes
// or wildcard patterns; empty: any) must match the file name. True when wget
// finished within timeoutMs and exited with 0.
bool wgetRunDownload(const QString &url, const QString &directory, const QString &acceptPattern,
                     int timeoutMs);
// Up to three attempts of wgetRunDownload, waiting 0, 10 and 20 seconds
// before them.
bool wgetDownloadFile(const QString &url, const QString &directory, const QString &acceptPattern,
                      int timeoutMs);
// Every name (a plain file name) below baseUrl into directory, in order;
// false at the first that fails, later ones are not tried.
bool wgetDownloadFiles(const QString &baseUrl, const QString &directory,
                       const QStringList &fileNames);
// Whether the URL answers (wget --spider exits with 0 within 300 s).
bool wgetUrlExists(const QString &url);

// The wait before each download attempt; CGlobal::waitMsecs unless replaced
// (tests record the waits instead). nullptr restores the default.
using WgetWaitFunction = void (*)(int msecs);
void wgetSetWaitFunction(WgetWaitFunction wait);

#endif
