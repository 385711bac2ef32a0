#include "printsubmitter.h"

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
std::atomic<PrintSubmitter::Path> g_path{PrintSubmitter::Path::Automatic};
}

struct PrintSubmitter::Worker
{
    QThread *thread = nullptr;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    bool reported = false;
};

PrintSubmitter::PrintSubmitter(QObject *parent) : QObject(parent), m_worker(new Worker) {}

PrintSubmitter::~PrintSubmitter()
{
    if (m_worker->thread) {
        m_worker->cancelled->store(true);
        m_worker->thread->wait();
        delete m_worker->thread;
    }
    delete m_worker;
}

void PrintSubmitter::setPath(Path path) { g_path.store(path); }
PrintSubmitter::Path PrintSubmitter::path() { return g_path.load(); }

void PrintSubmitter::cancel() { m_worker->cancelled->store(true); }

PrintSubmitter *PrintSubmitter::submit(const PrintRequest &request, QObject *parent)
{
    auto *submitter = new PrintSubmitter(parent);
    QPointer<PrintSubmitter> guard(submitter);
    Q_UNUSED(request);
    QMetaObject::invokeMethod(
        submitter,
        [guard] {
            if (guard)
                emit guard->finished(PrintOutcome::Failed, u"打印尚不可用"_s);
        },
        Qt::QueuedConnection);
    return submitter;
}
