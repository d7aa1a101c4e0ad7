#include "app/HandOffQueue.h"

#include "framework/BlockingWait.h"
#include "framework/Prompter.h"

#include <QPointer>

namespace {

// Keeps the boxes with only OK that the program shows while it is installed,
// and passes questions on to the prompter it replaced.
class NoticeGatherer final : public Prompter
{
public:
    NoticeGatherer()
        : m_pNext(Prompter::Install(this))
    {
    }
    ~NoticeGatherer() override { Prompter::Install(m_pNext); }
    NoticeGatherer(const NoticeGatherer&) = delete;
    NoticeGatherer& operator=(const NoticeGatherer&) = delete;

    Answer MessageBox(const QString& strText, Buttons buttons, Icon icon) override
    {
        if (buttons != Buttons::Ok)
            return Next()->MessageBox(strText, buttons, icon);
        if (!m_notices.contains(strText))
            m_notices.append(strText);
        return Answer::Ok;
    }
    QString AskSaveFileName(const QString& strProposed) override { return Next()->AskSaveFileName(strProposed); }
    bool AskTrustCertificate(const CertificateInfo& certificate) override
    {
        return Next()->AskTrustCertificate(certificate);
    }

    // The gathered notices as the text of one box.
    QString Text() const
    {
        QStringList shown = m_notices.mid(0, HandOffQueue::kMaxNotices);
        if (m_notices.size() > HandOffQueue::kMaxNotices)
            shown.append(QStringLiteral("..."));
        return shown.join(QLatin1String("\n\n"));
    }

private:
    // The prompter replaced; the silent default when there was none.
    Prompter* Next()
    {
        if (m_pNext)
            return m_pNext;
        Prompter::Install(nullptr);
        Prompter* pDefault = Prompter::Current();
        Prompter::Install(this);
        return pDefault;
    }

    Prompter* m_pNext;
    QStringList m_notices;
};

} // namespace

HandOffQueue::HandOffQueue(OpenFunction open, QObject* pParent)
    : QObject(pParent)
    , m_open(std::move(open))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &HandOffQueue::OnBurstGathered);
}

void HandOffQueue::Add(const QStringList& paths)
{
    m_pending += paths;
    // A pass under way, or one about to start, takes them.
    if (m_bBusy || m_bScheduled)
        return;
    if (!m_quiet.isActive())
        m_sinceFirst.start();
    m_quiet.start(int(qBound(qint64(0), qint64(kMaxGatherMs) - m_sinceFirst.elapsed(), qint64(kQuietMs))));
}

void HandOffQueue::OnBurstGathered()
{
    m_bScheduled = true;
    BlockingWait::RunWhenIdle(this, [this] { Process(); });
}

void HandOffQueue::Process()
{
    m_bScheduled = false;
    if (m_bBusy)
        return;
    m_bBusy = true;
    const QPointer<HandOffQueue> pSelf(this);
    while (!m_pending.isEmpty()) {
        QString strNotice;
        {
            const NoticeGatherer gatherer;
            while (!m_pending.isEmpty()) {
                m_open(m_pending.takeFirst());
                if (!pSelf)
                    return;
            }
            strNotice = gatherer.Text();
        }
        // What arrives while the box is up is the next burst.
        if (!strNotice.isEmpty())
            TavrinMessageBox(strNotice);
        if (!pSelf)
            return;
    }
    m_bBusy = false;
}
