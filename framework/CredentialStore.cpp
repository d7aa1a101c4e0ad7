#include "framework/CredentialStore.h"

#include "framework/BlockingWait.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// A store that does not answer at all (a hung daemon, a prompt no one can
// see) must not freeze the program; half a minute leaves a slow unlock time.
constexpr int kStoreTimeoutMs = 30000;

CredentialStore* g_pInstalled = nullptr;

// The library runs the jobs of the whole process one at a time, so while one
// hangs every later job would wait behind it for the full timeout as well.
bool g_bStoreHung = false;

CredentialStore& DefaultStore()
{
    static CredentialStore store;
    return store;
}

CredentialStore::Status StatusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    default:
        return CredentialStore::Status::Unavailable;
    }
}

} // namespace

CredentialStore::CredentialStore(const QString& strService)
    : m_strService(strService)
{
}

CredentialStore::~CredentialStore() = default;

CredentialStore::Status CredentialStore::Read(const QString& strKey, QString& strSecret)
{
    auto pJob = std::make_unique<QKeychain::ReadPasswordJob>(m_strService);
    pJob->setKey(strKey);
    const QKeychain::ReadPasswordJob* pRead = pJob.get();
    strSecret.clear();
    return RunJob(std::move(pJob), [&] { strSecret = pRead->textData(); });
}

CredentialStore::Status CredentialStore::Write(const QString& strKey, const QString& strSecret)
{
    auto pJob = std::make_unique<QKeychain::WritePasswordJob>(m_strService);
    pJob->setKey(strKey);
    pJob->setTextData(strSecret);
    return RunJob(std::move(pJob), {});
}

// Removing what is not there is Ok: either way nothing is stored under the
// key afterwards, and backends differ in whether they call it an error.
CredentialStore::Status CredentialStore::Remove(const QString& strKey)
{
    auto pJob = std::make_unique<QKeychain::DeletePasswordJob>(m_strService);
    pJob->setKey(strKey);
    const Status status = RunJob(std::move(pJob), {});
    return status == Status::NotFound ? Status::Ok : status;
}

bool CredentialStore::TakeUnavailableNotice()
{
    const bool bFirst = !m_bNoticeGiven;
    m_bNoticeGiven = true;
    return bFirst;
}

CredentialStore* CredentialStore::Instance()
{
    return g_pInstalled ? g_pInstalled : &DefaultStore();
}

CredentialStore* CredentialStore::Install(CredentialStore* pStore)
{
    CredentialStore* pPrevious = Instance();
    g_pInstalled = pStore;
    return pPrevious;
}

// Blocks until the job ends, in a loop that repaints and serves sockets but
// takes no user input. onOk, when given, collects the job's result before the
// job is deleted.
CredentialStore::Status CredentialStore::RunJob(std::unique_ptr<QKeychain::Job> pJob,
                                                const std::function<void()>& onOk)
{
    if (g_bStoreHung)
        return Status::Unavailable;

    pJob->setAutoDelete(false);
    pJob->setInsecureFallback(false);

    QEventLoop loop;
    bool bFinished = false;
    QObject::connect(pJob.get(), &QKeychain::Job::finished, &loop, [&] {
        bFinished = true;
        loop.quit();
    });
    QTimer::singleShot(kStoreTimeoutMs, &loop, &QEventLoop::quit);
    pJob->start();
    {
        const BlockingWait blocking;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (!bFinished) {
        // The backend still holds a pointer to the job and may answer late;
        // deleting it now would leave that answer to freed memory, so the
        // job is left to delete itself if it ever finishes, and the store is
        // tried again from then on.
        g_bStoreHung = true;
        QKeychain::Job* pAbandoned = pJob.release();
        QObject::disconnect(pAbandoned, nullptr, &loop, nullptr);
        QObject::connect(pAbandoned, &QKeychain::Job::finished, pAbandoned,
                         [] { g_bStoreHung = false; });
        pAbandoned->setAutoDelete(true);
        return Status::Unavailable;
    }

    const Status status = StatusOf(pJob->error());
    if (status == Status::Ok && onOk)
        onOk();
    return status;
}
