#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A CUPS daemon of the test's own, as root: configuration, spool, logs and socket in a temporary
// folder, reached through CUPS_SERVER, so nothing of the host's printing is touched. Two queues
// take PDF and keep what they receive, one file per job: "office" (A4, the default printer) and
// "label" (50 x 25 mm). The daemon ends with this object, by its pid; it is in the test's
// process group, which the test runner ends as well.
class TestPrintSystem final
{
public:
    TestPrintSystem() = default;
    ~TestPrintSystem();
    Q_DISABLE_COPY_MOVE(TestPrintSystem)

    // Starts the daemon and the queues and points this process's print clients (libcups, Qt's
    // printer support) at it. Empty on success, else why it cannot run here (for QSKIP or QFAIL).
    QString start();

    // The documents a queue has received, one file per job, oldest first.
    QStringList received(const QString &queue) const;
    // The copies, the job options and the job's name (job-name) the queue was given for a
    // received document, one a line.
    QString jobArguments(const QString &receivedFile) const;

    // Runs a CUPS administration command (lpadmin, cupsreject …) against this daemon.
    bool admin(const QString &program, const QStringList &arguments);

    QString folder() const { return m_dir ? m_dir->path() : QString(); }

private:
    QString writeFiles();
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
};

// The text pdftotext extracts from a PDF (empty when the pages are images), the page sizes
// pdfinfo reports (points, "W x H"), and the number of images pdfimages lists with their x-ppi.
QString pdfText(const QString &pdf);
QStringList pdfPageSizes(const QString &pdf);
QList<int> pdfImageDpi(const QString &pdf);
