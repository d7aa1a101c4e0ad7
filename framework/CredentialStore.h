#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace QKeychain { class Job; }

// The user's credential store (the desktop's secret service), holding the
// session passwords under the service name "Tavrin". Every call blocks until
// the store answers, in a nested event loop that repaints windows and serves
// sockets but takes no user input.
class CredentialStore
{
public:
    enum class Status { Ok, NotFound, Unavailable };

    explicit CredentialStore(const QString& strService = QStringLiteral("Tavrin"));
    virtual ~CredentialStore();

    virtual Status Read(const QString& strKey, QString& strSecret);
    virtual Status Write(const QString& strKey, const QString& strSecret);
    // Removing a key that holds nothing is Ok.
    virtual Status Remove(const QString& strKey);

    // True the first time it is called, false afterwards: a store that
    // cannot be reached is reported once per run, not on every open.
    bool TakeUnavailableNotice();

    // The store the program uses; never null.
    static CredentialStore* Instance();
    // Installs pStore (not owned) and returns the one it replaces; null
    // restores the default store.
    static CredentialStore* Install(CredentialStore* pStore);

private:
    Status RunJob(std::unique_ptr<QKeychain::Job> pJob, const std::function<void()>& onOk);

    QString m_strService;
    bool m_bNoticeGiven = false;
};
