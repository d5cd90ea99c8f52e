#pragma once

// Who may read the station's own files: the embedded folder and its databases, station.ini
// (the password cipher's settings), server-clock.ini and the per-user settings file. When the
// station creates them they are its user's alone (folder 0700, files 0600); a site whose
// users share one machine's folder names their group in CLINORA_SHARED_GROUP, and the folder
// is then 2770 and the files 0660, that group's.

#include <QString>
#include <QStringList>

namespace db::files {

// The group named by CLINORA_SHARED_GROUP; empty when none is named (or it does not exist).
QString sharedGroup();

// Sets a folder the station made to 0700 (2770 and the shared group). False when it cannot.
bool restrictFolder(const QString &path);
// Makes a folder (and its parents) when it is not there; one made here is then restricted as
// restrictFolder does, one that was there is left as it is. False when it cannot be made.
bool makeFolder(const QString &path);
// Sets a file the station made to 0600 (0660 and the shared group). False when it cannot.
bool restrictFile(const QString &path);

// What in `paths` (folders and files that exist) other accounts may read or write: one line
// each, "<path> (mode 0644)". The shared group counts as the owner's.
QStringList exposed(const QStringList &paths);

// The embedded folder, its store, the store's logs and the folder's settings files.
QStringList embeddedFiles(const QString &folder);

} // namespace db::files
