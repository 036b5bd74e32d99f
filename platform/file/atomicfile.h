#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Replaces a file as a whole or not at all. The data goes to a temporary file
// next to the target ("<name>.XXXXXX"); commit() checks that every byte was
// written, syncs the data to disk and only then renames the temporary over
// the target. On any failure the previous file stays whole, the temporary is
// removed and errorString() gives the reason the system reported (a full disk
// reads "No space left on device", never "Unknown error").
//
// QSaveFile alone is not enough: its commit() reports success when the final
// flush of its write buffer fails, and then renames a cut-short file over the
// good one. Writes here go out unbuffered and each one is checked.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile(); // a file not committed is discarded

    bool open();
    // Writes all `size` bytes or fails; after a failure every call fails.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    bool commit();
    void cancel();

    QString fileName() const;
    QString errorString() const { return m_error; }

    // True when `name` is the name a temporary of `target` gets (both plain
    // file names): what a save killed part-way leaves behind.
    static bool isTemporaryOf(const QString &name, const QString &target);

private:
    bool fail(const QString &reason);

    QSaveFile m_file;
    QString m_error;
};

// Writes `data` as the whole content of `path`. On failure `error` (when
// given) gets the reason and the previous file is untouched.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error);
