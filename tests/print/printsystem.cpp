#include "printsystem.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (!finished)
        process.kill();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAll());
}
} // namespace

TestPrintSystem::~TestPrintSystem()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

QString TestPrintSystem::writeFiles()
{
    const QString root = m_dir->path();
    const passwd *lp = getpwnam("lp");
    if (!lp)
        return u"no user lp for the print system's jobs"_s;
    ::chmod(QFile::encodeName(root).constData(), 0755);
    // The daemon runs its jobs as lp: the folders it writes belong to lp.
    for (const QString &sub : {u"conf/ppd"_s, u"spool/tmp"_s, u"cache"_s, u"state"_s, u"log"_s, u"out"_s, u"filter"_s}) {
        if (!QDir().mkpath(root + u'/' + sub))
            return u"cannot make "_s + sub;
    }
    for (const QString &sub : {u"spool"_s, u"spool/tmp"_s, u"cache"_s, u"state"_s, u"log"_s, u"out"_s}) {
        if (::chown(QFile::encodeName(root + u'/' + sub).constData(), lp->pw_uid, lp->pw_gid) != 0)
            return u"cannot hand "_s + sub + u" to lp"_s;
    }
    ::chmod(QFile::encodeName(root + u"/spool/tmp"_s).constData(), 01777);

    // The queues' one filter: keeps each job's document and arguments (copies, options, the job's
    // name) in out/
    // and passes the document on unchanged.
    const QByteArray filter = "#!/bin/sh\n"
                              "out=" + QFile::encodeName(root) + "/out/$PRINTER-$(printf %05d \"$1\")\n"
                              "printf '%s\\n%s\\n%s\\n' \"$4\" \"$5\" \"$3\" > \"$out.args\"\n"
                              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi | tee \"$out.part\"\n"
                              "mv \"$out.part\" \"$out.pdf\"\n";
    const QString filterPath = root + u"/filter/keep"_s;
    if (!writeFile(filterPath, filter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return u"cannot write the filter"_s;
    for (const QString &queue : {u"office"_s, u"label"_s}) {
        QFile source(QStringLiteral(LIMS_TEST_PPD_DIR "/%1.ppd").arg(queue));
        if (!source.open(QIODevice::ReadOnly))
            return u"cannot read "_s + source.fileName();
        QByteArray ppd = source.readAll();
        ppd.replace("application/vnd.cups-pdf 0 -", QByteArray("application/vnd.cups-pdf 0 " + QFile::encodeName(filterPath)));
        if (!writeFile(root + u"/"_s + queue + u".ppd"_s, ppd))
            return u"cannot write the queue's PPD"_s;
    }

    const QByteArray r = QFile::encodeName(root);
    const QByteArray cupsd = "Listen " + r + "/cups.sock\n"
                             "LogLevel info\n"
                             "WebInterface No\n"
                             "Browsing No\n"
                             "DefaultAuthType None\n"
                             "PreserveJobFiles Yes\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const QByteArray files = "User lp\nGroup lp\nSystemGroup root\nFileDevice Yes\n"
                             "ServerRoot " + r + "/conf\n"
                             "RequestRoot " + r + "/spool\n"
                             "CacheDir " + r + "/cache\n"
                             "StateDir " + r + "/state\n"
                             "TempDir " + r + "/spool/tmp\n"
                             "DataDir /usr/share/cups\n"
                             "ServerBin /usr/lib/cups\n"
                             "AccessLog " + r + "/log/access_log\n"
                             "ErrorLog " + r + "/log/error_log\n"
                             "PageLog " + r + "/log/page_log\n";
    if (!writeFile(root + u"/conf/cupsd.conf"_s, cupsd) || !writeFile(root + u"/conf/cups-files.conf"_s, files))
        return u"cannot write the daemon's configuration"_s;
    return {};
}

QString TestPrintSystem::start()
{
    if (::geteuid() != 0)
        return u"the tests' own print system needs root (cupsd runs its jobs as user lp)"_s;
    const QString cupsd = findProgram(u"cupsd"_s);
    if (cupsd.isEmpty() || findProgram(u"lpadmin"_s).isEmpty())
        return u"cupsd or lpadmin is missing (scripts/deps.sh installs cups-daemon and cups-client)"_s;
    // Short, so the socket's path fits a socket address.
    m_dir = std::make_unique<QTemporaryDir>(u"/tmp/lims-cups-XXXXXX"_s);
    if (!m_dir->isValid())
        return u"no temporary folder"_s;
    if (const QString error = writeFiles(); !error.isEmpty())
        return error;

    const QString root = m_dir->path();
    const QString socket = root + u"/cups.sock"_s;
    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies without running its destructors (an abort, SIGKILL) still ends the daemon.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, root + u"/conf/cupsd.conf"_s, u"-s"_s, root + u"/conf/cups-files.conf"_s});
    if (!m_cupsd.waitForStarted(10000))
        return u"cupsd did not start: "_s + m_cupsd.errorString();
    if (!QTest::qWaitFor([&] { return QFile::exists(socket) || m_cupsd.state() == QProcess::NotRunning; }, 15000)
        || m_cupsd.state() == QProcess::NotRunning) {
        QFile log(root + u"/log/error_log"_s);
        log.open(QIODevice::ReadOnly);
        return u"cupsd did not listen: "_s + QString::fromUtf8(log.readAll().right(2000));
    }
    // Every print client of this process (and the programs it starts) talks to this daemon only.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));

    const QStringList queues[] = {
        {u"-p"_s, u"office"_s, u"-E"_s, u"-v"_s, u"file://"_s + root + u"/out/office.out"_s, u"-P"_s, root + u"/office.ppd"_s},
        {u"-p"_s, u"label"_s, u"-E"_s, u"-v"_s, u"file://"_s + root + u"/out/label.out"_s, u"-P"_s, root + u"/label.ppd"_s},
        {u"-d"_s, u"office"_s},
    };
    for (const QStringList &arguments : queues) {
        if (!admin(u"lpadmin"_s, arguments))
            return u"lpadmin "_s + arguments.join(u' ') + u" failed"_s;
    }
    return {};
}

bool TestPrintSystem::admin(const QString &program, const QStringList &arguments)
{
    bool ok = false;
    const QString output = run(findProgram(program), arguments, &ok);
    if (!ok)
        qWarning().noquote() << program << arguments << output;
    return ok;
}

QStringList TestPrintSystem::received(const QString &queue) const
{
    const QDir out(m_dir->path() + u"/out"_s);
    QStringList files;
    const QStringList names = out.entryList({queue + u"-*.pdf"_s}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        files.append(out.filePath(name));
    return files;
}

QString TestPrintSystem::jobArguments(const QString &receivedFile) const
{
    QFile file(receivedFile.chopped(4) + u".args"_s);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QString pdfText(const QString &pdf)
{
    return run(u"pdftotext"_s, {pdf, u"-"_s}).trimmed();
}

QStringList pdfPageSizes(const QString &pdf)
{
    const QString info = run(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1000"_s, pdf});
    QStringList sizes;
    static const QRegularExpression size(uR"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)"_s);
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        sizes.append(QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble())));
    }
    return sizes;
}

QList<int> pdfImageDpi(const QString &pdf)
{
    const QStringList lines = run(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts);
    QList<int> dpi;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (const QString &line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() >= 14 && fields[2] == u"image"_s)
            dpi.append(fields[12].toInt());
    }
    return dpi;
}
