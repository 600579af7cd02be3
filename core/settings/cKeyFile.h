#pragma once
// cKeyFile: the store behind every ".kvr" settings file.
//
// A settings file is UTF-8 text made of entries written exactly as
//     "[" key "]" CR LF value ";" CR LF
// Integers are stored in decimal, strings as they are, byte lists as groups of
// two lower-case hex digits ("%2x "), 16 groups to a line.
//
// The object holds nothing but the path: every read opens the file, reads all
// of it and closes it again; every write reads all of it, splices the entry in
// and writes the whole file back, so two objects on one file always see each
// other's writes. A rewrite goes through a temporary file in the same folder
// that is renamed over the old file (QSaveFile), so a crash in the middle of a
// write never leaves a half-written settings file behind.
//
// Reads return 0 when the key was found and 1 otherwise (the default is then
// stored); when the file cannot be opened they return 1 and leave the output
// untouched. Writes never create a file: `open` does. No locking: one thread
// uses a file at a time.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class cKeyFile
{
public:
    cKeyFile() = default;

    // Stores the path and makes sure the file exists (creating it empty, and
    // its folder with all parents, when needed). 0 when usable, 1 when the
    // file neither exists nor can be created.
    int open(const QString &path);

    const QString &path() const { return m_path; }

    int readInt(const QString &key, int &value, int defaultValue);
    // Same parse as readInt (signed 32-bit): values above 2147483647 read back
    // as 2147483647.
    int readUInt(const QString &key, quint32 &value, quint32 defaultValue);
    int readInt64(const QString &key, qint64 &value, qint64 defaultValue);
    // Sees the file only up to its first zero byte.
    int readString(const QString &key, QString &value, const QString &defaultValue);
    // Fills `length` bytes (those missing from the entry become 0). No default:
    // an absent key leaves the buffer untouched.
    int readBytes(const QString &key, void *buffer, int length);

    // Replace the entry in place or append it. True when the file was rewritten.
    // writeString refuses (and writes nothing for) a value that contains "[".
    bool writeString(const QString &key, const QString &value);
    bool writeInt(const QString &key, int value);
    bool writeUInt(const QString &key, quint32 value);
    bool writeInt64(const QString &key, qint64 value);
    // Writes `count` bytes as a byte-list entry; returns count, or 1 when the
    // file cannot be opened.
    int writeList(const QString &key, const void *bytes, int count);

    // Deletes the file; the path stays set.
    void remove();

private:
    template <typename T, typename Parse>
    int readNumber(const QString &key, T &value, T defaultValue, Parse parse);
    bool readAll(QByteArray &bytes) const;
    bool findValue(const QByteArray &text, const QString &key, QByteArray &value) const;
    bool replaceEntry(const QString &key, const QByteArray &entry);

    QString m_path;
};
