/*
 * Sets the mode and group of the station's folders and files, and lists those that other accounts
 * can reach. Both paths go through groupId, which resolves the group named in CLINORA_SHARED_GROUP
 * afresh on every call. A change to the variable therefore takes effect on the next call.
 */
#include "db/FileAccess.h"

#include <QDir>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::files {

namespace {

gid_t groupId(const QString &name, bool *found)
{
    *found = false;
    if (name.isEmpty())
        return 0;
    // The name is converted with the local 8-bit encoding; an unknown group leaves found false and
    // returns 0.
    const struct group *g = getgrnam(name.toLocal8Bit().constData());
    if (!g)
        return 0;
    *found = true;
    return g->gr_gid;
}

bool apply(const QString &path, mode_t alone, mode_t shared)
{
    const QByteArray native = QFile::encodeName(path);
    bool found = false;
    const gid_t gid = groupId(sharedGroup(), &found);
    // uid_t(-1) keeps the owner; when the group cannot be changed, the owner-only mode is applied
    // instead of the shared one.
    if (found && ::chown(native.constData(), uid_t(-1), gid) != 0)
        found = false;
    return ::chmod(native.constData(), found ? shared : alone) == 0;
}

} // namespace

QString sharedGroup()
{
    const QString name = qEnvironmentVariable("CLINORA_SHARED_GROUP").trimmed();
    bool found = false;
    groupId(name, &found);
    return found ? name : QString();
}

bool restrictFolder(const QString &path) { return apply(path, 0700, 02770); }

bool restrictFile(const QString &path) { return apply(path, 0600, 0660); }

bool makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    // Its result is not checked: a folder that was made counts as success even if its mode stays
    // unchanged.
    restrictFolder(path);
    return true;
}

QStringList exposed(const QStringList &paths)
{
    bool shared = false;
    const gid_t group = groupId(sharedGroup(), &shared);
    QStringList out;
    for (const QString &path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // The other accounts' bits always count. A file of mode 0664 in the shared group gives
        // 0004 and is listed as "(mode 0664)"; one of 0660 gives 0 and is not listed.
        mode_t open = st.st_mode & 0007;
        // The group's bits count unless the group is the site's shared one.
        if (!(shared && st.st_gid == group))
            open |= st.st_mode & 0070;
        if (open)
            out << QStringLiteral("%1 (mode %2)").arg(QDir::toNativeSeparators(path),
                                                      QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    }
    return out;
}

QStringList embeddedFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths{dir.absolutePath()};
    for (const char *name : {"clinora.db", "clinora.db-wal", "clinora.db-shm", "station.ini", "server-clock.ini"})
        paths << dir.filePath(QString::fromLatin1(name));
    return paths;
}

} // namespace db::files
